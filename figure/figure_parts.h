// The pieces every calibration figure is drawn from: text and line sizes for
// a size of the paint device, the calendar and radiocarbon scales, the axes
// with their ticks, a filled distribution and a row of highest-density
// bars. QtGui only; each piece paints with the QPainter it is given, so the
// same drawing goes to a QImage, an SVG, a PDF or a widget, at any size.
//
// Coordinates are the device's own units (pixels of an image or a widget;
// for SVG and PDF the figure's pixels at 96 per inch). Years are signed
// years (core/calendar_years.h); year y covers X(y - 0.5) to X(y + 0.5).
#ifndef KAL_FIGURE_FIGURE_PARTS_H_
#define KAL_FIGURE_FIGURE_PARTS_H_

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/calendar_years.h"
#include "core/standard_calibration.h"
#include "figure/axis_ticks.h"

namespace kal {

// The sizes of a figure's text and lines. The base font grows with the
// square root of the figure's area, so a figure reads alike from 640 x 400
// (11 px text) to 3000 x 2000 (47 px).
struct FigureMetrics {
  double unit = 11;  // pixel size of the base font
  QFont text;        // tick labels, legend
  QFont bold;        // the legend's headings
  QFont title;
  QFont small;      // credit line, the shares beside the bars
  double line = 1;  // width of the axes and outlines
  double pad = 8;   // space between a figure's parts
  double tick = 5;  // length of a labelled tick
};
FigureMetrics MetricsFor(QSizeF size);

// The figure's colours, one set for every figure so that a stack of dates
// and a single date look alike.
struct FigureColours {
  QColor background{255, 255, 255};
  QColor ink{20, 20, 20};
  QColor faint_ink{90, 90, 90};
  QColor curve_band{60, 100, 190, 80};
  QColor curve_line{25, 55, 140};
  QColor measurement{205, 55, 45, 110};
  QColor measurement_line{160, 30, 25};
  QColor distribution{110, 110, 110, 150};
  QColor distribution_line{50, 50, 50};
  QColor range68{30, 30, 30};
  QColor range95{140, 140, 140};
  QColor median{200, 30, 20};
  QColor legend_box{255, 255, 255};
};

// Calendar years from `first` to `last` across [left, right].
class YearScale {
 public:
  YearScale() : YearScale(0, 0, 0, 1) {}
  YearScale(int32_t first, int32_t last, double left, double right)
      : first_(first),
        last_(last),
        left_(left),
        per_year_((right - left) / (static_cast<double>(last) - first + 1)) {}
  int32_t First() const { return first_; }
  int32_t Last() const { return last_; }
  // The middle of year `year` (a fraction moves along it).
  double X(double year) const { return left_ + (year - first_ + 0.5) * per_year_; }
  double PixelsPerYear() const { return per_year_; }

 private:
  int32_t first_, last_;
  double left_, per_year_;
};

// Radiocarbon ages from `low` (at `bottom`) to `high` (at `top`).
class AgeScale {
 public:
  AgeScale() : AgeScale(0, 1, 0, 1) {}
  AgeScale(double low, double high, double top, double bottom)
      : low_(low), high_(high), top_(top), per_age_((bottom - top) / (high - low)) {}
  double Low() const { return low_; }
  double High() const { return high_; }
  double Y(double age) const { return top_ + (high_ - age) * per_age_; }
  double PixelsPerYear() const { return per_age_; }

