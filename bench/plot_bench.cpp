// One tick of the sweep at its first calculation, 2501/50 on IntCal20: the
// calculation with the plot (the ruler keeps its centre, as on most ticks),
// the same when the centre changes and the ruler is drawn as well, and the
// two pictures alone. Also an average tick of a whole upward sweep.
#include <benchmark/benchmark.h>

#include <QRect>
#include <QRegion>

#include "bench/bench_application.h"
#include "core/calibration.h"
#include "data/curves.h"
#include "plot/distribution_pictures.h"

namespace {

const kal::LoadedCurve& Curve() {
  static const kal::LoadedCurve curve = kal::DefaultCurve();
  return curve;
}

// Off screen unless QT_QPA_PLATFORM names a platform to draw on.
void EnsureApplication() { kal::bench::EnsureApplication("kal_plot_bench", true); }

kal::CalibrationState FirstTick() { return kal::CalibrationStateFor(Curve().table(), 2501, 55); }

const kal::DesktopColours kColours{0xFFEFEFEF, 0xFF000000};

kal::DistributionPictures NewPictures() {
  EnsureApplication();
  return kal::DistributionPictures(kColours);
}

// What every benchmark starts from: the first tick's state and the pictures
// it is drawn into, drawn once already where only the later ticks are timed.
struct FirstTickPlot {
  explicit FirstTickPlot(bool drawn) {
    if (drawn) kal::Calibrate(state, &pictures);
  }
  kal::CalibrationState state = FirstTick();
  kal::DistributionPictures pictures = NewPictures();
};

void BM_CalculationAndPlot(benchmark::State& bench) {
  FirstTickPlot plot(true);  // draws the ruler once
  auto& [state, pictures] = plot;
  for (auto _ : bench) {
    kal::CalibrationResult result = kal::Calibrate(state, &pictures);
    benchmark::DoNotOptimize(result);
  }
  if (pictures.RulerDrawings() != 1) bench.SkipWithError("the ruler was redrawn");
}
BENCHMARK(BM_CalculationAndPlot)->Unit(benchmark::kMicrosecond);

void BM_CalculationPlotAndRuler(benchmark::State& bench) {
  FirstTickPlot plot(false);
  auto& [state, pictures] = plot;
  for (auto _ : bench) {
    state.RulerCentre.reset();  // as after a change of the centre year
    kal::CalibrationResult result = kal::Calibrate(state, &pictures);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CalculationPlotAndRuler)->Unit(benchmark::kMicrosecond);

void BM_PlotAlone(benchmark::State& bench) {
  FirstTickPlot plot(true);
  for (auto _ : bench) plot.pictures.DrawDistribution(plot.state);
}
BENCHMARK(BM_PlotAlone)->Unit(benchmark::kMicrosecond);

void BM_RulerAlone(benchmark::State& bench) {
  FirstTickPlot plot(true);
  for (auto _ : bench) {
    plot.state.RulerCentre.reset();
    plot.pictures.DrawRuler(plot.state);
  }
}
BENCHMARK(BM_RulerAlone)->Unit(benchmark::kMicrosecond);

// The sweep at position 0: the age climbs by 1 from 500 to 10000 and wraps.
void BM_SweepTick(benchmark::State& bench) {
  FirstTickPlot plot(false);
  auto& [state, pictures] = plot;
  // What the window is asked to repaint of the plot: rectangles and pixels.
  double parts = 0;
  double part_pixels = 0;
  double bounds_pixels = 0;
  double region_rects = 0;
  for (auto _ : bench) {
    state.SampleAge = state.SampleAge >= 10000 ? 500 : state.SampleAge + 1;
    kal::CalibrationResult result = kal::Calibrate(state, &pictures);
    benchmark::DoNotOptimize(result);
    parts += static_cast<double>(pictures.PlotChangedParts().size());
    QRegion region;
    for (const QRect& part : pictures.PlotChangedParts()) {
      part_pixels += part.width() * part.height();
      region += part;
    }
    region_rects += region.rectCount();
    bounds_pixels += pictures.PlotChanged().width() * pictures.PlotChanged().height();
  }
  const auto ticks = static_cast<double>(pictures.PlotDrawings());
  bench.counters["ruler_share"] = static_cast<double>(pictures.RulerDrawings()) / ticks;
  bench.counters["parts"] = parts / ticks;
  bench.counters["part_pixels"] = part_pixels / ticks;
  bench.counters["bounds_pixels"] = bounds_pixels / ticks;
  bench.counters["region_rects"] = region_rects / ticks;
}
BENCHMARK(BM_SweepTick)->Unit(benchmark::kMicrosecond);

}  // namespace
