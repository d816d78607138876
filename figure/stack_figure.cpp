#include "figure/stack_figure.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kal {

namespace {

constexpr double kShownShare = 0.997;

double LineHeight(const QFontMetricsF& fm) { return fm.ascent() + fm.descent(); }

}  // namespace

void FitStackView(StackFigureData& data) {
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const StackRow& row : data.rows) {
    if (!row.found || row.probability.empty()) continue;
    const CentralIndices shown = CentralShare(row.probability, kShownShare);
    first = std::min(first, row.first_year + static_cast<int64_t>(shown.first));
    last = std::max(last, row.first_year + static_cast<int64_t>(shown.last));
  }
  if (first > last) {
    first = -50;
    last = 50;
  }
  const auto margin = std::max<int64_t>(5, (last - first + 1) / 20);
  YearSpan span{static_cast<int32_t>(first - margin), static_cast<int32_t>(last + margin)};
  // Out to a fine round year, not to a labelled tick: a stack spanning
  // millennia would otherwise run thousands of years past its dates (even
  // into the future).
  const auto step = static_cast<int32_t>(NiceStep(span.last - span.first + 1, 40));
  span = RoundedOutward(span, data.years, step);
  data.first_year = span.first;
  data.last_year = span.last;
}

void SortByMedian(std::vector<StackRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const StackRow& a, const StackRow& b) {
    if (a.found != b.found) return a.found;
    return a.found && a.median < b.median;
  });
}

QSize StackFigureSize(size_t rows) {
  const double row = std::clamp(600.0 / static_cast<double>(std::max<size_t>(rows, 1)), 18.0, 40.0);
  const int height = static_cast<int>(std::lround(150 + row * static_cast<double>(rows)));
  return QSize(1000, std::max(260, height));
}

StackFigureLayout LayoutStackFigure(QSizeF size, const StackFigureData& data) {
  StackFigureLayout layout;
  // Text sizes follow the width alone: a tall stack keeps the text of a
  // figure of its width.
  layout.metrics = MetricsFor(QSizeF(size.width(), size.width() * 0.6));
  const FigureMetrics& m = layout.metrics;
  const double width = size.width();
  const QFontMetricsF title_fm(m.title);
  layout.title_baseline = m.pad + title_fm.ascent();
  const double top = m.pad + LineHeight(title_fm) + m.pad;
  FigureFoot foot = PlaceFoot(m, size, data.credit);
  layout.credit_lines = std::move(foot.credit_lines);
  layout.credit_baseline = foot.credit_baseline;
  const double bottom = foot.plot_bottom;
  const size_t rows = std::max<size_t>(data.rows.size(), 1);
  layout.row_height = std::max(1.0, (bottom - top) / static_cast<double>(rows));
  // Labels at the text size, smaller where rows are too low for it.
  layout.label_font = m.text;
  const double label_pixels = std::clamp(layout.row_height * 0.62, 7.0, m.unit);
  layout.label_font.setPixelSize(std::max(1, static_cast<int>(std::lround(label_pixels))));
  const QFontMetricsF label_fm(layout.label_font);
  double widest = 0;
  for (const StackRow& row : data.rows) {
    widest = std::max(widest, label_fm.horizontalAdvance(row.label));
  }
  // A little room over the widest label: a vector device measures text a
  // hair wider than these metrics, and the label must not be elided there.
  widest = std::min(widest * 1.04 + 2, width * 0.25);
  layout.label_right = m.pad + widest;
  const double left = layout.label_right + m.pad;
  const double right = width - std::max(m.pad, m.unit * 2.6);
  layout.plot =
      QRectF(left, top, std::max(1.0, right - left), layout.row_height * static_cast<double>(rows));
  layout.years = YearScale(data.first_year, std::max(data.first_year, data.last_year),
                           layout.plot.left(), layout.plot.right());
  return layout;
}

void StackFigure::Paint(QPainter& painter, QSizeF size, const StackFigureData& data) {
  const StackFigureLayout layout = LayoutStackFigure(size, data);
  const FigureMetrics& m = layout.metrics;
  const QRectF& plot = layout.plot;
  const QFontMetricsF label_fm(layout.label_font, painter.device());

  BeginFigure(painter, size, colours_);

  const double row = layout.row_height;
  const double bar = std::clamp(row * 0.14, 1.5, m.unit * 0.5);
  for (size_t i = 0; i < data.rows.size(); ++i) {
    const StackRow& r = data.rows[i];
    const double top = layout.RowTop(i);
    // Every other row on a faint ground, so the eye keeps to a row.
    if (i % 2 == 1)
      painter.fillRect(QRectF(plot.left(), top, plot.width(), row), QColor(0, 0, 0, 10));
    const double middle_text = top + row / 2 + (label_fm.ascent() - label_fm.descent()) / 2;
    painter.setFont(layout.label_font);
    painter.setPen(colours_.ink);
    const QString label = label_fm.elidedText(r.label, Qt::ElideRight, layout.label_right - m.pad);
    painter.drawText(QPointF(layout.label_right - label_fm.horizontalAdvance(label), middle_text),
                     label);
    if (!r.found) {
      painter.setPen(colours_.faint_ink);
      painter.drawText(QPointF(plot.left() + m.pad, middle_text),
                       label_fm.elidedText(r.problem, Qt::ElideRight, plot.width() - 2 * m.pad));
      continue;
    }
    const double bar_y = top + row - bar * 1.2;
    const double baseline = bar_y - bar * 1.1;
    const double height = std::max(1.0, baseline - top - row * 0.08);
    double peak = 0;
    for (double p : r.probability) peak = std::max(peak, p);
    // The tails below a thousandth of the peak are no wider than a line:
    // the outline's baseline stops where the distribution shows.
    size_t from = 0, to = r.probability.size();
    while (from < to && r.probability[from] < peak * 1e-3) ++from;
    while (to > from && r.probability[to - 1] < peak * 1e-3) --to;
    painter.save();
    painter.setClipRect(QRectF(plot.left(), top, plot.width(), row));
    FillDistribution(painter, layout.years, baseline, height,
                     r.first_year + static_cast<int32_t>(from),
                     r.probability.subspan(from, to - from), peak, colours_.distribution,
                     colours_.distribution_line, m.line, plot, outline_, scratch_);
    DrawIntervalRow(painter, layout.years, bar_y, bar, r.hpd95, colours_.range68, nullptr,
                    colours_.ink, plot);
    painter.restore();
  }

  painter.setPen(QPen(colours_.ink, m.line, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);
  DrawCalendarAxis(painter, plot, layout.years, data.years, m, colours_);
  painter.setPen(colours_.ink);
  DrawCentredText(painter, m.title, data.title, size.width() / 2, layout.title_baseline,
                  size.width() - 2 * m.pad);
  const double spacing = QFontMetricsF(m.small).lineSpacing();
  DrawCredit(painter, m, colours_, layout.credit_lines, layout.credit_baseline, spacing);
  painter.restore();
}

}  // namespace kal
