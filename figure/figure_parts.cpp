/*
 * Supplies the sizes, axes, fills and text helpers that every figure is drawn from. MetricsFor
 * derives every font and line width from the figure's area. Callers lay out the plot with
 * CalendarAxisHeight, AgeAxisWidth and PlaceFoot, build a YearScale and an AgeScale over it, and
 * call BeginFigure before the drawing functions. Each drawing function sets its own pen, brush and
 * font, so they can be called in any order. FillDistribution reuses the QPolygonF buffers it is
 * handed, so a repaint keeps their capacity.
 */
#include "figure/figure_parts.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "figure/raster_fills.h"

namespace kal {

namespace {

// Liberation Sans on Debian (fonts-liberation), metric-compatible with the
// Arial a reader of an SVG most likely has.
constexpr const char* kFontFamily = "Arial";

QFont FontOfPixels(double pixels, bool bold = false) {
  QFont font(kFontFamily);
  // The pixel size is rounded and never below 1, because QFont does not accept a pixel size of
  // zero or less.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// A line of `width` drawn along x = Snap(x) covers whole pixels: the middle of
// a pixel for odd widths, its edge for even ones. Keeps thin ticks sharp on
// an image; on SVG and PDF it moves them by less than half a pixel.
double Snap(double v, double width) {
  // A width of 1 gives floor(v) + 0.5: for v = 10.3 the line covers exactly pixel 10. A width of 2
  // gives round(v) = 10, so the line covers pixels 9 and 10.
  const long w = std::lround(width);
  return w % 2 == 1 ? std::floor(v) + 0.5 : std::round(v);
}

// Ascent plus descent only, without the font's leading, so stacked lines sit tight.
double LineHeight(const QFontMetricsF& fm) { return fm.ascent() + fm.descent(); }

// The baseline that centres a line of text of `fm` vertically on y.
double CentredBaseline(const QFontMetricsF& fm, double y) {
  // The glyph box spans baseline - ascent to baseline + descent, so its middle is on y when the
  // baseline is y + (ascent - descent) / 2. With ascent 10 and descent 3, that baseline is y +
  // 3.5.
  return y + (fm.ascent() - fm.descent()) / 2;
}

}  // namespace

FigureMetrics MetricsFor(QSizeF size) {
  FigureMetrics m;
  // Negative sides count as zero, so the unit falls back to its 11 px floor.
  const double area = std::max(0.0, size.width()) * std::max(0.0, size.height());
  // At 640 x 400 the root of the area is about 506, and 506 / 52 is 9.7, which is lifted to 11. At
  // 3000 x 2000 it is 2449 / 52, about 47.
  m.unit = std::max(11.0, std::sqrt(area) / 52);
  m.text = FontOfPixels(m.unit);
  m.bold = FontOfPixels(m.unit, true);
  m.title = FontOfPixels(m.unit * 1.3, true);
  m.small = FontOfPixels(std::max(9.0, m.unit * 0.8));
  // Whole pixels only: a unit of 47 gives round(3.36) = 3, and a unit of 11 gives 1.
  m.line = std::max(1.0, std::round(m.unit / 14));
  m.pad = m.unit * 0.7;
  m.tick = m.unit * 0.45;
  return m;
}

double CalendarAxisHeight(const FigureMetrics& metrics) {
  const QFontMetricsF fm(metrics.text);
  // Mirrors DrawCalendarAxis: the tick, a 0.25-unit gap, one line of labels, one line of title,
  // and 0.3 unit below.
  return metrics.tick + metrics.unit * 0.25 + 2 * LineHeight(fm) + metrics.unit * 0.3;
}

void DrawCalendarAxis(QPainter& painter, const QRectF& plot, const YearScale& scale,
                      YearStyle style, const FigureMetrics& metrics, const FigureColours& colours) {
  const QFontMetricsF fm(metrics.text, painter.device());
  // The subtraction is done in double so extreme year ranges cannot overflow int32.
  const double years = static_cast<double>(scale.Last()) - scale.First() + 1;
  // Start from a step that leaves room for short labels, then widen it until
  // the longest label of the step fits between its neighbours.
  const int room = std::max(1, static_cast<int>(plot.width() / (metrics.unit * 3.5)));
  auto step = static_cast<int32_t>(NiceStep(years, room));
  std::vector<Tick> ticks;
  for (;;) {
    ticks = CalendarTicks(scale.First(), scale.Last(), style, step);
    double widest = 0;
    for (const Tick& tick : ticks) {
      widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(tick.label)));
    }
    // The loop stops once a step spans the widest label plus 1.2 units. The cap above a million
    // years ends it even when no step could ever fit.
    if (step * scale.PixelsPerYear() >= widest + metrics.unit * 1.2 || step > 1000000) break;
    step = static_cast<int32_t>(NextNiceStep(step));
  }
  const auto minor = static_cast<int32_t>(MinorStep(step));

