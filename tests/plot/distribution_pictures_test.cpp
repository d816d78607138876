/*
 * Tests that calibrating with a DistributionPictures draws the plot and ruler images exactly as
 * pictures built independently here: ExpectedRuler from the labels, and ExpectedPlot from the
 * per-column weights that ColumnWeights reads from the state. Calibrate with a pictures pointer
 * draws as a side effect and leaves the result text unchanged. The ruler is redrawn only when the
 * state's RulerCentre moves, while the plot is redrawn on every calculation. Each incremental plot
 * must equal a fresh one, with its reported changed rectangles covering every changed pixel. The
 * helpers RulerLabel, BarTop, DrawWeightBars and ShownTogether are checked on their own.
 */
#include "plot/distribution_pictures.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/straight_line.h"
#include "data/curves.h"

namespace kal {
namespace {

constexpr QRgb kFace = 0xFFD4D0C8;  // a button face unlike any palette's here
constexpr QRgb kText = 0xFF000080;
// Neither colour is black or white, so frame, bars, empty face and label text stay distinguishable
// pixel by pixel.
constexpr DesktopColours kColours{kFace, kText};

// The loaded curve is static, so the returned table reference stays valid for the whole test
// program.
const CurveTable& EmbeddedCurve() {
  static const LoadedCurve curve = DefaultCurve();
  return curve.table();
}

// The state's Sigma is the error plus 5, e.g. error 50 gives 55; the stepping test keeps Sigma in
// step the same way.
CalibrationState StateFor(const CurveTable& curve, int32_t age, int32_t error) {
  return CalibrationStateFor(curve, age, error + 5);
}

// The state of a calculation that found the window first..last.
CalibrationState WindowState(int32_t first, int32_t last) {
  // Starts from a real calculation's state and only overwrites the window, so DrawRuler is driven
  // by first..last alone.
  CalibrationState state = StateFor(EmbeddedCurve(), 2500, 50);
  state.RangeFirst = first;
  state.RangeLast = last;
  return state;
}

// The ruler drawn independently of the canvas: frame, ticks, and each label
// rendered alone in a white cell of its measured width, placed at
// (column - width / 2, 10), later labels over earlier ones.
QImage ExpectedRuler(const std::array<const char*, 7>& labels) {
  QImage image(kPictureWidth, kRulerHeight, QImage::Format_RGB32);
  image.fill(kWhite);
  // Frame of the ruler: rows 0 and 48 and columns 0 and 776 are black.
  for (int x = 0; x < kPictureWidth; ++x)
    image.setPixel(x, 0, kBlack), image.setPixel(x, 48, kBlack);
  for (int y = 0; y < kRulerHeight; ++y)
    image.setPixel(0, y, kBlack), image.setPixel(776, y, kBlack);
  // Minor ticks every 10 pixels from column 8 to 768, 77 in all, each 5 rows tall.
  for (int c = 8; c <= 768; c += 10) {
    for (int y = 0; y < 5; ++y) image.setPixel(c, y, kBlack);
  }
  QFont font("Arial");
  font.setPixelSize(24);
  // Without antialiasing every text pixel is exactly kText or the background, so exact image
  // equality is possible.
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(kText));
  for (int j = 0; j < 7; ++j) {
    // Major ticks at 88, 188, ..., 688, 10 rows tall, one every 100 pixels; j = 3 lands on column
    // 388, the centre.
    const int column = 88 + 100 * j;
    painter.fillRect(column, 0, 1, 10, QColor::fromRgb(kBlack));
    const QString label = labels[j];
    const int width = metrics.horizontalAdvance(label);
    const int left = column - width / 2;
    // The white cell erases the ticks under the label and any earlier label it overlaps.
    painter.fillRect(left, 10, width, metrics.height(), QColor::fromRgb(kWhite));
    painter.drawText(left, 10 + metrics.ascent(), label);
  }
  return image;
}

// The plot drawn independently: frame around the face colour, and in each
// column black from row (1 - weight) * 249 rounded, halves to even, exclusive.
QImage ExpectedPlot(const std::vector<double>& weights) {
  QImage image(kPictureWidth, kPlotHeight, QImage::Format_RGB32);
  for (int x = 0; x < kPictureWidth; ++x) {
    // nearbyint rounds halves to even under the default rounding mode: weight 0.9 gives 24.9, so
    // 25, and black starts at row 26; weight 0.5 gives 124.5, so 124, and black starts at 125.
    const double top = std::nearbyint((1.0L - weights[x]) * kPlotHeight);
    for (int y = 0; y < kPlotHeight; ++y) {
      const bool frame = x == 0 || x == kPictureWidth - 1 || y == 0 || y == kPlotHeight - 1;
      // The frame wins over both bar and face.
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = frame || y > top ? kBlack : kFace;
    }
  }
  return image;
}

std::vector<double> ColumnWeights(const CalibrationState& state) {
  std::vector<double> weights;
  for (int x = 0; x < kPictureWidth; ++x)
    weights.push_back(WeightOf(state, x - 388 + *state.RulerCentre));
  return weights;
}

// First differing pixel, for a readable failure.
std::string Difference(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) return "sizes differ";
  // Whole-image equality is the fast path; the loop below only locates the first differing pixel.
  if (actual.convertToFormat(QImage::Format_RGB32) == expected) return "";
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.pixel(x, y) != expected.pixel(x, y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
      }
    }
  }
  return "";
}

