/*
 * Lays out and paints a summed distribution on a calendar axis and a value axis, optionally with a
 * test: departures marked as translucent red or blue bands, a grey band between the simulations'
 * high and low lines, a dashed null model, a verdict line and a legend. LayoutSumFigure fixes the
 * top value, the plot rectangle, the year scale and the legend's corner before anything is drawn.
 * Paint then draws the test parts first, clipped to the plot, so the sum's line lies over them;
 * the frame, axes and texts come last. The member polygons are reused working space, and `upper_`
 * holds the band's upper line and then the model line.
 */
#include "figure/sum_figure.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "figure/date_figure.h"
#include "figure/raster_fills.h"

namespace kal {

namespace {

// The departures' marks, behind everything: translucent, so the band and
// the sum show through.
const QColor kAboveColour(215, 40, 30, 60);
const QColor kBelowColour(30, 80, 215, 60);
const QColor kAboveLine(190, 30, 20);
const QColor kBelowLine(25, 65, 190);
// Shared by the band's fill and its legend sample, so that the two match.
const QColor kBandColour(150, 150, 150, 110);
const QColor kSumFill(90, 90, 90, 70);
const QColor kModelColour(20, 20, 20);

// A value's label with as many decimals as the step needs: 0.05 -> "0.05".
QString ValueLabel(double value, double step) {
  // The step's decimal count: 0.05 gives ceil(1.30) = 2 decimals; a step of 1 or 10 gives 0. The
  // 1e-9 keeps a power of ten whose logarithm comes out a hair above a whole number from gaining a
  // decimal.
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  return QString::number(value, 'f', decimals);
}

double LineHeight(const QFontMetricsF& fm) { return fm.ascent() + fm.descent(); }

// The test legend's lines: what each says and how its sample is drawn.
struct LegendEntry {
  QString text;
  // Read by the switch in PaintLegend, whose default case draws kind 4.
  int kind;  // 0 sum, 1 band, 2 model, 3 above, 4 below
};
// The entries' order is the order of the legend's lines; the above and below lines appear only
// when there are runs of that kind, so the box shrinks without them.
std::vector<LegendEntry> LegendEntries(const SumFigureTest& test) {
  std::vector<LegendEntry> entries = {{QStringLiteral("Summed distribution"), 0},
                                      {QStringLiteral("95% of the simulations"), 1},
                                      {QStringLiteral("Null model"), 2}};
  if (!test.above.empty()) entries.push_back({QStringLiteral("Above the band"), 3});
  if (!test.below.empty()) entries.push_back({QStringLiteral("Below the band"), 4});
  return entries;
}

struct LegendSizes {
  double swatch, gap, inner, line_height;
};
LegendSizes LegendSizesOf(const FigureMetrics& m, const QFontMetricsF& fm) {
  // Used both by the layout, which sizes the box, and by PaintLegend, which fills it, so the drawn
  // lines fit the measured box.
  return {m.unit * 1.6, m.unit * 0.5, m.unit * 0.6, LineHeight(fm) * 1.15};
}

// The highest the sum or the band reach between pixels left and right.
double HighestBetween(const SumFigureLayout& layout, const SumFigureData& data, double left,
                      double right) {
  // Only called with a test: `data.test` is dereferenced. Years of the sum whose x falls outside
  // left..right are skipped.
  double highest = 0;
  for (size_t i = 0; i < data.values.size(); ++i) {
    const double x = layout.years.X(data.first_year + static_cast<int32_t>(i));
    if (x < left || x > right) continue;
    highest = std::max(highest, data.values[i]);
    // The band may start in another year than the sum, so the year is re-indexed into the test's
    // arrays; years outside the band are left out.
    const int64_t k = data.first_year + static_cast<int64_t>(i) - data.test->first_year;
    if (k >= 0 && k < static_cast<int64_t>(data.test->high.size())) {
      highest = std::max(highest, data.test->high[static_cast<size_t>(k)]);
    }
  }
  return highest;
}

// The value axis's labels: tidy steps from 0 to `top`.
double ValueStep(const FigureMetrics& metrics, double top, double pixels) {
  // One label per 2.6 units of height, at least 2: 400 pixels at a unit of 10 allows 15.
  const int room = std::max(2, static_cast<int>(pixels / (metrics.unit * 2.6)));
  return NiceStep(top, room, 1e-12);
}

double ValueAxisWidth(const FigureMetrics& metrics, double top, double pixels) {
  const QFontMetricsF fm(metrics.text);
  const double step = ValueStep(metrics, top, pixels);
  double widest = 0;
  // The same labels as DrawValueAxis draws; the 1e-9 tolerance keeps the top label despite
  // rounding in the summed steps.
  for (double v = 0; v <= top * (1 + 1e-9); v += step) {
    widest = std::max(widest, fm.horizontalAdvance(ValueLabel(v, step)));
  }
  // Rotated title's height, gap, widest label, gap, tick: the same offsets DrawValueAxis uses
  // leftwards from the plot.
  return LineHeight(fm) + metrics.unit * 0.5 + widest + metrics.unit * 0.3 + metrics.tick;
}

void DrawValueAxis(QPainter& painter, const SumFigureLayout& layout, const QString& title,
                   const FigureColours& colours) {
  const FigureMetrics& m = layout.metrics;
  const QRectF& plot = layout.plot;
  const QFontMetricsF fm(m.text, painter.device());
  const double step = ValueStep(m, layout.top_value, plot.height());
  painter.setPen(QPen(colours.ink, m.line, Qt::SolidLine, Qt::FlatCap));
  painter.setFont(m.text);
  const double label_right = plot.left() - m.tick - m.unit * 0.3;
  double widest = 0;
  for (int i = 0;; ++i) {
    const double v = i * step;
    if (v > layout.top_value * (1 + 1e-9)) break;
    // Ticks snapped to whole pixels, moved half a pixel for an odd line width, so that the line
    // covers whole pixel rows.
    const double y = std::round(layout.Y(v)) + (static_cast<long>(m.line) % 2 == 1 ? 0.5 : 0);
    painter.drawLine(QLineF(plot.left() - m.tick, y, plot.left(), y));
    const QString label = ValueLabel(v, step);
    const double width = fm.horizontalAdvance(label);
    widest = std::max(widest, width);
    painter.drawText(QPointF(label_right - width, layout.Y(v) + (fm.ascent() - fm.descent()) / 2),
                     label);
  }
  painter.save();
  // The title turned a quarter left, centred on the plot's height, to the left of the widest label
  // drawn.
  painter.translate(label_right - widest - m.unit * 0.5 - fm.descent(), plot.center().y());
  painter.rotate(-90);
  painter.drawText(QPointF(-fm.horizontalAdvance(title) / 2, 0), title);
  painter.restore();
}

// Values per pixel column where years are narrower than a pixel: the
// largest of a column's years for the upper line, the smallest for the
// lower one, so that no peak or trough is lost; one point per year
// otherwise.
void ColumnLine(const YearScale& scale, int32_t first_year, std::span<const double> values,
                bool largest, const SumFigureLayout& layout, QPolygonF& line) {
  line.clear();
  const int64_t last_year = first_year + static_cast<int64_t>(values.size()) - 1;
  // Only the years inside both the values and the scale; none leaves the line empty.
  const int64_t from = std::max<int64_t>(first_year, scale.First());
  const int64_t to = std::min<int64_t>(last_year, scale.Last());
  if (from > to) return;
  auto value = [&](int64_t y) { return values[static_cast<size_t>(y - first_year)]; };
  // At a pixel or more per year each year gets its own point.
  if (scale.PixelsPerYear() >= 1) {
    for (int64_t y = from; y <= to; ++y) {
      line.append(QPointF(scale.X(static_cast<double>(y)), layout.Y(value(y))));
    }
    return;
  }
  // Narrower years are grouped by the pixel column their x falls in; at 0.25 pixels per year four
  // years share a column, and its point at the column's centre carries the largest (or smallest)
  // of the four.
  double column = std::floor(scale.X(static_cast<double>(from)));
  double extreme = value(from);
  for (int64_t y = from; y <= to; ++y) {
    const double c = std::floor(scale.X(static_cast<double>(y)));
    if (c != column) {
      line.append(QPointF(column + 0.5, layout.Y(extreme)));
      column = c;
      extreme = value(y);
    }
    extreme = largest ? std::max(extreme, value(y)) : std::min(extreme, value(y));
  }
  line.append(QPointF(column + 0.5, layout.Y(extreme)));
}

}  // namespace

QString CurveCredits(std::span<const QString> names, std::span<const QString> references) {
  QString text;
  for (size_t i = 0; i < names.size(); ++i) {
    // Credits joined by "; "; a name without a reference gets an empty one.
    if (!text.isEmpty()) text += QStringLiteral("; ");
    text += CurveCredit(names[i], i < references.size() ? references[i] : QString());
  }
  return text;
}

SumFigureLayout LayoutSumFigure(QSizeF size, const SumFigureData& data) {
  SumFigureLayout layout;
  layout.metrics = MetricsFor(size);
  const FigureMetrics& m = layout.metrics;
  const double width = size.width();

  // The value axis must reach the sum, the band's top and the model.
  double top_value = 0;
  for (double v : data.values) top_value = std::max(top_value, v);
  if (data.test != nullptr) {
    for (double v : data.test->high) top_value = std::max(top_value, v);
    for (double v : data.test->model) top_value = std::max(top_value, v);
  }
  // Zero, negative, empty or NaN data fall back to a top of 1.
  if (!(top_value > 0)) top_value = 1;
  // A tidy top a little above the highest value.
  const double step = NiceStep(top_value * 1.05, 6, 1e-12);
  // With a step of 0.2, a highest value of 0.8 gives 0.84, rounded up to 1.0.
  layout.top_value = std::ceil(top_value * 1.05 / step) * step;

  const QFontMetricsF title_fm(m.title), text_fm(m.text);
  layout.title_baseline = m.pad + title_fm.ascent();
  // Room for the verdict line is kept only when there is a test.
  double top = m.pad + LineHeight(title_fm) + m.pad * 0.6;
  if (data.test != nullptr) {
    layout.verdict_baseline = top + text_fm.ascent();
    top += LineHeight(text_fm) + m.pad * 0.6;
  }
  FigureFoot foot = PlaceFoot(m, size, data.credit);
  layout.credit_lines = std::move(foot.credit_lines);
  layout.credit_baseline = foot.credit_baseline;
  const double bottom = foot.plot_bottom;
  const double plot_height = std::max(1.0, bottom - top);
  const double right = width - std::max(m.pad, m.unit * 2.6);
  const int32_t last =
      data.first_year + std::max<int32_t>(0, static_cast<int32_t>(data.values.size()) - 1);
  // Run again when the top value changes, since the axis's labels, and so the plot's left edge,
  // depend on it.
  const auto place_plot = [&] {
    const double left = m.pad + ValueAxisWidth(m, layout.top_value, plot_height);
    layout.plot = QRectF(left, top, std::max(1.0, right - left), plot_height);
    layout.years = YearScale(data.first_year, last, layout.plot.left(), layout.plot.right());
  };
  place_plot();
  if (data.test == nullptr) return layout;

  // The legend in the top corner where the sum and the band stay lowest,
  // and the value axis raised, if need be, so that they pass under it.
  double widest = 0;
  const std::vector<LegendEntry> entries = LegendEntries(*data.test);
  for (const LegendEntry& e : entries) widest = std::max(widest, text_fm.horizontalAdvance(e.text));
  const LegendSizes sizes = LegendSizesOf(m, text_fm);
  const double box_width = 2 * sizes.inner + sizes.swatch + sizes.gap + widest * 1.04 + 2;
  const double box_height =
      static_cast<double>(entries.size()) * sizes.line_height + 2 * sizes.inner;
  const auto box_at = [&](bool on_left) {
    const double x = on_left ? layout.plot.left() + m.pad : layout.plot.right() - m.pad - box_width;
    return QRectF(x, layout.plot.top() + m.pad, box_width, box_height);
  };
  const auto highest_under = [&](bool on_left) {
    const QRectF box = box_at(on_left);
    return HighestBetween(layout, data, box.left(), box.right());
  };
  // The left corner is taken only when strictly lower there; a tie puts the legend on the right.
  const bool on_left = highest_under(true) < highest_under(false);
  // The share of the plot's height left below the legend box and its padding.
  const double free_share = 1 - (m.pad * 1.5 + box_height) / plot_height;
  const double highest = highest_under(on_left);
  // With a plot of 400 pixels, a pad of 10 and a box of 100, the free share is 0.71; a highest
  // value of 0.9 under a top of 1.0 then raises the top to at least 0.9 / 0.71. Below 30% free,
  // the top is left as it is, since raising it would flatten the curves.
  if (free_share > 0.3 && highest > layout.top_value * free_share) {
    const double needed = highest / free_share;
    const double raised_step = NiceStep(needed, 6, 1e-12);
    layout.top_value = std::ceil(needed / raised_step) * raised_step;
    place_plot();
  }
  layout.legend = box_at(on_left);
  return layout;
}

void SumFigure::Paint(QPainter& painter, QSizeF size, const SumFigureData& data) {
  const SumFigureLayout layout = LayoutSumFigure(size, data);
  const FigureMetrics& m = layout.metrics;
  const QRectF& plot = layout.plot;

  BeginFigure(painter, size, colours_);

  // The test's marks and band go first, inside the clip, so that the sum and the model are drawn
  // over them.
  painter.save();
  painter.setClipRect(plot);
  if (data.test != nullptr) PaintTest(painter, layout, data);
  // Over the band the sum is a line alone, so that the band shows through.
  FillDistribution(painter, layout.years, plot.bottom(), plot.bottom() - layout.Y(1),
                   data.first_year, data.values, 1,
                   data.test != nullptr ? QColor(0, 0, 0, 0) : kSumFill, colours_.ink, m.line * 1.2,
                   plot, outline_, scratch_);
  if (data.test != nullptr) {
    // The band was already filled, so `upper_` can be reused for the model's line.
    ColumnLine(layout.years, data.test->first_year, data.test->model, true, layout, upper_);
    painter.setPen(QPen(kModelColour, m.line, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(upper_);
  }
  painter.restore();

  // The frame's left and bottom edges, the axes and the texts.
  painter.setPen(QPen(colours_.ink, m.line, Qt::SolidLine, Qt::FlatCap));
  // Only the left and bottom edges; the plot has no top or right edge.
  painter.drawLine(QLineF(plot.bottomLeft(), plot.bottomRight()));
  painter.drawLine(QLineF(plot.bottomLeft(), plot.topLeft()));
  DrawCalendarAxis(painter, plot, layout.years, data.years, m, colours_);
  DrawValueAxis(painter, layout, data.value_title, colours_);
  painter.setPen(colours_.ink);
  DrawCentredText(painter, m.title, data.title, size.width() / 2, layout.title_baseline,
                  size.width() - 2 * m.pad);
  if (data.test != nullptr) {
    DrawCentredText(painter, m.text, data.test->verdict, size.width() / 2, layout.verdict_baseline,
                    size.width() - 2 * m.pad);
    // After the clip is restored, so the legend is drawn over everything in the plot.
    PaintLegend(painter, layout, data);
  }
  const double spacing = QFontMetricsF(m.small).lineSpacing();
  DrawCredit(painter, m, colours_, layout.credit_lines, layout.credit_baseline, spacing);
  painter.restore();
}

void SumFigure::PaintTest(QPainter& painter, const SumFigureLayout& layout,
                          const SumFigureData& data) {
  const SumFigureTest& test = *data.test;
  const YearScale& years = layout.years;
  const QRectF& plot = layout.plot;
  // The departures as bands over the plot's height, at least a pixel wide.
  const auto mark = [&](std::span<const YearRun> runs, const QColor& colour) {
    for (const YearRun& run : runs) {
      // Each run is widened by half a year each side so its first and last years are covered
      // whole; a run under a pixel wide becomes one pixel centred on it.
      double x0 = years.X(run.from - 0.5), x1 = years.X(run.to + 0.5);
      if (x1 - x0 < 1) {
        const double middle = (x0 + x1) / 2;
        x0 = middle - 0.5;
        x1 = middle + 0.5;
      }
      painter.fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), colour);
    }
  };
  mark(test.above, kAboveColour);
  mark(test.below, kBelowColour);
  // The high line keeps each column's largest value and the low line its smallest, so the band
  // never looks narrower than it is; FillBetween draws nothing unless the two lines have the same
  // number of points.
  ColumnLine(years, test.first_year, test.high, true, layout, upper_);
  ColumnLine(years, test.first_year, test.low, false, layout, lower_);
  FillBetween(painter, upper_, lower_, kBandColour, plot, scratch_);
}

void SumFigure::PaintLegend(QPainter& painter, const SumFigureLayout& layout,
                            const SumFigureData& data) {
  const FigureMetrics& m = layout.metrics;
  const QFontMetricsF fm(m.text, painter.device());
  const LegendSizes sizes = LegendSizesOf(m, fm);
  const double swatch = sizes.swatch, gap = sizes.gap, inner = sizes.inner;
  const double line_height = sizes.line_height;
  const std::vector<LegendEntry> entries = LegendEntries(*data.test);
  const QRectF& box = layout.legend;
  painter.fillRect(box, colours_.legend_box);
  painter.setPen(QPen(colours_.faint_ink, m.line));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box);
  // The first baseline sits one inner margin plus an ascent below the box's top, matching the box
  // height the layout measured.
  double baseline = box.top() + inner + fm.ascent();
  painter.setFont(m.text);
  for (const LegendEntry& e : entries) {
    // The sample is centred on the text's visible middle, half of ascent minus descent above the
    // baseline.
    const double middle = baseline - (fm.ascent() - fm.descent()) / 2;
    const QRectF sample(box.left() + inner, middle - fm.ascent() / 2, swatch, fm.ascent());
    switch (e.kind) {
      case 0:
        painter.setPen(QPen(colours_.ink, m.line * 1.2));
        painter.drawLine(QLineF(sample.left(), middle, sample.right(), middle));
        break;
      case 1:
        painter.fillRect(sample, kBandColour);
        break;
      case 2:
        painter.setPen(QPen(kModelColour, m.line, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QLineF(sample.left(), middle, sample.right(), middle));
        break;
      case 3:
        painter.fillRect(sample, kAboveColour);
        painter.setPen(QPen(kAboveLine, m.line));
        painter.drawRect(sample);
        break;
      default:
        painter.fillRect(sample, kBelowColour);
        painter.setPen(QPen(kBelowLine, m.line));
        painter.drawRect(sample);
        break;
    }
    painter.setPen(colours_.ink);
    painter.drawText(QPointF(sample.right() + gap, baseline), e.text);
    // Each entry advances by the same line height the layout used for the box.
    baseline += line_height;
  }
}

}  // namespace kal