  QVarLengthArray<QLineF, 256> lines;
  const double bottom = plot.bottom();
  // Minor ticks are drawn only when they are at least three line widths apart; closer, they would
  // merge into a solid bar.
  if (minor > 0 && minor * scale.PixelsPerYear() >= 3 * metrics.line) {
    for (const Tick& tick : CalendarTicks(scale.First(), scale.Last(), style, minor, false)) {
      const double x = Snap(scale.X(tick.position), metrics.line);
      lines.append(QLineF(x, bottom, x, bottom + metrics.tick * 0.55));
    }
  }
  for (const Tick& tick : ticks) {
    const double x = Snap(scale.X(tick.position), metrics.line);
    lines.append(QLineF(x, bottom, x, bottom + metrics.tick));
  }
  painter.setPen(QPen(colours.ink, metrics.line, Qt::SolidLine, Qt::FlatCap));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));

  painter.setFont(metrics.text);
  // Labels start below the tick and a 0.25-unit gap, with their ascent above the baseline.
  const double label_baseline = bottom + metrics.tick + metrics.unit * 0.25 + fm.ascent();
  for (const Tick& tick : ticks) {
    const QString label = QString::fromStdString(tick.label);
    // Labels centre on the unsnapped tick position; only the tick lines themselves are snapped.
    const double x = scale.X(tick.position) - fm.horizontalAdvance(label) / 2;
    painter.drawText(QPointF(x, label_baseline), label);
  }
  const QString title = QString::fromUtf8(YearAxisTitle(style));
  painter.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(title) / 2,
                           label_baseline + LineHeight(fm) + metrics.unit * 0.15),
                   title);
}

double AgeStep(const FigureMetrics& metrics, double low, double high, double pixels) {
  // At least two steps, with about 2.6 units of height per label.
  const int room = std::max(2, static_cast<int>(pixels / (metrics.unit * 2.6)));
  return NiceStep(high - low, room);
}

double AgeAxisWidth(const FigureMetrics& metrics, double low, double high) {
  const QFontMetricsF fm(metrics.text);
  // Only the labels of the two ends are measured, rounded as the ticks show them.
  const double widest = std::max(fm.horizontalAdvance(QString::number(std::llround(low))),
                                 fm.horizontalAdvance(QString::number(std::llround(high))));
  // Mirrors DrawAgeAxis from the left: the rotated title line, a 0.5-unit gap, the labels, a
  // 0.3-unit gap, and the tick.
  return LineHeight(fm) + metrics.unit * 0.5 + widest + metrics.unit * 0.3 + metrics.tick;
}