// The bounding rectangle of the pixels that differ.
QRect ChangedPixels(const QImage& before, const QImage& after) {
  // A null QRect united with a pixel becomes that pixel, so the result stays null when nothing
  // changed; both images must share size and 32-bit format.
  QRect changed;
  for (int y = 0; y < after.height(); ++y) {
    const auto* old_row = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* new_row = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < after.width(); ++x) {
      if (old_row[x] != new_row[x]) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

// Pixels that differ between the two pictures outside `covered`.
int UncoveredChanges(const QImage& before, const QImage& after, const QRegion& covered) {
  // Counts the missed pixels rather than stopping at the first, so a failure shows how much was
  // left uncovered.
  int uncovered = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y) && !covered.contains(QPoint(x, y))) ++uncovered;
    }
  }
  return uncovered;
}

TEST(DistributionPictures, NothingBeforeTheFirstCalculation) {
  // Construction draws nothing; both images stay null until a calculation.
  const DistributionPictures pictures(kColours);
  EXPECT_FALSE(pictures.HasPlot());
  EXPECT_FALSE(pictures.HasRuler());
  EXPECT_TRUE(pictures.Plot().isNull());
  EXPECT_TRUE(pictures.Ruler().isNull());
}

TEST(DistributionPictures, FirstCalculationAfterStartUp) {
  CalibrationState state = StateFor(EmbeddedCurve(), 2501, 50);
  DistributionPictures pictures(kColours);
  const CalibrationResult result = Calibrate(state, &pictures);
  // Drawing must not alter the calculation: the text equals that of a Calibrate without pictures.
  EXPECT_EQ(result.text, Calibrate(state).text);  // drawing changes no result
  ASSERT_EQ(state.RulerCentre, -600);
  ASSERT_TRUE(pictures.HasPlot() && pictures.HasRuler());
  // Both pictures are 777 columns wide, 388 either side of the centre column plus the centre
  // itself.
  EXPECT_EQ(pictures.Plot().size(), QSize(777, 249));
  EXPECT_EQ(pictures.Ruler().size(), QSize(777, 49));
  EXPECT_EQ(Difference(pictures.Ruler(), ExpectedRuler({"  900BC", "  800BC", "  700BC", "  600BC",
                                                        "  500BC", "  400BC", "  300BC"})),
            "");
  EXPECT_EQ(Difference(pictures.Plot(), ExpectedPlot(ColumnWeights(state))), "");
  // The tallest bars, weight 0.9, reach row 26.
  int highest = kPlotHeight;
  // Scans only inside the frame, since the frame's own rows and columns are black.
  for (int x = 1; x < 776; ++x) {
    for (int y = 1; y < 248; ++y) {
      if (pictures.Plot().pixel(x, y) == kBlack) highest = std::min(highest, y);
    }
  }
  EXPECT_EQ(highest, 26);
  EXPECT_EQ(pictures.PlotDrawings(), 1u);
  EXPECT_EQ(pictures.RulerDrawings(), 1u);
}

TEST(DistributionPictures, RulerLabelsAndTicks) {
  const struct {
    int32_t first, last, centre;
    std::array<const char*, 7> labels;
  } cases[] = {
      // the first window of the original curve: -86.5 goes to -86, -0.86 to -1
      {-340,
       167,
       -100,
       {"  400BC", "  300BC", "  200BC", "  100BC", "AD/BC", "  100AD", "  200AD"}},
      {-50, 50, 0, {"  300BC", "  200BC", "  100BC", "AD/BC", "  100AD", "  200AD", "  300AD"}},
      {900,
       1100,
       1000,
       {"  700AD", "  800AD", "  900AD", " 1000AD", " 1100AD", " 1200AD", " 1300AD"}},
      {-9950,
       -9850,
       -9900,
       {"10200BC", "10100BC", "10000BC", " 9900BC", " 9800BC", " 9700BC", " 9600BC"}},
      {-12400,
       -12200,
       -12300,
       {"12600BC", "12500BC", "12400BC", "12300BC", "12200BC", "12100BC", "12000BC"}},
      {1943,
       1944,
       1900,
       {" 1600AD", " 1700AD", " 1800AD", " 1900AD", " 2000AD", " 2100AD", " 2200AD"}},
  };
  for (const auto& c : cases) {
    // Fresh pictures per case; DrawRuler alone sets RulerCentre and leaves the plot undrawn.
    CalibrationState state = WindowState(c.first, c.last);
    DistributionPictures pictures(kColours);
    pictures.DrawRuler(state);
    EXPECT_EQ(state.RulerCentre, c.centre);
    EXPECT_EQ(Difference(pictures.Ruler(), ExpectedRuler(c.labels)), "") << c.centre;
    EXPECT_FALSE(pictures.HasPlot());
  }
}

