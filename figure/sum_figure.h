// The figure of a summed distribution: the sum filled under its outline over
// a calendar axis, a value axis beside it, the title (how many dates, on
// which curves) and the curves' references. With a significance test, the
// band 95% of the simulations stay in is drawn grey behind the sum, the
// fitted null model as a dashed line, and the years where the sum leaves the
// band marked: red where it lies above, blue where below, with a line saying
// the model and the global p-value.
//
// Like the date figure it only draws: every number comes already calculated
// in SumFigureData, onto any QPainter at any size.
#ifndef KAL_FIGURE_SUM_FIGURE_H_
#define KAL_FIGURE_SUM_FIGURE_H_

#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

#include "core/calendar_years.h"
#include "core/spd_significance.h"
#include "figure/figure_parts.h"

class QPainter;

namespace kal {

struct SumFigureTest {
  int32_t first_year = 0;  // of the years tested
  std::span<const double> model;
  std::span<const double> low;
  std::span<const double> high;
  std::span<const YearRun> above;
  std::span<const YearRun> below;
  QString verdict;  // "exponential model (growth 0.03% a year), 1000 simulations: p = 0.001"
};

struct SumFigureData {
  int32_t first_year = 0;
  std::span<const double> values;  // one per year from first_year
  const SumFigureTest* test = nullptr;
  YearStyle years = YearStyle::kBcAd;
  QString title;
  QString value_title;  // the value axis's: "Summed probability"
  QString credit;
};

// Where the parts go at a size; the figure is painted from exactly this.
struct SumFigureLayout {
  FigureMetrics metrics;
  QRectF plot;
  YearScale years;
  double top_value = 1;  // the value at the plot's top
  double title_baseline = 0;
  double verdict_baseline = 0;  // 0 without a test
  QRectF legend;                // the test's legend, empty without a test
  QStringList credit_lines;
  double credit_baseline = 0;
  double Y(double value) const { return plot.bottom() - value / top_value * plot.height(); }
};
SumFigureLayout LayoutSumFigure(QSizeF size, const SumFigureData& data);

class SumFigure {
 public:
  // Paints the whole figure (background included) into (0, 0, size).
  void Paint(QPainter& painter, QSizeF size, const SumFigureData& data);

 private:
  void PaintTest(QPainter& painter, const SumFigureLayout& layout, const SumFigureData& data);
  void PaintLegend(QPainter& painter, const SumFigureLayout& layout, const SumFigureData& data);

  FigureColours colours_;
  QPolygonF upper_;
  QPolygonF lower_;
  QPolygonF outline_;
  QPolygonF scratch_;
};

// "Calibration curve IntCal20: REFERENCE" lines as CurveCredit writes them,
// for each curve of a list, joined with "; ".
QString CurveCredits(std::span<const QString> names, std::span<const QString> references);

}  // namespace kal

#endif  // KAL_FIGURE_SUM_FIGURE_H_
