// The figure of one calibrated date, as publications show it: the
// calibration curve as a band (mean +- 1 sigma) with its mean as a line, the
// measurement as a Gaussian along the radiocarbon axis, the standard
// method's distribution filled under the calendar axis with its 68.3% and
// 95.4% highest-density intervals as two rows of bars (each interval's share
// beside it) and its median marked, a legend with every interval's years,
// a title and the curve's reference.
//
// The figure only draws: every number comes already calculated in
// DateFigureData, so a window can repaint it from its latest calculation as
// often as the screen refreshes. DateFigure keeps its working space between
// paints, so a repaint at an unchanged size allocates little.
//
//   kal::DateFigureData data = ...;          // see FitDateView, CurveBandOver
//   kal::DateFigure figure;
//   QPainter painter(&image);
//   figure.Paint(painter, image.size(), data);
#ifndef KAL_FIGURE_DATE_FIGURE_H_
#define KAL_FIGURE_DATE_FIGURE_H_

#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/annual_curve.h"
#include "core/calendar_years.h"
#include "core/standard_calibration.h"
#include "figure/figure_parts.h"

class QPainter;

namespace kal {

// The calibration curve over a span of years: mean age and one-sigma per year
// from first_year.
struct CurveBand {
  int32_t first_year = 0;
  std::span<const double> ages;
  std::span<const double> sigmas;
};

// The curve's years first..last (cut to the years it has), read in place: the
// band stays valid as long as the curve.
CurveBand CurveBandOver(const AnnualCurve& curve, int32_t first, int32_t last);

// What the figure shows: calendar years first_year..last_year along x and
// radiocarbon ages age_low..age_high up y.
struct FigureView {
  int32_t first_year = 0;
  int32_t last_year = 0;
  double age_low = 0;
  double age_high = 1;
};

// The view a date is best seen in: the years holding the distribution's
// central 99.7% with a margin of a sixth of their span each side, widened to
// a tidy step of `style` (a tenth of the span or less) and cut to the
// curve's years; the ages of the curve band over those years and of the
// measurement to 4 errors each side, with 5% to spare, widened the same way. Without a result
// (nothing found), the years where the curve comes within 4 errors of the age, or the curve's end
// nearest to it.
FigureView FitDateView(const AnnualCurve& curve, const StandardInputs& measurement,
                       const StandardResult& result, YearStyle style);

struct DateFigureData {
  StandardInputs measurement;              // as calibrated, after any reservoir offset
  const StandardResult* result = nullptr;  // nullptr or not found: no distribution
  CurveBand curve;                         // at least over the view's years
  FigureView view;
  YearStyle years = YearStyle::kBcAd;
  QString title;   // DateFigureTitle
  QString credit;  // CurveCredit
};

// The figure of `result` (which must outlive the data), calculated for
// `measurement` on `curve`, in the view FitDateView gives; the title and the
// credit are left to the caller.
DateFigureData DateFigureDataFor(const AnnualCurve& curve, const StandardInputs& measurement,
                                 const StandardResult& result, YearStyle years);

// "OxA-1234: 2500 ± 50 BP, IntCal20", with ", ΔR -150 ± 30" when a reservoir
// offset was given; the id and its colon only when there is an id.
QString DateFigureTitle(const QString& id, double age, double error, const QString& curve_name,
                        std::optional<std::pair<double, double>> delta_r = std::nullopt);

// "Calibration curve IntCal20: REFERENCE", or for a curve without a known
// reference (a user's file) "Calibration curve: NAME".
QString CurveCredit(const QString& curve_name, const QString& reference);

// Where the figure's parts go at a size: the plot's rectangle with its two
// scales, the distribution's baseline and height, the bar rows and the
// measurement's width. The figure is painted from exactly this; tests read it
// to know which pixels to look at.
struct DateFigureLayout {
  FigureMetrics metrics;
  QRectF plot;
  YearScale years;
  AgeScale ages;
  double baseline = 0;             // of the distribution
  double distribution_height = 0;  // of its highest year: a third of the plot's height
  double row68 = 0;                // middle of the 68.3% bars
  double row95 = 0;                // middle of the 95.4% bars
  double bar_thickness = 0;
  double measurement_width = 0;  // the Gaussian's peak, from the plot's left edge
  double title_baseline = 0;
  QStringList credit_lines;    // the credit wrapped to the width, at most two lines
  double credit_baseline = 0;  // of the first credit line
};
DateFigureLayout LayoutDateFigure(QSizeF size, const DateFigureData& data);

// The legend's lines: the median, then per level a heading and each interval
// as its years and its share ("789–465 BC", "93.7%"). kMore stands for
// intervals a small figure has no room for.
struct LegendLine {
  enum Kind { kMedian, kHeading68, kHeading95, kInterval, kMore } kind = kInterval;
  QString text;
  QString share;  // intervals only
};
std::vector<LegendLine> DateLegend(const StandardResult& result, YearStyle style);

class DateFigure {
 public:
  // Paints the whole figure (background included) into the rectangle
  // (0, 0, size) of the painter's device.
  void Paint(QPainter& painter, QSizeF size, const DateFigureData& data);

 private:
  void PaintCurve(QPainter& painter, const DateFigureLayout& layout, const DateFigureData& data);
  void PaintMeasurement(QPainter& painter, const DateFigureLayout& layout,
                        const DateFigureData& data);
  void PaintLegend(QPainter& painter, const DateFigureLayout& layout, const DateFigureData& data);

  FigureColours colours_;
  // Working space kept between paints.
  QPolygonF band_;
  QPolygonF lower_;
  QPolygonF line_;
  QPolygonF outline_;
  QPolygonF bell_;
  QPolygonF scratch_;
};

}  // namespace kal

#endif  // KAL_FIGURE_DATE_FIGURE_H_
