// The figures of many dates: the stack of a short list (rows, their order,
// each date where its median says) and the summed distribution with its
// test's band and departures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/standard_calibration.h"
#include "core/straight_line.h"
#include "figure/stack_figure.h"
#include "figure/sum_figure.h"

namespace kal {
namespace {

const AnnualCurve& StraightLine() { return testing::StraightLineAnnual(); }

template <class Figure, class Data>
QImage Painted(const Data& data, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  Figure figure;
  QPainter painter(&image);
  figure.Paint(painter, QSizeF(size), data);
  painter.end();
  return image;
}

bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }
bool IsGrey(QRgb c) {
  return !IsWhite(c) && std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12;
}

struct Stack {
  std::vector<StandardResult> results;
  StackFigureData data;
};

// Dates of the given ages on the straight line, labelled D1, D2, ...; an
// age of 0 stands for a row without a result.
Stack StackOf(const std::vector<double>& ages) {
  Stack stack;
  stack.results.resize(ages.size());
  for (size_t i = 0; i < ages.size(); ++i) {
    StackRow row;
    row.label = QStringLiteral("D%1").arg(i + 1);
    if (ages[i] > 0) {
      CalibrateStandard(StraightLine(), {ages[i], 40}, stack.results[i]);
      const StandardResult& r = stack.results[i];
      row.found = true;
      row.first_year = r.first_year;
      row.probability = r.probability;
      row.hpd95 = r.hpd95;
      row.median = r.median;
    } else {
      row.problem = QStringLiteral("the age is not an integer");
    }
    stack.data.rows.push_back(row);
  }
  return stack;
}

// Per row, the middle of the highest drawn pixels from x = `from` on: the
// peak of the row's distribution; -1 where the row draws nothing there.
std::vector<double> PeakColumns(const QImage& image, const StackFigureLayout& layout, size_t rows,
                                int from = 0) {
  std::vector<double> peaks;
  for (size_t i = 0; i < rows; ++i) {
    const int top = static_cast<int>(layout.RowTop(i)) + 1;
    const int bottom = static_cast<int>(layout.RowTop(i) + layout.row_height) - 1;
    double peak = -1;
    for (int y = top; y < bottom && peak < 0; ++y) {
      int first = -1, last = -1;
      for (int x = std::max(from, static_cast<int>(layout.plot.left()) + 2);
           x < static_cast<int>(layout.plot.right()) - 2; ++x) {
        if (IsGrey(image.pixel(x, y)) && qRed(image.pixel(x, y)) < 200) {
          if (first < 0) first = x;
          last = x;
        }
      }
      if (first >= 0) peak = (first + last) / 2.0;
    }
    peaks.push_back(peak);
  }
  return peaks;
}

TEST(StackFigure, OneRowPerDateWhereItsMedianIs) {
  Stack stack = StackOf({3000, 2000, 0, 4500, 2500});
  FitStackView(stack.data);
  const QSize size = StackFigureSize(stack.data.rows.size());
  const StackFigureLayout layout = LayoutStackFigure(QSizeF(size), stack.data);
  EXPECT_NEAR(layout.row_height * 5, layout.plot.height(), 1e-9);
  const QImage image = Painted<StackFigure>(stack.data, size);
  const std::vector<double> peaks = PeakColumns(image, layout, 5);
  // Rows in input order; the row without a result draws nothing.
  for (size_t i : {0u, 1u, 3u, 4u}) {
    const double expected = layout.years.X(stack.data.rows[i].median);
    EXPECT_NEAR(peaks[i], expected, 3) << i;
  }
  // (its message stands at the left: nothing is drawn right of the middle)
  EXPECT_LT(PeakColumns(image, layout, 5, static_cast<int>(layout.plot.center().x()))[2], 0);

  // By median: the oldest at the top, the row without a result last.
  SortByMedian(stack.data.rows);
  const std::vector<QString> order = {QStringLiteral("D4"), QStringLiteral("D1"),
                                      QStringLiteral("D5"), QStringLiteral("D2"),
                                      QStringLiteral("D3")};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(stack.data.rows[i].label, order[i]);
  const QImage sorted = Painted<StackFigure>(stack.data, size);
  const std::vector<double> sorted_peaks = PeakColumns(sorted, layout, 5);
  for (size_t i = 0; i + 2 < sorted_peaks.size(); ++i)
    EXPECT_LT(sorted_peaks[i], sorted_peaks[i + 1]);
}

TEST(StackFigure, TwoHundredRowsStayReadable) {
  std::vector<double> ages;
  for (int i = 0; i < static_cast<int>(kMaxStackRows); ++i) ages.push_back(1000 + 37 * i);
  Stack stack = StackOf(ages);
  FitStackView(stack.data);
  const QSize size = StackFigureSize(ages.size());
  const StackFigureLayout layout = LayoutStackFigure(QSizeF(size), stack.data);
  EXPECT_GE(layout.row_height, 17.5);
  EXPECT_GE(layout.label_font.pixelSize(), 10);
  const QImage image = Painted<StackFigure>(stack.data, size);
  const std::vector<double> peaks = PeakColumns(image, layout, ages.size());
  for (size_t i = 0; i < peaks.size(); i += 37) {
    EXPECT_NEAR(peaks[i], layout.years.X(stack.data.rows[i].median), 3) << i;
  }
}

// A sum with a band: the band grey, a run above it tinted red over the
// plot's height and a run below tinted blue.
TEST(SumFigure, BandAndDeparturesAreDrawn) {
  const int32_t first = -3000;
  std::vector<double> values(2000, 0.5), model(2000, 0.5), low(2000, 0.3), high(2000, 0.7);
  for (int i = 400; i < 600; ++i) values[static_cast<size_t>(i)] = 0.9;
  for (int i = 1200; i < 1400; ++i) values[static_cast<size_t>(i)] = 0.1;
  const std::vector<YearRun> above = {{first + 400, first + 599}};
  const std::vector<YearRun> below = {{first + 1200, first + 1399}};
  SumFigureTest test;
  test.first_year = first;
  test.model = model;
  test.low = low;
  test.high = high;
  test.above = above;
  test.below = below;
  test.verdict = QStringLiteral("Uniform model, 100 simulations: global p = 0.0099");
  SumFigureData data;
  data.first_year = first;
  data.values = values;
  data.test = &test;
  data.title = QStringLiteral("Summed probability of 100 dates");
  data.value_title = QStringLiteral("Summed probability");
  const QSize size(1000, 600);
  const SumFigureLayout layout = LayoutSumFigure(QSizeF(size), data);
  const QImage image = Painted<SumFigure>(data, size);
  const auto pixel = [&](int32_t year, double value) {
    return image.pixel(static_cast<int>(layout.years.X(year)), static_cast<int>(layout.Y(value)));
  };
  // Inside the band, away from the sum's line: grey.
  EXPECT_TRUE(IsGrey(pixel(first + 900, 0.4))) << std::hex << pixel(first + 900, 0.4);
  // Above the band where the sum departs upward: red over white.
  const QRgb red = pixel(first + 500, 0.8);
  EXPECT_GT(qRed(red), qBlue(red) + 20) << std::hex << red;
  const QRgb blue = pixel(first + 1300, 0.8);
  EXPECT_GT(qBlue(blue), qRed(blue) + 20) << std::hex << blue;
  // Where nothing departs, above the band: white.
  EXPECT_TRUE(IsWhite(pixel(first + 900, 0.85)));
}

}  // namespace
}  // namespace kal
