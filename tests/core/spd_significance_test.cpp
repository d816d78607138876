#include "core/spd_significance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace kal {
namespace {

TEST(FitNullModel, UniformKeepsTheTotal) {
  const std::vector<double> values = {1, 5, 0, 2};
  const FittedModel model = FitNullModel(NullModel::kUniform, 100, values);
  EXPECT_EQ(model.rate, 0);
  for (int32_t y = 100; y < 104; ++y) EXPECT_DOUBLE_EQ(model.ValueAt(y), 2);
}

TEST(FitNullModel, ExponentialFindsTheRateOfAnExponential) {
  for (double rate : {0.0, 0.002, -0.0005, 0.05}) {
    std::vector<double> values;
    for (int32_t y = -6000; y <= -2000; ++y) values.push_back(3 * std::exp(rate * (y + 4000)));
    const FittedModel model = FitNullModel(NullModel::kExponential, -6000, values);
    EXPECT_NEAR(model.rate, rate, 1e-9) << rate;
    for (int32_t y : {-6000, -4000, -2000}) {
      const double expected = values[static_cast<size_t>(y + 6000)];
      EXPECT_NEAR(model.ValueAt(y), expected, expected * 1e-6) << rate << " " << y;
    }
  }
  // Everything in the last year: the rate runs to its bound (700 over half
  // the span) without overflowing, the last year holding most of the total.
  std::vector<double> late(1000, 0.0);
  late.back() = 1;
  const FittedModel steep = FitNullModel(NullModel::kExponential, 0, late);
  EXPECT_NEAR(steep.rate, 700 / 499.5, 1e-9);
  EXPECT_NEAR(steep.ValueAt(999), 1 - std::exp(-steep.rate), 1e-9);
  EXPECT_GE(steep.ValueAt(0), 0);
}

TEST(YearSampler, DrawsYearsInProportionToTheModel) {
  // Uniform over ten years: u in [k/10, (k+1)/10) is year k.
  const FittedModel flat = FitNullModel(NullModel::kUniform, 0, std::vector<double>(10, 1.0));
  const YearSampler ten(flat, -5, 4);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(ten.Draw(k / 10.0 + 1e-9), -5 + k) << k;
    EXPECT_EQ(ten.Draw((k + 1) / 10.0 - 1e-9), -5 + k) << k;
  }
  EXPECT_EQ(ten.Draw(0), -5);
  EXPECT_EQ(ten.Draw(std::nextafter(1.0, 0.0)), 4);
  // Growing at 1% a year over 200 years: the last year is drawn e^2 times as
  // often as the first, and the model goes on past the years it was fitted to.
  FittedModel growth;
  growth.model = NullModel::kExponential;
  growth.rate = 0.01;
  const YearSampler sampler(growth, 1000, 1199);
  std::vector<int> counts(200, 0);
  constexpr int kDraws = 2000000;
  for (int i = 0; i < kDraws; ++i)
    ++counts[static_cast<size_t>(sampler.Draw((i + 0.5) / kDraws) - 1000)];
  const double total = (std::exp(2.0) - 1) / (std::exp(0.01) - 1);  // sum of e^(0.01 k)
  for (int k : {0, 50, 199}) {
    EXPECT_NEAR(counts[static_cast<size_t>(k)], kDraws * std::exp(0.01 * k) / total, 2) << k;
  }
}

// The band by brute force: every simulation's values sorted per year, the
// quantiles taken as R's type 7 does.
double Type7(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double h = (static_cast<double>(values.size()) - 1) * p;
  const auto j = static_cast<size_t>(std::floor(h));
  if (j + 1 >= values.size()) return values[j];
  return values[j] + (h - static_cast<double>(j)) * (values[j + 1] - values[j]);
}

TEST(SimulationEnvelope, EqualsSortingEverySimulation) {
  for (uint32_t simulations : {1u, 2u, 39u, 40u, 41u, 137u, 1000u}) {
    constexpr size_t kYears = 23;
    std::mt19937 random(simulations);
    std::uniform_real_distribution<float> value(0, 10);
    std::vector<std::vector<float>> all(simulations, std::vector<float>(kYears));
    for (auto& simulation : all) {
      for (float& v : simulation) v = random() % 5 == 0 ? 0.0f : value(random);  // ties at 0
    }
    // Added in a shuffled order: the band and the excursions do not care.
    std::vector<uint32_t> order(simulations);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    SimulationEnvelope envelope(kYears, simulations);
    for (uint32_t s : order) envelope.Add(s, all[s]);
    envelope.Finish();
    std::vector<double> excursions(simulations, 0.0);
    for (size_t y = 0; y < kYears; ++y) {
      std::vector<double> year;
      for (const auto& simulation : all) year.push_back(simulation[y]);
      const double low = Type7(year, 0.025), high = Type7(year, 0.975);
      EXPECT_NEAR(envelope.Low()[y], low, 1e-12) << simulations << " " << y;
      EXPECT_NEAR(envelope.High()[y], high, 1e-12) << simulations << " " << y;
      for (uint32_t s = 0; s < simulations; ++s) {
        excursions[s] += std::max(0.0, year[s] - high) + std::max(0.0, low - year[s]);
      }
    }
    for (uint32_t s = 0; s < simulations; ++s) {
      EXPECT_NEAR(envelope.Excursions()[s], excursions[s], 1e-9) << simulations << " " << s;
    }
  }
}

TEST(SimulationEnvelope, ExcursionPValueAndDepartures) {
  const std::vector<double> low = {1, 1, 1, 1, 1, 1}, high = {2, 2, 2, 2, 2, 2};
  const std::vector<double> values = {1.5, 3, 2.5, 0.5, 1.5, 2};
  EXPECT_DOUBLE_EQ(Excursion(values, low, high), 1 + 0.5 + 0.5);
  const auto above = Departures(-10, values, low, high, true);
  ASSERT_EQ(above.size(), 1u);
  EXPECT_EQ(above[0].from, -9);
  EXPECT_EQ(above[0].to, -8);
  const auto below = Departures(-10, values, low, high, false);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].from, -7);
  EXPECT_EQ(below[0].to, -7);
  // (1 + the simulations at or beyond the observed) / (1 + simulations).
  const std::vector<double> simulated = {0, 0.5, 2, 3, 0};
  EXPECT_DOUBLE_EQ(GlobalPValue(simulated, 2), 3.0 / 6);
  EXPECT_DOUBLE_EQ(GlobalPValue(simulated, 10), 1.0 / 6);
  EXPECT_DOUBLE_EQ(GlobalPValue(simulated, 0), 1.0);
}

}  // namespace
}  // namespace kal