void DrawAgeAxis(QPainter& painter, const QRectF& plot, const AgeScale& scale,
                 const FigureMetrics& metrics, const FigureColours& colours) {
  const QFontMetricsF fm(metrics.text, painter.device());
  const double step = AgeStep(metrics, scale.Low(), scale.High(), plot.height());
  const std::vector<Tick> ticks = NumberTicks(scale.Low(), scale.High(), step);
  const double minor = MinorStep(step);

  QVarLengthArray<QLineF, 256> lines;
  const double left = plot.left();
  // PixelsPerYear here is pixels per radiocarbon year, so the spacing test works as on the
  // calendar axis.
  if (minor > 0 && minor * scale.PixelsPerYear() >= 3 * metrics.line) {
    for (const Tick& tick : NumberTicks(scale.Low(), scale.High(), minor, false)) {
      const double y = Snap(scale.Y(tick.position), metrics.line);
      lines.append(QLineF(left - metrics.tick * 0.55, y, left, y));
    }
  }
  for (const Tick& tick : ticks) {
    const double y = Snap(scale.Y(tick.position), metrics.line);
    lines.append(QLineF(left - metrics.tick, y, left, y));
  }
  painter.setPen(QPen(colours.ink, metrics.line, Qt::SolidLine, Qt::FlatCap));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));

  painter.setFont(metrics.text);
  // Labels are right-aligned 0.3 unit left of the tick ends.
  const double label_right = left - metrics.tick - metrics.unit * 0.3;
  double widest = 0;
  for (const Tick& tick : ticks) {
    const QString label = QString::fromStdString(tick.label);
    const double width = fm.horizontalAdvance(label);
    widest = std::max(widest, width);
    painter.drawText(QPointF(label_right - width, CentredBaseline(fm, scale.Y(tick.position))),
                     label);
  }
  // The title reads upward, left of the labels.
  const QString title = QStringLiteral("Radiocarbon age (BP)");
  painter.save();
  // After rotate(-90) the text's descenders point right, toward the labels. The baseline therefore
  // stands one descent further left, which keeps the full 0.5-unit gap clear.
  painter.translate(label_right - widest - metrics.unit * 0.5 - fm.descent(), plot.center().y());
  painter.rotate(-90);
  painter.drawText(QPointF(-fm.horizontalAdvance(title) / 2, 0), title);
  painter.restore();
}

