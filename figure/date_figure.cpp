/*
 * Draws the figure of one calibrated date: the curve as a band with its mean line, the measurement
 * as a bell on the age axis, the distribution with its 68.3% and 95.4% bars and median, the axes,
 * title, credit and legend. FitDateView chooses the years and ages shown, DateFigureDataFor
 * bundles them with the curve band, LayoutDateFigure turns a size into rectangles, scales and
 * rows, and DateFigure::Paint draws with all of them. PaintCurve fills the member buffers band_,
 * lower_ and line_, and PaintLegend later reads line_ to place its box, so the curve must be
 * painted first in each Paint.
 */
#include "figure/date_figure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "figure/raster_fills.h"

namespace kal {

namespace {

// The distribution's central share that decides the view's years.
constexpr double kShownShare = 0.997;

// Whole numbers print without decimals (4520.0 becomes "4520"), and any other value prints with
// one decimal.
QString NumberText(double v) {
  return v == std::round(v) ? QString::number(static_cast<long long>(std::llround(v)))
                            : QString::number(v, 'f', 1);
}

double LargestOf(std::span<const double> values) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, v);
  return largest;
}

}  // namespace

CurveBand CurveBandOver(const AnnualCurve& curve, int32_t first, int32_t last) {
  // The requested years are cut to the curve's own years. When there is no overlap, the band keeps
  // first but holds no values.
  first = std::max(first, curve.FirstYear());
  last = std::min(last, curve.LastYear());
  if (first > last) return CurveBand{first, {}, {}};
  const auto n = static_cast<size_t>(last - first + 1);
  return CurveBand{first, {curve.AgesFrom(first), n}, {curve.SigmasFrom(first), n}};
}

FigureView FitDateView(const AnnualCurve& curve, const StandardInputs& measurement,
                       const StandardResult& result, YearStyle style) {
  int32_t first = 0, last = 0;
  if (result.found && !result.probability.empty()) {
    // With a result, the view shows the years holding the central 99.7% of the probability, turned
    // from indices into signed years by adding first_year.
    const CentralIndices shown = CentralShare(result.probability, kShownShare);
    first = result.first_year + static_cast<int32_t>(shown.first);
    last = result.first_year + static_cast<int32_t>(shown.last);
  } else if (!curve.ReachOf(measurement.age, measurement.error / 2, &first, &last)) {
    // Beyond the curve: its end nearest to the age.
    constexpr int32_t kEndYears = 2000;
    // Compares the age with the curve's age at its first year to pick an end: at or above it, the
    // view takes the first 2000 years; otherwise it takes the last 2000.
    if (measurement.age >= curve.Age(curve.FirstYear())) {
      first = curve.FirstYear();
      last = std::min(curve.LastYear(), first + kEndYears);
    } else {
      last = curve.LastYear();
      first = std::max(curve.FirstYear(), last - kEndYears);
    }
  }
  // Adds a sixth of the span, at least 5 years, on each side, then rounds outward to a tidy step.
  // Years -3000..-2700 (301 years) get a margin of 50, giving -3050..-2650 (401 years), whose
  // NiceStep with 10 ticks is 50.
  const int32_t margin = std::max(5, (last - first + 1) / 6);
  YearSpan span{first - margin, last + margin};
  const auto step = static_cast<int32_t>(NiceStep(span.last - span.first + 1, 10));
  span = RoundedOutward(span, style, step);
  // Rounding outward can pass the curve's ends, so both ends are clamped to its years, and last is
  // kept no lower than first.
  span.first = std::clamp(span.first, curve.FirstYear(), curve.LastYear());
  span.last = std::clamp(span.last, span.first, curve.LastYear());

  // The age range covers the measurement to four errors and the curve band to one sigma within the
  // shown years. It then gains 5% (at least 1) on each side and is rounded outward to multiples of
  // a tidy step.
  double low = measurement.age - 4 * measurement.error;
  double high = measurement.age + 4 * measurement.error;
  const CurveBand band = CurveBandOver(curve, span.first, span.last);
  for (size_t i = 0; i < band.ages.size(); ++i) {
    low = std::min(low, band.ages[i] - band.sigmas[i]);
    high = std::max(high, band.ages[i] + band.sigmas[i]);
  }
  const double spare = std::max(1.0, (high - low) * 0.05);
  low -= spare;
  high += spare;
  const double age_step = NiceStep(high - low, 10);
  return FigureView{span.first, span.last, std::floor(low / age_step) * age_step,
                    std::ceil(high / age_step) * age_step};
}

