#include "figure/date_figure.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <string>
#include <vector>

#include "core/straight_line.h"
#include "data/curves.h"
#include "figure/figure_file.h"
#include "figure/raster_fills.h"
#include "named_curves.h"

namespace kal {
namespace {

using kal::testing::StandardIntCal20;

const AnnualCurve& StraightLine() { return testing::StraightLineAnnual(); }

// A calculated date with everything its figure needs.
struct Date {
  StandardResult result;
  DateFigureData data;
};

void Calculate(Date& date, const AnnualCurve& curve, double age, double error,
               YearStyle style = YearStyle::kBcAd) {
  CalibrateStandard(curve, {age, error}, date.result);
  date.data = DateFigureDataFor(curve, {age, error}, date.result, style);
  date.data.title = DateFigureTitle(QStringLiteral("S-1"), age, error, QStringLiteral("Line"));
  date.data.credit = CurveCredit(QStringLiteral("Line"), QString());
}

QImage Painted(const DateFigureData& data, QSize size,
               QImage::Format format = QImage::Format_RGB32) {
  QImage image(size, format);
  DateFigure figure;
  QPainter painter(&image);
  figure.Paint(painter, QSizeF(size), data);
  painter.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

// The figure's file in `format` at `size`, as the figure command renders it.
Result<QByteArray> Rendered(const DateFigureData& data, FigureFormat format, QSize size) {
  DateFigure figure;
  return RenderFigure(
      format, size, [&](QPainter& painter, QSizeF area) { figure.Paint(painter, area, data); },
      data.title, data.credit);
}

// Colour classes of the figure's parts over the white background.
bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool IsBand(QRgb c) { return qBlue(c) > qRed(c) + 25 && qBlue(c) > 150; }
bool IsCurveLine(QRgb c) { return qBlue(c) > qRed(c) + 40 && qRed(c) < 150; }
bool IsMeasurement(QRgb c) { return qRed(c) > qGreen(c) + 40 && qRed(c) > qBlue(c) + 40; }
bool IsDistribution(QRgb c) {
  return std::abs(qRed(c) - qGreen(c)) < 8 && std::abs(qRed(c) - qBlue(c)) < 8 && qRed(c) < 215 &&
         qRed(c) > 120;
}
bool IsDark(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }

// On the straight line the figure's parts sit where the view puts them: the
// curve's mean and band, the measurement's Gaussian at its age, the
// distribution's peak a third of the plot high at its centre year, and the
// bars from the first year's start to the last's end.
TEST(DateFigure, PartsSitWhereTheViewPutsThem) {
  Date date;
  Calculate(date, StraightLine(), 2500, 40);
  date.data.view = FigureView{-800, -300, 2200, 2800};
  date.data.curve = CurveBandOver(StraightLine(), -800, -300);
  const QSize size(1000, 600);
  const QImage image = Painted(date.data, size);
  const QRectF plot = LayoutDateFigure(QSizeF(size), date.data).plot;
  const DateFigureLayout layout = LayoutDateFigure(QSizeF(size), date.data);

  const double per_year = plot.width() / 501, per_age = plot.height() / 600;
  auto x_of = [&](double year) { return plot.left() + (year + 800 + 0.5) * per_year; };
  auto y_of = [&](double age) { return plot.top() + (2800 - age) * per_age; };
  auto pixel = [&](double x, double y) {
    return image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  };

  // The curve: in the column of years -700 and -650 the mean line lies
  // within a pixel of its age, the band 30 years either side, white beyond.
  for (int year : {-700, -650}) {
    const double x = x_of(year), mean = y_of(1950 - year);
    int darkest_row = -1;
    for (int y = static_cast<int>(mean) - 20; y <= static_cast<int>(mean) + 20; ++y) {
      if (IsCurveLine(image.pixel(static_cast<int>(x), y)) &&
          (darkest_row < 0 || qRed(image.pixel(static_cast<int>(x), y)) <
                                  qRed(image.pixel(static_cast<int>(x), darkest_row)))) {
        darkest_row = y;
      }
    }
    EXPECT_NEAR(darkest_row, mean, 1.5) << year;
    EXPECT_TRUE(IsBand(pixel(x, mean - 15 * per_age))) << year;
    EXPECT_TRUE(IsBand(pixel(x, mean + 15 * per_age))) << year;
    EXPECT_TRUE(IsWhite(pixel(x, mean - 36 * per_age))) << year;
    EXPECT_TRUE(IsWhite(pixel(x, mean + 36 * per_age))) << year;
  }

  // The measurement: at its age from the left edge to its width, no further.
  const double age_row = y_of(2500);
  EXPECT_TRUE(IsMeasurement(pixel(plot.left() + 3, age_row)));
  EXPECT_TRUE(IsMeasurement(pixel(plot.left() + layout.measurement_width - 3, age_row)));
  EXPECT_TRUE(IsWhite(pixel(plot.left() + layout.measurement_width + 3, age_row)));
  // At 2 errors its width is e^-2 of the peak's.
  const double two_errors = y_of(2580);
  EXPECT_TRUE(IsMeasurement(
      pixel(plot.left() + layout.measurement_width * std::exp(-2.0) - 2, two_errors)));
  EXPECT_TRUE(
      IsWhite(pixel(plot.left() + layout.measurement_width * std::exp(-2.0) + 3, two_errors)));

  // The distribution: its peak at year -550 (beside the median's line) a
  // third of the plot above the baseline.
  ASSERT_EQ(date.result.median, -550);
  const double peak_x = x_of(-550) + 3;
  const double peak_top = layout.baseline - plot.height() / 3;
  EXPECT_TRUE(IsDistribution(pixel(peak_x, peak_top + 3)));
  EXPECT_TRUE(IsDistribution(pixel(peak_x, layout.baseline - 3)));
  EXPECT_TRUE(IsWhite(pixel(peak_x, peak_top - 3)));
  // Three combined sigmas (150 years) out it is 1.1% of the peak's height.
  EXPECT_TRUE(IsWhite(pixel(x_of(-550 + 150), layout.baseline - 0.011 * plot.height() / 3 - 3)));

  // The median: a dashed red line through the distribution.
  int red = 0, rows = 0;
  for (double y = peak_top + 2; y < layout.baseline - 2; ++y, ++rows) {
    const QRgb c = pixel(x_of(-550), y);
    red += qRed(c) > 150 && qGreen(c) < 120 ? 1 : 0;
  }
  EXPECT_GT(red, rows / 4);

  // The bars: from the start of each interval's first year to the end of its
  // last.
  ASSERT_EQ(date.result.hpd68.size(), 1u);
  ASSERT_EQ(date.result.hpd95.size(), 1u);
  for (const auto& [interval, row] : {std::pair{date.result.hpd68[0], layout.row68},
                                      std::pair{date.result.hpd95[0], layout.row95}}) {
    const double start = x_of(interval.from - 0.5), end = x_of(interval.to + 0.5);
    EXPECT_FALSE(IsWhite(pixel(start + 1.5, row))) << interval.from;
    EXPECT_FALSE(IsWhite(pixel(end - 1.5, row))) << interval.to;
    EXPECT_TRUE(IsWhite(pixel(start - 2, row))) << interval.from;
    EXPECT_TRUE(IsWhite(pixel(end + 1, row))) << interval.to;
  }
  EXPECT_TRUE(IsDark(pixel((x_of(date.result.hpd68[0].from) + x_of(-550)) / 2, layout.row68)));
}

// The pixels written straight into an image are those QPainter's polygons
// give on a device the figure cannot write into (ARGB32 is not
// premultiplied), up to the antialiasing of the edges.
TEST(DateFigure, DirectPixelsMatchThePainterPolygons) {
  for (const auto& [age, error] : {std::pair{2500.0, 50.0}, std::pair{150.0, 30.0}}) {
    Date date;
    Calculate(date, StandardIntCal20().annual(), age, error);
    const QImage direct = Painted(date.data, {1000, 600}, QImage::Format_RGB32);
    const QImage polygons = Painted(date.data, {1000, 600}, QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y) {
      for (int x = 0; x < direct.width(); ++x) {
        const QRgb a = direct.pixel(x, y), b = polygons.pixel(x, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        differing += d > 40 ? 1 : 0;
      }
    }
    EXPECT_LT(differing, direct.width() * direct.height() / 500) << age;
  }
}

// A figure smaller than its device leaves the rest of the device alone, the
// direct writes as the painter's: a window paints other things beside it.
TEST(DateFigure, PaintsOnlyItsRectangle) {
  Date date;
  Calculate(date, StraightLine(), 2500, 50);
  const QRgb outside = qRgb(1, 2, 3);
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    QImage image(700, 500, format);
    image.fill(outside);
    {
      DateFigure figure;
      QPainter painter(&image);
      figure.Paint(painter, QSizeF(600, 400), date.data);
    }
    int changed = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if ((x >= 600 || y >= 400) && image.pixel(x, y) != outside) ++changed;
      }
    }
    EXPECT_EQ(changed, 0) << format;
    EXPECT_TRUE(IsWhite(image.pixel(5, 395))) << format;
  }
}

TEST(DateFigure, WritesStraightIntoPlainImagesOnly) {
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  EXPECT_EQ(DirectImage(painter), &image);
  painter.translate(10, 0);
  EXPECT_EQ(DirectImage(painter), nullptr);
  painter.end();
  QImage unpremultiplied(100, 100, QImage::Format_ARGB32);
  QPainter other(&unpremultiplied);
  EXPECT_EQ(DirectImage(other), nullptr);
}

// 2500 +- 50 BP on IntCal20, in each year convention: the legend's years are
// the standard method's (its signed years -770 .. -725 are 771-726 BC).
TEST(DateFigure, LegendGivesTheStandardResultInEachConvention) {
  StandardResult result;
  CalibrateStandard(StandardIntCal20().annual(), {2500, 50}, result);
  ASSERT_TRUE(result.found);
  const struct {
    YearStyle style;
    std::vector<std::string> lines;
  } cases[] = {
      {YearStyle::kBcAd,
       {"Median: 630 BC", "68.3% highest density", "771\u2013726 BC 15.8%", "705\u2013703 BC 0.9%",
        "697\u2013663 BC 12.7%", "650\u2013545 BC 39.2%", "95.4% highest density",
        "789\u2013465 BC 93.7%", "435\u2013422 BC 1.7%"}},
      {YearStyle::kCalBp,
       {"Median: 2579 cal BP", "68.3% highest density", "2720\u20132675 cal BP 15.8%",
        "2654\u20132652 cal BP 0.9%", "2646\u20132612 cal BP 12.7%", "2599\u20132494 cal BP 39.2%",
        "95.4% highest density", "2738\u20132414 cal BP 93.7%", "2384\u20132371 cal BP 1.7%"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const LegendLine& line : DateLegend(result, c.style)) {
      lines.push_back(
          (line.text + (line.share.isEmpty() ? QString() : u' ' + line.share)).toStdString());
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(DateFigure, TitleAndCredit) {
  EXPECT_EQ(DateFigureTitle("OxA-1", 2500, 50, "IntCal20"),
            QStringLiteral("OxA-1: 2500 \u00b1 50 BP, IntCal20"));
  EXPECT_EQ(DateFigureTitle({}, 600, 40, "Marine20", std::pair{-150.0, 30.0}),
            QStringLiteral("600 \u00b1 40 BP, Marine20, \u0394R -150 \u00b1 30"));
  EXPECT_EQ(CurveCredit("IntCal20", "Reimer P. et al. 2020"),
            QStringLiteral("Calibration curve IntCal20: Reimer P. et al. 2020"));
  EXPECT_EQ(CurveCredit("my.14c", {}), QStringLiteral("Calibration curve: my.14c"));
  EXPECT_EQ(FigureText("a\x01"
                       "b\n\xff"),
            QStringLiteral("a b \ufffd"));
}

// The view holds the distribution's central 99.7% with a margin, begins and
// ends on a tidy year, and stays on the curve.
TEST(FitDateView, HoldsTheDistributionOnTidyYears) {
  Date line;
  Calculate(line, StraightLine(), 2500, 40);
  // 2.97 combined sigmas of 50 years around year -550 (years -698 to
  // -402), a sixth more each side (-747 to -353), widened to 50 years: 750
  // BC (year -749) to 350 BC (year -349).
  EXPECT_EQ(line.data.view.first_year, -749);
  EXPECT_EQ(line.data.view.last_year, -349);
  // The band over those years (ages 2299 - 30 to 2699 + 30) and the
  // measurement's 4 errors, with 5% to spare, widened to 100.
  EXPECT_EQ(line.data.view.age_low, 2200);
  EXPECT_EQ(line.data.view.age_high, 2800);

  // In cal BP the years widen to multiples of 50 cal BP instead.
  Date cal_bp;
  Calculate(cal_bp, StraightLine(), 2500, 40, YearStyle::kCalBp);
  EXPECT_EQ(CalBpOfYear(cal_bp.data.view.first_year), 2700);
  EXPECT_EQ(CalBpOfYear(cal_bp.data.view.last_year), 2300);

  // A near-modern date stops at the curve's last year.
  Date modern;
  Calculate(modern, StandardIntCal20().annual(), 150, 30);
  EXPECT_EQ(modern.data.view.last_year, StandardIntCal20().annual().LastYear());
  for (const HpdInterval& interval : modern.result.hpd95) {
    EXPECT_GE(interval.from, modern.data.view.first_year);
    EXPECT_LE(interval.to, modern.data.view.last_year);
  }

  // Beyond the curve: nothing found, the curve's old end in view, and the
  // figure says so instead of drawing a distribution.
  Date beyond;
  Calculate(beyond, StandardIntCal20().annual(), 60000, 100);
  EXPECT_FALSE(beyond.result.found);
  EXPECT_EQ(beyond.data.view.first_year, StandardIntCal20().annual().FirstYear());
  EXPECT_GE(beyond.data.view.age_high, 60400);
  const QImage image = Painted(beyond.data, {640, 400});
  EXPECT_FALSE(image.isNull());
}

// Every size from the smallest to the largest keeps the parts in order:
// the plot inside the figure, the bars under the distribution and over the
// axis, the credit under everything.
TEST(DateFigure, LayoutHoldsFromSmallToLarge) {
  Date date;
  Calculate(date, StandardIntCal20().annual(), 2500, 50);
  date.data.credit =
      CurveCredit("IntCal20", QString::fromStdString(std::string(StandardIntCal20().reference())));
  for (const QSize size :
       {QSize(320, 200), QSize(640, 400), QSize(1000, 600), QSize(3000, 2000), QSize(8000, 600)}) {
    const DateFigureLayout layout = LayoutDateFigure(QSizeF(size), date.data);
    const QRectF& plot = layout.plot;
    EXPECT_GT(plot.left(), 0) << size.width();
    EXPECT_LT(plot.right(), size.width()) << size.width();
    EXPECT_GT(plot.top(), layout.title_baseline) << size.width();
    EXPECT_LT(plot.bottom(), layout.credit_baseline) << size.width();
    EXPECT_LT(layout.baseline, layout.row68) << size.width();
    EXPECT_LT(layout.row68, layout.row95) << size.width();
    EXPECT_LT(layout.row95, plot.bottom()) << size.width();
    EXPECT_GT(layout.baseline - layout.distribution_height, plot.top()) << size.width();
    EXPECT_LE(layout.credit_lines.size(), 2) << size.width();
  }
}

QString TextOfSvg(const QByteArray& svg, QString* title, QString* error) {
  QXmlStreamReader xml(svg);
  QString text;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"text") text += xml.readElementText() + u'\n';
    if (xml.name() == u"title") *title = xml.readElementText();
  }
  if (xml.hasError()) *error = xml.errorString();
  return text;
}

// The SVG is well-formed XML that keeps the figure's text as text, whatever
// characters the title holds.
TEST(FigureFile, SvgKeepsTextAsText) {
  Date date;
  Calculate(date, StandardIntCal20().annual(), 2500, 50);
  date.data.title = DateFigureTitle(FigureText("<b>&\"x'\x01"), 2500, 50, "IntCal20");
  const auto svg = Rendered(date.data, FigureFormat::kSvg, {1000, 600});
  ASSERT_TRUE(svg.ok()) << svg.error();
  QString title, error;
  const QString text = TextOfSvg(*svg, &title, &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(title, date.data.title);
  for (const char* expected : {"Median: 630 BC", "771\u2013726 BC", "15.8%", "789\u2013465 BC",
                               "93.7%", "cal BC/AD", "Radiocarbon age (BP)", "800 BC"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  }
  EXPECT_TRUE(text.contains(u"<b>&\"x' : 2500 \u00b1 50 BP, IntCal20")) << text.toStdString();
}

// The PDF is one page of the figure's size: 640 x 400 pixels at 96 per inch
// are 480 x 300 points.
TEST(FigureFile, PdfIsOnePageOfTheFiguresSize) {
  Date date;
  Calculate(date, StandardIntCal20().annual(), 2500, 50);
  const auto pdf = Rendered(date.data, FigureFormat::kPdf, {640, 400});
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_TRUE(pdf->startsWith("%PDF-"));
  EXPECT_EQ(pdf->count("/Type /Page\n") + pdf->count("/Type /Page "), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 480(\\.0*)? 300(\\.0*)?\\]"))
                  .match(QString::fromLatin1(*pdf))
                  .hasMatch());
}

TEST(FigureFile, FormatByExtension) {
  EXPECT_EQ(FigureFormatOf("a.png"), FigureFormat::kPng);
  EXPECT_EQ(FigureFormatOf("dir.x/A.SVG"), FigureFormat::kSvg);
  EXPECT_EQ(FigureFormatOf("f.Pdf"), FigureFormat::kPdf);
  EXPECT_EQ(FigureFormatOf("f.pdf.txt"), std::nullopt);
  EXPECT_EQ(FigureFormatOf("png"), std::nullopt);
  EXPECT_EQ(FigureFormatOf(""), std::nullopt);
}

}  // namespace
}  // namespace kal
