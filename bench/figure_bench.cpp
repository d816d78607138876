// The calibration figure of one date drawn into a 1000 x 600 image, as a
// window repainting it from its latest calculation would: the plateau date
// 2500 +- 50 (four 68.3% intervals), a single-peak date and a very old one,
// each from results already calculated. Goal: at most 2 ms a drawing, so that
// a 60 Hz screen is kept up with and a sweep keeps most of its ticks. Also
// the same figure at 3000 x 2000, and the SVG and PDF files written whole.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/bench_application.h"
#include "core/standard_calibration.h"
#include "data/curves.h"
#include "figure/date_figure.h"
#include "figure/figure_file.h"

namespace {

const kal::LoadedCurve& Curve() {
  static const kal::LoadedCurve curve =
      kal::ResolveCurve("intcal20", kal::CurveUse::kStandardMethod).value();
  return curve;
}

void EnsureApplication() { kal::bench::EnsureApplication("kal_figure_bench"); }

// A calculated date and the figure's inputs for it.
struct Date {
  kal::StandardResult result;
  kal::DateFigureData data;
};

Date Calculated(double age, double error) {
  Date date;
  const kal::LoadedCurve& curve = Curve();
  const kal::StandardInputs inputs{age, error};
  kal::CalibrateStandard(curve.annual(), inputs, date.result);
  date.data = kal::DateFigureDataFor(curve.annual(), inputs, date.result, kal::YearStyle::kBcAd);
  date.data.title = kal::DateFigureTitle("S-1", age, error, "IntCal20");
  date.data.credit =
      kal::CurveCredit("IntCal20", QString::fromStdString(std::string(curve.reference())));
  return date;
}

void DrawInto(benchmark::State& bench, double age, double error, QSize size) {
  EnsureApplication();
  Date date = Calculated(age, error);
  date.data.result = &date.result;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  kal::DateFigure figure;
  for (auto _ : bench) {
    QPainter painter(&image);
    figure.Paint(painter, QSizeF(size), date.data);
  }
}

void BM_FigurePlateau(benchmark::State& bench) { DrawInto(bench, 2500, 50, {1000, 600}); }
BENCHMARK(BM_FigurePlateau)->Unit(benchmark::kMicrosecond);

void BM_FigureSinglePeak(benchmark::State& bench) { DrawInto(bench, 1500, 25, {1000, 600}); }
BENCHMARK(BM_FigureSinglePeak)->Unit(benchmark::kMicrosecond);

void BM_FigureOld(benchmark::State& bench) { DrawInto(bench, 40000, 400, {1000, 600}); }
BENCHMARK(BM_FigureOld)->Unit(benchmark::kMicrosecond);

void BM_FigureLarge(benchmark::State& bench) { DrawInto(bench, 2500, 50, {3000, 2000}); }
BENCHMARK(BM_FigureLarge)->Unit(benchmark::kMicrosecond);

void RenderFile(benchmark::State& bench, kal::FigureFormat format) {
  EnsureApplication();
  Date date = Calculated(2500, 50);
  date.data.result = &date.result;
  kal::DateFigure figure;
  for (auto _ : bench) {
    auto bytes = kal::RenderFigure(
        format, {1000, 600},
        [&](QPainter& painter, QSizeF size) { figure.Paint(painter, size, date.data); },
        date.data.title, date.data.credit);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_FigurePngFile(benchmark::State& bench) { RenderFile(bench, kal::FigureFormat::kPng); }
BENCHMARK(BM_FigurePngFile)->Unit(benchmark::kMillisecond);

void BM_FigureSvgFile(benchmark::State& bench) { RenderFile(bench, kal::FigureFormat::kSvg); }
BENCHMARK(BM_FigureSvgFile)->Unit(benchmark::kMillisecond);

void BM_FigurePdfFile(benchmark::State& bench) { RenderFile(bench, kal::FigureFormat::kPdf); }
BENCHMARK(BM_FigurePdfFile)->Unit(benchmark::kMillisecond);

}  // namespace