DateFigureData DateFigureDataFor(const AnnualCurve& curve, const StandardInputs& measurement,
                                 const StandardResult& result, YearStyle years) {
  DateFigureData data;
  data.measurement = measurement;
  // Only the address of result is kept, so result must stay alive for as long as data is painted.
  data.result = &result;
  data.years = years;
  data.view = FitDateView(curve, measurement, result, years);
  // The curve band is cut to the view's years, so the view must be fitted first.
  data.curve = CurveBandOver(curve, data.view.first_year, data.view.last_year);
  return data;
}

// Gives, for example, "S-12: 4520 ± 35 BP, name, ΔR -20 ± 40". The id prefix and the ΔR part
// appear only when present.
QString DateFigureTitle(const QString& id, double age, double error, const QString& curve_name,
                        std::optional<std::pair<double, double>> delta_r) {
  QString title;
  if (!id.isEmpty()) title = id + QStringLiteral(": ");
  title += NumberText(age) + QStringLiteral(" \u00b1 ") + NumberText(error) +
           QStringLiteral(" BP, ") + curve_name;
  if (delta_r) {
    title += QStringLiteral(", \u0394R ") + NumberText(delta_r->first) +
             QStringLiteral(" \u00b1 ") + NumberText(delta_r->second);
  }
  return title;
}

QString CurveCredit(const QString& curve_name, const QString& reference) {
  if (reference.isEmpty()) return QStringLiteral("Calibration curve: ") + curve_name;
  return QStringLiteral("Calibration curve ") + curve_name + QStringLiteral(": ") + reference;
}

DateFigureLayout LayoutDateFigure(QSizeF size, const DateFigureData& data) {
  DateFigureLayout layout;
  layout.metrics = MetricsFor(size);
  const FigureMetrics& m = layout.metrics;
  const double width = size.width();

  const QFontMetricsF title_fm(m.title), small_fm(m.small);
  layout.title_baseline = m.pad + title_fm.ascent();
  const double top = m.pad + title_fm.ascent() + title_fm.descent() + m.pad * 0.6;

  FigureFoot foot = PlaceFoot(m, size, data.credit);
  layout.credit_lines = std::move(foot.credit_lines);
  layout.credit_baseline = foot.credit_baseline;
  const double bottom = foot.plot_bottom;

  // The left margin grows with the width of the age labels, and the right margin keeps at least
  // 2.6 units. The plot is at least 1 by 1, so its size is never zero or negative.
  const double left = m.pad + AgeAxisWidth(m, data.view.age_low, data.view.age_high);
  const double right = width - std::max(m.pad, m.unit * 2.6);
  layout.plot = QRectF(left, top, std::max(1.0, right - left), std::max(1.0, bottom - top));
  const QRectF& plot = layout.plot;
  layout.years =
      YearScale(data.view.first_year, std::max(data.view.first_year, data.view.last_year),
                plot.left(), plot.right());
  layout.ages = AgeScale(data.view.age_low, data.view.age_high, plot.top(), plot.bottom());

  const double row = small_fm.height() * 1.15;
  layout.bar_thickness = m.unit * 0.5;
  // Rows stack upward from the plot's bottom. The 95.4% bars sit half a pad and half a row above
  // it, the 68.3% bars one row higher, and the distribution's baseline above those, so the
  // distribution rises over the bars.
  layout.row95 = plot.bottom() - m.pad * 0.5 - row / 2;
  layout.row68 = layout.row95 - row;
  layout.baseline = layout.row68 - row / 2 - m.pad * 0.4;
  layout.distribution_height = plot.height() / 3;
  // The bell's peak width is 12% of the plot's width, but never less than 3 units.
  layout.measurement_width = std::max(m.unit * 3, plot.width() * 0.12);
  return layout;
}