TEST(RulerLabel, FiveCharactersThenTheEra) {
  const struct {
    int64_t year;
    const char* text;
  } cases[] = {
      {-400, "  400BC"},   {0, "AD/BC"},          {100, "  100AD"}, {1000, " 1000AD"},
      {-12300, "12300BC"}, {-123400, "123400BC"}, {5, "    5AD"},   {-1, "    1BC"},
  };
  // Year 0 reads AD/BC; otherwise the magnitude is right-aligned in five characters and longer
  // numbers such as 123400 are kept whole.
  for (const auto& c : cases) EXPECT_EQ(RulerLabel(c.year), c.text) << c.year;
}

// BarTop(weight, height) is the row that ExpectedPlot computes as nearbyint((1 - weight) *
// height).
TEST(BarTop, NearestRowHalvesToEven) {
  EXPECT_EQ(BarTop(0.5, 249), 124);  // 124.5
  EXPECT_EQ(BarTop(0.9, 249), 25);   // 24.9
  EXPECT_EQ(BarTop(0.0, 249), 249);
  EXPECT_EQ(BarTop(1.0, 249), 0);
  EXPECT_EQ(BarTop(0.5, 5), 2);  // 2.5
  EXPECT_EQ(BarTop(0.5, 7), 4);  // 3.5
}

TEST(DrawWeightBars, BarsRiseFromTheBottomToTheirWeight) {
  const struct {
    double weight;
    int first_row;  // the bar's highest row; 249: no pixel above the frame
  } cases[] = {{0.5, 125}, {0.0, 249}, {0.9, 26}, {0.0121, 247}, {0.004, 249}, {0.3, 175}};
  // Padding columns at both ends, so every tested weight sits in an interior column.
  std::vector<double> weights{0.7};  // column 0 lies on the frame
  for (const auto& c : cases) weights.push_back(c.weight);
  weights.push_back(0.7);
  PixelCanvas canvas(static_cast<int>(weights.size()), kPlotHeight, kText);
  DrawWeightBars(canvas, kPlotHeight, kFace, weights);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int x = static_cast<int>(i) + 1;
    for (int y = 1; y < kPlotHeight - 1; ++y) {
      ASSERT_EQ(canvas.Image().pixel(x, y), y >= cases[i].first_row ? kBlack : kFace)
          << "weight " << cases[i].weight << " row " << y;
    }
    EXPECT_EQ(canvas.Image().pixel(x, 0), kBlack);
    EXPECT_EQ(canvas.Image().pixel(x, kPlotHeight - 1), kBlack);
  }
}

TEST(DistributionPictures, SameCentreLeavesTheRulerAlone) {
  CalibrationState state = StateFor(EmbeddedCurve(), 2501, 50);
  DistributionPictures pictures(kColours);
  Calibrate(state, &pictures);
  const QImage ruler = pictures.Ruler().copy();
  const QImage plot = pictures.Plot().copy();

  // Age 2510 keeps centre -600, so only the plot is drawn again.
  state.SampleAge = 2510;
  Calibrate(state, &pictures);
  ASSERT_EQ(state.RulerCentre, -600);
  EXPECT_EQ(pictures.RulerDrawings(), 1u);
  EXPECT_EQ(pictures.PlotDrawings(), 2u);
  EXPECT_EQ(Difference(pictures.Ruler(), ruler), "");
  EXPECT_NE(Difference(pictures.Plot(), plot), "");
  EXPECT_EQ(Difference(pictures.Plot(), ExpectedPlot(ColumnWeights(state))), "");

  // A new error rebuilds the table but keeps the ruler's centre.
  state.Sigma = 25;
  // Clearing GaussReady makes Calibrate rebuild the table for the new Sigma.
  state.GaussReady = false;
  Calibrate(state, &pictures);
  ASSERT_EQ(state.RulerCentre, -600);
  EXPECT_EQ(pictures.RulerDrawings(), 1u);

  state.SampleAge = 4000;  // a new centre: the ruler is drawn again
  Calibrate(state, &pictures);
  EXPECT_NE(state.RulerCentre, -600);
  EXPECT_EQ(pictures.RulerDrawings(), 2u);
  EXPECT_NE(Difference(pictures.Ruler(), ruler), "");
}