void FillDistribution(QPainter& painter, const YearScale& scale, double baseline, double height,
                      int32_t first_year, std::span<const double> probability, double peak,
                      const QColor& fill, const QColor& line, double line_width, const QRectF& clip,
                      QPolygonF& outline, QPolygonF& scratch) {
  // The outline is cleared first, so an early return leaves it empty while keeping its capacity.
  outline.clear();
  // Written as !(peak > 0), this also rejects a NaN peak, which would otherwise make every height
  // NaN.
  if (probability.empty() || !(peak > 0)) return;
  // int64 keeps first_year plus the length from overflowing int32.
  const int64_t last_year = first_year + static_cast<int64_t>(probability.size()) - 1;
  const int64_t from = std::max<int64_t>(first_year, scale.First());
  const int64_t to = std::min<int64_t>(last_year, scale.Last());
  // No year lies both in the data and on the scale, so nothing is drawn.
  if (from > to) return;
  const double per_probability = height / peak;
  auto value = [&](int64_t y) { return probability[static_cast<size_t>(y - first_year)]; };

  // The outline runs from the start of the first year to the end of the last.
  outline.append(
      QPointF(scale.X(static_cast<double>(from) - 0.5), baseline - value(from) * per_probability));
  // With a pixel or more per year, each year contributes one point at its middle.
  if (scale.PixelsPerYear() >= 1) {
    for (int64_t y = from; y <= to; ++y) {
      outline.append(
          QPointF(scale.X(static_cast<double>(y)), baseline - value(y) * per_probability));
    }
  } else {
    // Several years share a pixel column: the column shows their largest.
    double column = std::floor(scale.X(static_cast<double>(from)));
    double largest = 0;
    // Years are grouped by the pixel column holding their middle. Whenever the column changes, the
    // finished column's largest value is emitted at its centre. At 0.25 px per year, four years
    // feed one point.
    for (int64_t y = from; y <= to; ++y) {
      const double c = std::floor(scale.X(static_cast<double>(y)));
      if (c != column) {
        outline.append(QPointF(column + 0.5, baseline - largest * per_probability));
        column = c;
        largest = 0;
      }
      largest = std::max(largest, value(y));
    }
    outline.append(QPointF(column + 0.5, baseline - largest * per_probability));
  }
  outline.append(
      QPointF(scale.X(static_cast<double>(to) + 0.5), baseline - value(to) * per_probability));

  // The fill goes down first, so the outline and the baseline are drawn over its edge.
  FillDown(painter, outline, baseline, fill, clip, scratch);
  painter.setPen(QPen(line, line_width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(outline);
  // The baseline closes the outline from its first point's x to its last.
  painter.drawLine(QPointF(outline.front().x(), baseline), QPointF(outline.back().x(), baseline));
}

QString FigureText(std::string_view utf8) {
  // The explicit length lets a string_view without a terminating zero be read.
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (QChar& c : text) {
    // Tabs and newlines are Other_Control too, so they also become blanks.
    if (c.category() == QChar::Other_Control) c = u' ';
  }
  return text;
}

// 0.158 becomes "15.8%", and 0.0004 becomes "0.0%".
QString ShareText(double share) { return QString::number(100 * share, 'f', 1) + u'%'; }

void DrawIntervalRow(QPainter& painter, const YearScale& scale, double y, double thickness,
                     std::span<const HpdInterval> intervals, const QColor& colour,
                     const QFont* share_font, const QColor& share_colour, const QRectF& bounds) {
  // A one-year interval stays visible however many years share a pixel.
  auto left_of = [&](const HpdInterval& interval) {
    // When an interval is narrower than a pixel, its bar is one pixel wide, centred on the
    // interval's middle. At 0.2 px per year, a one-year interval still gets a bar from mid - 0.5
    // to mid + 0.5.
    const double x0 = scale.X(interval.from - 0.5), x1 = scale.X(interval.to + 0.5);
    return x1 - x0 >= 1 ? x0 : (x0 + x1) / 2 - 0.5;
  };
  auto right_of = [&](const HpdInterval& interval) {
    const double x0 = scale.X(interval.from - 0.5), x1 = scale.X(interval.to + 0.5);
    return x1 - x0 >= 1 ? x1 : (x0 + x1) / 2 + 0.5;
  };
  for (const HpdInterval& interval : intervals) {
    const double x0 = left_of(interval);
    painter.fillRect(QRectF(x0, y - thickness / 2, right_of(interval) - x0, thickness), colour);
  }
  // Without a share font, only the bars are drawn.
  if (share_font == nullptr) return;

  const QFontMetricsF fm(*share_font, painter.device());
  const double gap = fm.height() * 0.25;
  const double baseline = CentredBaseline(fm, y);
  painter.setFont(*share_font);
  painter.setPen(share_colour);
  // taken is the rightmost x already used, so that a share placed before a bar cannot overlap the
  // previous bar or share.
  double taken = bounds.left();  // right end of the last bar or share drawn
  for (size_t i = 0; i < intervals.size(); ++i) {
    const double x0 = left_of(intervals[i]), x1 = right_of(intervals[i]);
    const double next = i + 1 < intervals.size() ? left_of(intervals[i + 1]) : bounds.right();
    const QString share = ShareText(intervals[i].probability);
    // The formatted text is compared rather than the number, so anything that displays as 0.0% is
    // skipped; its bar still counts as taken.
    if (share == QStringLiteral("0.0%")) {
      taken = std::max(taken, x1);
      continue;
    }
    const double width = fm.horizontalAdvance(share);
    // After the bar, the share needs a gap on each side before the next bar, or before the right
    // bound for the last one.
    if (x1 + gap + width + gap <= next) {  // after the bar
      painter.drawText(QPointF(x1 + gap, baseline), share);
      taken = x1 + gap + width;
    } else if (x0 - gap - width - gap >= taken) {  // before it
      painter.drawText(QPointF(x0 - gap - width, baseline), share);
      // The bar ends further right than the share written before it, so taken moves to the bar's
      // end.
      taken = x1;
    } else {
      // With no room on either side the share is left out, but the bar still counts as taken.
      taken = std::max(taken, x1);
    }
  }
}

// Each word is measured once: measuring every growing line would cost as
// much as the rest of a figure.
QStringList WrappedLines(const QString& text, const QFont& font, double width) {
  const QFontMetricsF fm(font);
  const double blank = fm.horizontalAdvance(u' ');
  QStringList lines;
  std::vector<double> widths;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
    const double word_width = fm.horizontalAdvance(word);
    // Once two lines exist, every later word joins the second line whatever its width; that line
    // is shortened below.
    if (!lines.isEmpty() && (widths.back() + blank + word_width <= width || lines.size() == 2)) {
      lines.back() += u' ' + word;
      widths.back() += blank + word_width;
    } else {
      lines.append(word);
      widths.push_back(word_width);
    }
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Only lines wider than width are elided, including a first line made of one word that is too
    // long.
    if (widths[static_cast<size_t>(i)] > width) {
      lines[i] = fm.elidedText(lines[i], Qt::ElideRight, width);
    }
  }
  return lines;
}

void BeginFigure(QPainter& painter, QSizeF size, const FigureColours& colours) {
  // This save pairs with a restore the figure makes when it is done.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  FillBackground(painter, size, colours.background);
}

CentralIndices CentralShare(std::span<const double> probability, double share) {
  // For a share of 0.997, each tail is 0.0015.
  const double tail = (1 - share) / 2;
  // Starts as the whole span, so a running sum that never reaches a bound leaves that end at the
  // first or last index. An empty span would make size() - 1 wrap around.
  CentralIndices central{0, probability.size() - 1};
  double cumulative = 0;
  bool first_found = false;
  for (size_t i = 0; i < probability.size(); ++i) {
    cumulative += probability[i];
    if (!first_found && cumulative >= tail) {
      central.first = i;
      first_found = true;
    }
    // Both tests run for the same index, so one dominant year can be both ends. For [0.001, 0.998,
    // 0.001] at 0.997, index 1 reaches 0.999, which passes both 0.0015 and 0.9985, so first and
    // last are both 1.
    if (cumulative >= 1 - tail) {
      central.last = i;
      break;
    }
  }
  return central;
}

FigureFoot PlaceFoot(const FigureMetrics& metrics, QSizeF size, const QString& credit) {
  const QFontMetricsF small_fm(metrics.small);
  FigureFoot foot;
  // Wrapped to the width inside the pad on each side.
  foot.credit_lines = WrappedLines(credit, metrics.small, size.width() - 2 * metrics.pad);
  const double credit_height =
      static_cast<double>(foot.credit_lines.size()) * small_fm.lineSpacing();
  // The credit block ends one pad above the bottom; the first baseline sits one ascent below the
  // block's top.
  foot.credit_baseline = size.height() - metrics.pad - credit_height + small_fm.ascent();
  // With an empty credit, its height is zero and the extra 0.4-pad gap is dropped as well, so the
  // calendar axis sits directly on the bottom pad.
  foot.plot_bottom = size.height() - metrics.pad - credit_height -
                     (credit_height > 0 ? metrics.pad * 0.4 : 0) - CalendarAxisHeight(metrics);
  return foot;
}

void DrawCredit(QPainter& painter, const FigureMetrics& metrics, const FigureColours& colours,
                const QStringList& lines, double baseline, double spacing) {
  painter.setFont(metrics.small);
  painter.setPen(colours.faint_ink);
  // The spacing comes from the caller, so the lines fall where its layout placed them.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    painter.drawText(QPointF(metrics.pad, baseline + static_cast<double>(i) * spacing), lines[i]);
  }
}

void DrawCentredText(QPainter& painter, const QFont& font, const QString& text, double centre_x,
                     double baseline, double max_width) {
  // Measuring against the painter's device keeps the widths consistent with how the text is drawn.
  const QFontMetricsF fm(font, painter.device());
  // The text is elided before centring, so the centre is computed from the shortened text's width.
  const QString shown = fm.elidedText(text, Qt::ElideRight, max_width);
  painter.setFont(font);
  painter.drawText(QPointF(centre_x - fm.horizontalAdvance(shown) / 2, baseline), shown);
}

}  // namespace kal