// The median comes first, then each level's heading followed by its intervals with their shares.
// PaintLegend splits columns at the 95.4% heading, so that heading must stay the first line of its
// level.
std::vector<LegendLine> DateLegend(const StandardResult& result, YearStyle style) {
  std::vector<LegendLine> lines;
  lines.push_back(
      {LegendLine::kMedian,
       QStringLiteral("Median: ") + QString::fromStdString(CalendarYearText(result.median, style)),
       {}});
  auto level = [&](LegendLine::Kind heading, const char* name,
                   const std::vector<HpdInterval>& intervals) {
    lines.push_back({heading, QString::fromUtf8(name), {}});
    for (const HpdInterval& interval : intervals) {
      lines.push_back({LegendLine::kInterval,
                       QString::fromStdString(CalendarRangeText(interval.from, interval.to, style)),
                       ShareText(interval.probability)});
    }
  };
  level(LegendLine::kHeading68, "68.3% highest density", result.hpd68);
  level(LegendLine::kHeading95, "95.4% highest density", result.hpd95);
  return lines;
}

void DateFigure::Paint(QPainter& painter, QSizeF size, const DateFigureData& data) {
  const DateFigureLayout layout = LayoutDateFigure(size, data);
  const FigureMetrics& m = layout.metrics;
  const QRectF& plot = layout.plot;

  BeginFigure(painter, size, colours_);

  // Everything in the data area is clipped to the plot. The curve is drawn first, so the
  // distribution, bars and bell lie over it.
  painter.save();
  painter.setClipRect(plot);
  PaintCurve(painter, layout, data);
  const StandardResult* result = data.result;
  const bool found = result != nullptr && result->found && !result->probability.empty();
  if (found) {
    const double peak = LargestOf(result->probability);
    FillDistribution(painter, layout.years, layout.baseline, layout.distribution_height,
                     result->first_year, result->probability, peak, colours_.distribution,
                     colours_.distribution_line, m.line, plot, outline_, scratch_);
    DrawIntervalRow(painter, layout.years, layout.row68, layout.bar_thickness, result->hpd68,
                    colours_.range68, &m.small, colours_.ink, plot);
    DrawIntervalRow(painter, layout.years, layout.row95, layout.bar_thickness, result->hpd95,
                    colours_.range95, &m.small, colours_.ink, plot);
    // The median: a dashed line from under the bars up to the distribution.
    const auto index = static_cast<size_t>(result->median - result->first_year);
    // The size_t cast wraps a median before first_year into a huge index, so this single check
    // rejects medians on either side of the distribution.
    if (index < result->probability.size()) {
      const double x = layout.years.X(result->median);
      // The median line stops at the distribution's height at the median, scaled by the same peak
      // as the fill.
      const double top =
          layout.baseline - result->probability[index] / peak * layout.distribution_height;
      painter.setPen(QPen(colours_.median, m.line, Qt::DashLine, Qt::FlatCap));
      painter.drawLine(QPointF(x, layout.row95 + layout.bar_thickness), QPointF(x, top));
    }
  }
  PaintMeasurement(painter, layout, data);
  painter.restore();

  painter.setPen(QPen(colours_.ink, m.line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);
  DrawAgeAxis(painter, plot, layout.ages, m, colours_);
  DrawCalendarAxis(painter, plot, layout.years, data.years, m, colours_);
  PaintLegend(painter, layout, data);

  painter.setPen(colours_.ink);
  DrawCentredText(painter, m.title, data.title, size.width() / 2, layout.title_baseline,
                  size.width() - 2 * m.pad);
  const double spacing = QFontMetricsF(m.small, painter.device()).lineSpacing();
  DrawCredit(painter, m, colours_, layout.credit_lines, layout.credit_baseline, spacing);
  painter.restore();
}

void DateFigure::PaintCurve(QPainter& painter, const DateFigureLayout& layout,
                            const DateFigureData& data) {
  // The point buffers are members reused across paints. Clearing them first also leaves line_
  // empty when the early return below fires, so PaintLegend then counts no crossings.
  band_.clear();
  line_.clear();
  lower_.clear();
  const CurveBand& curve = data.curve;
  const int64_t curve_last = curve.first_year + static_cast<int64_t>(curve.ages.size()) - 1;
  const int64_t from = std::max<int64_t>(curve.first_year, layout.years.First());
  const int64_t to = std::min<int64_t>(curve_last, layout.years.Last());
  // Nothing is drawn when the band and the scale do not overlap, or when ages and sigmas differ in
  // length.
  if (from > to || curve.sigmas.size() != curve.ages.size()) return;
  const YearScale& years = layout.years;
  const AgeScale& ages = layout.ages;
  auto at = [&](int64_t y) { return static_cast<size_t>(y - curve.first_year); };

  if (years.PixelsPerYear() >= 1) {
    for (int64_t y = from; y <= to; ++y) {
      const double x = years.X(static_cast<double>(y));
      const double age = curve.ages[at(y)], sigma = curve.sigmas[at(y)];
      band_.append(QPointF(x, ages.Y(age + sigma)));
      lower_.append(QPointF(x, ages.Y(age - sigma)));
      line_.append(QPointF(x, ages.Y(age)));
    }
  } else {
    // Several years share a pixel column: the band covers all of them and
    // the line passes through their mean.
    double column = std::floor(years.X(static_cast<double>(from)));
    // column starts at the first year's column, so the first pass does not flush an empty column,
    // where count 0 would divide by zero.
    double high = -INFINITY, low = INFINITY, sum = 0;
    int count = 0;
    auto flush = [&] {
      band_.append(QPointF(column + 0.5, ages.Y(high)));
      lower_.append(QPointF(column + 0.5, ages.Y(low)));
      line_.append(QPointF(column + 0.5, ages.Y(sum / count)));
    };
    for (int64_t y = from; y <= to; ++y) {
      const double c = std::floor(years.X(static_cast<double>(y)));
      if (c != column) {
        flush();
        column = c;
        high = -INFINITY;
        low = INFINITY;
        sum = 0;
        count = 0;
      }
      const double age = curve.ages[at(y)], sigma = curve.sigmas[at(y)];
      high = std::max(high, age + sigma);
      low = std::min(low, age - sigma);
      sum += age;
      ++count;
    }
    // The last column never sees a change of column, so it is flushed after the loop.
    flush();
  }
  FillBetween(painter, band_, lower_, colours_.curve_band, layout.plot, scratch_);
  painter.setPen(
      QPen(colours_.curve_line, layout.metrics.line, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line_);
}

void DateFigure::PaintMeasurement(QPainter& painter, const DateFigureLayout& layout,
                                  const DateFigureData& data) {
  const double age = data.measurement.age, error = data.measurement.error;
  // Nothing is drawn for a nonpositive or NaN error or a non-finite age. The ±4 error range is
  // then clipped to the age axis and dropped when empty.
  if (!(error > 0) || !std::isfinite(age)) return;
  const AgeScale& ages = layout.ages;
  const double low = std::max(age - 4 * error, ages.Low());
  const double high = std::min(age + 4 * error, ages.High());
  if (!(low < high)) return;
  const double left = layout.plot.left();
  // Uses about one point per two pixels of height, kept between 16 and 400. A range of 280 with
  // PixelsPerYear 1.5 gives 420 pixels and 210 steps.
  const int steps = std::clamp(static_cast<int>((high - low) * ages.PixelsPerYear() / 2), 16, 400);
  // From the top (the highest age) down, as the fill walks it.
  bell_.clear();
  for (int i = 0; i <= steps; ++i) {
    const double a = high - (high - low) * i / steps;
    const double z = (a - age) / error;
    // The bell is the normal density scaled so its peak is measurement_width. At the age itself x
    // is left + measurement_width, and at two errors the offset is about 13.5% of that.
    bell_.append(QPointF(left + layout.measurement_width * std::exp(-0.5 * z * z), ages.Y(a)));
  }
  FillRight(painter, left, bell_, colours_.measurement, layout.plot, scratch_);
  painter.setPen(QPen(colours_.measurement_line, layout.metrics.line, Qt::SolidLine, Qt::FlatCap,
                      Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(bell_);
}

void DateFigure::PaintLegend(QPainter& painter, const DateFigureLayout& layout,
                             const DateFigureData& data) {
  const FigureMetrics& m = layout.metrics;
  const QRectF& plot = layout.plot;
  const QFontMetricsF fm(m.text, painter.device());
  const QFontMetricsF bold_fm(m.bold, painter.device());
  const double line_height = fm.lineSpacing();
  const double inner = m.unit * 0.5;
  const double swatch = m.unit * 1.6;
  const double gap = m.unit * 0.5;

  const StandardResult* result = data.result;
  if (result == nullptr || !result->found) {
    const QString message = QStringLiteral("No calendar year of the curve comes near this age");
    const double w = fm.horizontalAdvance(message) + 2 * inner;
    const QRectF box(plot.center().x() - w / 2, plot.center().y() - line_height / 2 - inner, w,
                     line_height + 2 * inner);
    painter.setPen(QPen(colours_.faint_ink, m.line));
    painter.setBrush(colours_.legend_box);
    painter.drawRect(box);
    painter.setPen(colours_.ink);
    painter.setFont(m.text);
    painter.drawText(QPointF(box.left() + inner, box.top() + inner + fm.ascent()), message);
    return;
  }

  // One column when it fits above the distribution; else the 95.4% ranges
  // beside the rest; what still does not fit is summed up in a last line.
  std::vector<LegendLine> lines = DateLegend(*result, data.years);
  const double room = layout.baseline - layout.distribution_height - plot.top() - 2 * m.pad;
  // fitting counts the lines that fit above the distribution, at least 3, so a truncated column
  // still keeps two lines and its summary.
  const auto fitting = static_cast<size_t>(std::max(3.0, (room - 2 * inner) / line_height));
  std::vector<std::vector<LegendLine>> columns;
  if (lines.size() <= fitting) {
    columns.push_back(std::move(lines));
  } else {
    // The split falls at the 95.4% heading: the median and 68.3% lines go in the first column, the
    // 95.4% ones in the second. Without that heading, the second column is empty.
    const auto split = std::find_if(lines.begin(), lines.end(), [](const LegendLine& line) {
      return line.kind == LegendLine::kHeading95;
    });
    columns.emplace_back(lines.begin(), split);
    columns.emplace_back(split, lines.end());
    for (std::vector<LegendLine>& column : columns) {
      if (column.size() <= fitting) continue;
      // A column longer than fitting keeps fitting - 1 lines plus a summary of the rest. With
      // fitting 5 and 8 lines, it keeps 4 and adds "… 4 more".
      const size_t hidden = column.size() - (fitting - 1);
      column.resize(fitting - 1);
      column.push_back({LegendLine::kMore,
                        QStringLiteral("\u2026 %1 more").arg(static_cast<qulonglong>(hidden)),
                        {}});
    }
  }

  // Each column: a swatch, then the text; an interval's share right-aligned.
  const double indent = swatch + gap;
  std::vector<double> widths;
  size_t most_lines = 0;
  for (const std::vector<LegendLine>& column : columns) {
    double text_width = 0, share_width = 0, heading_width = 0;
    for (const LegendLine& line : column) {
      if (line.kind == LegendLine::kInterval) {
        text_width = std::max(text_width, fm.horizontalAdvance(line.text));
        share_width = std::max(share_width, fm.horizontalAdvance(line.share));
      } else {
        const QFontMetricsF& f = line.kind == LegendLine::kMedian ? fm : bold_fm;
        heading_width = std::max(heading_width, f.horizontalAdvance(line.text));
      }
    }
    // A column is as wide as its widest heading, or as its widest interval text plus two gaps plus
    // its widest share, whichever is larger, plus the swatch indent. The median is measured in the
    // plain font and the headings in bold.
    widths.push_back(std::max(heading_width, text_width + 2 * gap + share_width) + indent);
    most_lines = std::max(most_lines, column.size());
  }
  // Inner padding goes on both sides, with two gaps between neighbouring columns.
  double box_width = 2 * inner + gap * 2 * static_cast<double>(columns.size() - 1);
  for (double w : widths) box_width += w;
  const double box_height = static_cast<double>(most_lines) * line_height + 2 * inner;

  // Top right, unless the curve crosses the top left (right of the
  // measurement) less.
  const double top = plot.top() + m.pad;
  QRectF box(plot.right() - m.pad - box_width, top, box_width, box_height);
  const QRectF left_box(plot.left() + layout.measurement_width + m.pad, top, box_width, box_height);
  // The left place, just right of the bell, is tried only when it does not overlap the right
  // place. It wins only when fewer points of line_ (filled by PaintCurve in this Paint) fall
  // inside it.
  if (left_box.right() < box.left()) {
    auto crossings = [&](const QRectF& r) {
      int n = 0;
      for (const QPointF& p : line_) n += r.contains(p) ? 1 : 0;
      return n;
    };
    if (crossings(left_box) < crossings(box)) box = left_box;
  }

  painter.fillRect(box, colours_.legend_box);
  painter.setPen(QPen(colours_.faint_ink, m.line));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box);

  double x = box.left() + inner;
  for (size_t c = 0; c < columns.size(); ++c) {
    double baseline = box.top() + inner + fm.ascent();
    for (const LegendLine& line : columns[c]) {
      // middle is the vertical centre of the text line, halfway between its ascent above the
      // baseline and its descent below.
      const double middle = baseline - (fm.ascent() - fm.descent()) / 2;
      switch (line.kind) {
        case LegendLine::kMedian:
          painter.setPen(QPen(colours_.median, m.line, Qt::DashLine, Qt::FlatCap));
          painter.drawLine(QPointF(x + swatch / 2, middle - fm.ascent() / 2),
                           QPointF(x + swatch / 2, middle + fm.ascent() / 2));
          painter.setFont(m.text);
          break;
        case LegendLine::kHeading68:
        case LegendLine::kHeading95:
          painter.fillRect(
              QRectF(x, middle - layout.bar_thickness / 2, swatch, layout.bar_thickness),
              line.kind == LegendLine::kHeading68 ? colours_.range68 : colours_.range95);
          painter.setFont(m.bold);
          break;
        case LegendLine::kInterval:
        case LegendLine::kMore:
          painter.setFont(m.text);
          break;
      }
      painter.setPen(colours_.ink);
      painter.drawText(QPointF(x + indent, baseline), line.text);
      if (line.kind == LegendLine::kInterval) {
        // The share is right-aligned to the column's right edge, widths[c] past x.
        painter.drawText(QPointF(x + widths[c] - fm.horizontalAdvance(line.share), baseline),
                         line.share);
      }
      baseline += line_height;
    }
    x += widths[c] + 2 * gap;
  }
}

}  // namespace kal
