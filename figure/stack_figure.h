// The figure of a date list as reports show one: a row per date, top to
// bottom, its id on the left, its calibrated distribution filled (each row
// scaled to its own highest year, so narrow and wide dates both read) with
// its 95.4% highest-density intervals as bars under it, all on one calendar
// axis. A row without a result says so in place of the distribution. Made for
// 1 to kMaxStackRows dates: beyond them a summed distribution says more.
#ifndef KAL_FIGURE_STACK_FIGURE_H_
#define KAL_FIGURE_STACK_FIGURE_H_

#include <QPolygonF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "core/calendar_years.h"
#include "core/standard_calibration.h"
#include "figure/figure_parts.h"

class QPainter;

namespace kal {

inline constexpr size_t kMaxStackRows = 200;

struct StackRow {
  QString label;  // the id, or the row's number
  bool found = false;
  int32_t first_year = 0;
  std::span<const double> probability;  // per year from first_year
  std::span<const HpdInterval> hpd95;
  int32_t median = 0;
  QString problem;  // why a row has no result
};

struct StackFigureData {
  std::vector<StackRow> rows;  // top to bottom
  int32_t first_year = 0;      // the calendar axis
  int32_t last_year = 0;
  YearStyle years = YearStyle::kBcAd;
  QString title;
  QString credit;
};

// The calendar axis that shows every row: the years holding each
// distribution's central 99.7%, with a margin of a twentieth of their span
// each side, widened to a tidy step of `style`. Rows without a result are
// left out; none with one gives the years around 0.
void FitStackView(StackFigureData& data);

// Rows ordered by median, oldest first, the rows without a result last, each
// group in its own order (a stable sort).
void SortByMedian(std::vector<StackRow>& rows);

// The figure's default size for `rows` rows: 1000 pixels wide, each row 40
// pixels high for a few dates down to 18 for many.
QSize StackFigureSize(size_t rows);

struct StackFigureLayout {
  FigureMetrics metrics;
  QRectF plot;  // the rows' area, right of the labels
  YearScale years;
  double row_height = 0;
  QFont label_font;
  double label_right = 0;  // the labels end here
  double title_baseline = 0;
  QStringList credit_lines;
  double credit_baseline = 0;
  // The top of row i.
  double RowTop(size_t i) const { return plot.top() + static_cast<double>(i) * row_height; }
};
StackFigureLayout LayoutStackFigure(QSizeF size, const StackFigureData& data);

class StackFigure {
 public:
  void Paint(QPainter& painter, QSizeF size, const StackFigureData& data);

 private:
  FigureColours colours_;
  QPolygonF outline_;
  QPolygonF scratch_;
};

}  // namespace kal

#endif  // KAL_FIGURE_STACK_FIGURE_H_