TEST(DistributionPictures, YoungestAgesAskForYearsBeyondTheCurve) {
  // Age 10: the window 1943..1944 centres on 1900, and the plot's columns
  // reach the year 2288, long after the curve's last year.
  for (const CurveTable* curve : {&EmbeddedCurve()}) {
    CalibrationState state = StateFor(*curve, 10, 10);
    DistributionPictures pictures(kColours);
    Calibrate(state, &pictures);
    ASSERT_EQ(state.RulerCentre, 1900);
    EXPECT_EQ(Difference(pictures.Plot(), ExpectedPlot(ColumnWeights(state))), "");
    // Column of the curve's last year; every interior column to its right must stay the bare face
    // colour.
    const int last_column = 388 + curve->LastYear() - 1900;
    for (int x = last_column + 1; x < 776; ++x) {
      for (int y = 1; y < 248; ++y) ASSERT_EQ(pictures.Plot().pixel(x, y), kFace) << x << "," << y;
    }
  }
  // On a straight line the young end is heavily weighted right up to it.
  const CurveTable line = testing::StraightLineCurve();
  CalibrationState state = StateFor(line, 10, 10);
  DistributionPictures pictures(kColours);
  Calibrate(state, &pictures);
  const int last_column = 388 + line.LastYear() - *state.RulerCentre;
  // Row 247 is the lowest inside the frame, so black there means the last year's bar is nonzero
  // and the next column has none.
  EXPECT_EQ(pictures.Plot().pixel(last_column, 247), kBlack);
  EXPECT_EQ(pictures.Plot().pixel(last_column + 1, 247), kFace);
}

// Each plot after the first is drawn over the last one; it must be exactly
// the plot drawn afresh, also where the centre jumps, bars vanish or grow.
TEST(DistributionPictures, EveryPlotEqualsOneDrawnAfresh) {
  struct Step {
    int32_t age, error;
  };
  std::vector<Step> steps;
  // Small age steps that mostly keep the centre, followed by large jumps in age and error that
  // move the centre or change every bar.
  for (int32_t age = 2501; age <= 2650; age += 3) steps.push_back({age, 50});
  for (const Step step : {Step{9990, 50}, Step{10001, 50}, Step{500, 50}, Step{45000, 10},
                          Step{10, 10}, Step{2501, 10}, Step{2501, 1000}, Step{600, 10}}) {
    steps.push_back(step);
  }
  CalibrationState state = StateFor(EmbeddedCurve(), 2500, 50);
  DistributionPictures pictures(kColours);
  for (const Step& step : steps) {
    state.SampleAge = step.age;
    // GaussReady is cleared only when Sigma actually changes, as a real change of error would.
    if (state.Sigma != step.error + 5) {
      state.Sigma = step.error + 5;
      state.GaussReady = false;
    }
    // Copied before Calibrate draws the next plot; null on the first step.
    const QImage before = pictures.Plot().copy();
    Calibrate(state, &pictures);
    ASSERT_EQ(Difference(pictures.Plot(), ExpectedPlot(ColumnWeights(state))), "")
        << step.age << "/" << step.error;
    // What changed is what the window is told to repaint.
    EXPECT_EQ(pictures.PlotChanged(),
              before.isNull() ? pictures.Plot().rect() : ChangedPixels(before, pictures.Plot()))
        << step.age << "/" << step.error;
    // The same as a few rectangles that leave no changed pixel out.
    const std::span<const QRect> parts = pictures.PlotChangedParts();
    EXPECT_LE(parts.size(), kMaxPlotParts);
    QRegion covered;
    for (const QRect& part : parts) covered += part;
    // The parts together must span exactly PlotChanged, neither more nor less.
    EXPECT_EQ(covered.boundingRect(), pictures.PlotChanged()) << step.age << "/" << step.error;
    if (!before.isNull()) {
      EXPECT_EQ(UncoveredChanges(before, pictures.Plot(), covered), 0)
          << step.age << "/" << step.error;
    }
  }
}

TEST(ShownTogether, PlotOverTheRulerWithoutItsTopRow) {
  CalibrationState state = StateFor(EmbeddedCurve(), 2501, 50);
  DistributionPictures pictures(kColours);
  Calibrate(state, &pictures);
  const QImage both = ShownTogether(pictures.Plot(), pictures.Ruler());
  // 297 rows are the plot's 249 followed by the ruler's 48, with the ruler's black top row 0
  // dropped.
  ASSERT_EQ(both.size(), QSize(777, 297));
  EXPECT_EQ(both.copy(0, 0, 777, 249), pictures.Plot().copy());
  // Ruler rows 1 to 48 follow directly below the plot's bottom frame row.
  EXPECT_EQ(both.copy(0, 249, 777, 48), pictures.Ruler().copy(0, 1, 777, 48));
}

}  // namespace
}  // namespace kal