 private:
  double low_, high_, top_, per_age_;
};

// What the calendar axis takes under the plot: ticks, their labels and the
// axis title.
double CalendarAxisHeight(const FigureMetrics& metrics);

// The calendar axis along the bottom of `plot`: labelled ticks at a tidy step
// (no two labels closer than a label's width), unlabelled ones between, and
// the title (YearAxisTitle) centred under them.
void DrawCalendarAxis(QPainter& painter, const QRectF& plot, const YearScale& scale,
                      YearStyle style, const FigureMetrics& metrics, const FigureColours& colours);

// What the radiocarbon axis takes left of the plot for ages from low to high:
// the widest label, the ticks and the rotated title.
double AgeAxisWidth(const FigureMetrics& metrics, double low, double high);

// The radiocarbon axis along the left of `plot`, titled "Radiocarbon age (BP)".
void DrawAgeAxis(QPainter& painter, const QRectF& plot, const AgeScale& scale,
                 const FigureMetrics& metrics, const FigureColours& colours);

// The tidy step of the radiocarbon axis for ages low..high over `pixels`.
double AgeStep(const FigureMetrics& metrics, double low, double high, double pixels);

// A distribution (one probability per year from first_year) filled upward
// from `baseline` inside `clip`, `peak` probability reaching `height`
// pixels, outlined along its top and its baseline. Years outside the scale
// are left out; where years are narrower than a pixel, each pixel column
// shows the largest of its years, so no peak is lost. `outline` and
// `scratch` are working space, kept between calls so that a repaint
// allocates nothing.
void FillDistribution(QPainter& painter, const YearScale& scale, double baseline, double height,
                      int32_t first_year, std::span<const double> probability, double peak,
                      const QColor& fill, const QColor& line, double line_width, const QRectF& clip,
                      QPolygonF& outline, QPolygonF& scratch);

// One row of highest-density intervals centred on `y`: a bar per interval
// from the start of its first year to the end of its last. With a share
// font, each interval's share ("15.8%") follows its bar where it fits before
// the next bar and inside `bounds`; shares that round to 0.0% are not
// written.
void DrawIntervalRow(QPainter& painter, const YearScale& scale, double y, double thickness,
                     std::span<const HpdInterval> intervals, const QColor& colour,
                     const QFont* share_font, const QColor& share_colour, const QRectF& bounds);

// Starts painting a figure of `size`: saves the painter's state (the figure
// restores it when done), turns on antialiasing of lines and text, and fills
// the background.
void BeginFigure(QPainter& painter, QSizeF size, const FigureColours& colours);

// The first and last index of a distribution's central `share`: where its
// running sum first reaches (1 - share) / 2 and where it first reaches
// 1 - (1 - share) / 2; where it never does, the first or the last index.
// `probability` is not empty.
struct CentralIndices {
  size_t first = 0;
  size_t last = 0;
};
CentralIndices CentralShare(std::span<const double> probability, double share);

// The foot of a figure of `size`: its credit (the curve's reference)
// wrapped to the width in at most two lines, standing on the bottom margin,
// and how low the plot may reach with the calendar axis between them.
struct FigureFoot {
  QStringList credit_lines;
  double credit_baseline = 0;  // of the first credit line
  double plot_bottom = 0;
};
FigureFoot PlaceFoot(const FigureMetrics& metrics, QSizeF size, const QString& credit);

// The credit lines from the first one's `baseline` down, `spacing` apart, at
// the left margin in the faint ink.
void DrawCredit(QPainter& painter, const FigureMetrics& metrics, const FigureColours& colours,
                const QStringList& lines, double baseline, double spacing);

// UTF-8 text as a figure shows it: invalid bytes become U+FFFD and control
// characters (which no SVG may hold, and which a title has no use for)
// blanks.
QString FigureText(std::string_view utf8);

// "15.8%": a share (0..1) in percent with one decimal.
QString ShareText(double share);

// `text` broken at blanks into lines no wider than `width`, at most two:
// what a third line would hold is cut from the second with an ellipsis.
QStringList WrappedLines(const QString& text, const QFont& font, double width);

// Text centred on `centre_x` with its baseline at `baseline`, shortened with
// an ellipsis to `max_width`.
void DrawCentredText(QPainter& painter, const QFont& font, const QString& text, double centre_x,
                     double baseline, double max_width);

}  // namespace kal

#endif  // KAL_FIGURE_FIGURE_PARTS_H_
