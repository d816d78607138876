#include "core/spd_significance.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kal {

std::optional<NullModel> NullModelNamed(std::string_view name) {
  if (name == "uniform") return NullModel::kUniform;
  if (name == "exponential") return NullModel::kExponential;
  return std::nullopt;
}

std::string_view NullModelName(NullModel model) {
  return model == NullModel::kUniform ? "uniform" : "exponential";
}

double FittedModel::ValueAt(int32_t year) const {
  return reference_value * std::exp(rate * (static_cast<double>(year) - reference_year));
}

namespace {

// The mean of x (offsets from the span's middle, n of them from x0) under
// weights e^(rate x), and their variance; the weights are taken relative to
// the largest, so that no rate overflows them.
struct Moments {
  double mean = 0;
  double variance = 0;
};
Moments ExponentialMoments(double x0, size_t n, double rate) {
  const double x_last = x0 + static_cast<double>(n) - 1;
  const double top = std::max(rate * x0, rate * x_last);
  double total = 0, first = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = x0 + static_cast<double>(i);
    const double w = std::exp(rate * x - top);
    total += w;
    first += w * x;
  }
  const double mean = first / total;
  double second = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = x0 + static_cast<double>(i);
    const double d = x - mean;
    second += std::exp(rate * x - top) * d * d;
  }
  return {mean, second / total};
}

}  // namespace

FittedModel FitNullModel(NullModel model, int32_t first_year, std::span<const double> values) {
  FittedModel fitted;
  fitted.model = model;
  const size_t n = values.size();
  double total = 0, first_moment = 0;
  // Years as offsets from the span's middle keep the sums well scaled.
  const double middle = first_year + (static_cast<double>(n) - 1) / 2;
  const double x0 = first_year - middle;
  for (size_t i = 0; i < n; ++i) {
    total += values[i];
    first_moment += values[i] * (x0 + static_cast<double>(i));
  }
  fitted.reference_year = first_year;
  if (n == 0 || !(total > 0)) return fitted;
  if (model == NullModel::kExponential && n > 1) {
    // The model's mean year grows with the rate (its derivative is the
    // variance): Newton's steps, kept inside a bracket that halves when a
    // step would leave it. A rate beyond 700 per half span would overflow
    // the weights, and no list asks for one.
    const double target = first_moment / total;
    const double limit = 700 / (-x0);
    double low = -limit, high = limit, rate = 0;
    for (int i = 0; i < 200; ++i) {
      const Moments m = ExponentialMoments(x0, n, rate);
      if (m.mean < target) {
        low = rate;
      } else {
        high = rate;
      }
      double next = m.variance > 0 ? rate + (target - m.mean) / m.variance : (low + high) / 2;
      if (!(next > low && next < high)) next = (low + high) / 2;
      if (next == rate || high - low <= 1e-15 * std::max(1e-12, std::fabs(rate))) break;
      rate = next;
    }
    fitted.rate = rate;
  }
  // The year where the model is largest is the reference, so that the sum
  // below has no term above 1.
  const int32_t last_year = first_year + static_cast<int32_t>(n) - 1;
  fitted.reference_year = fitted.rate > 0 ? last_year : first_year;
  double shape = 0;
  for (size_t i = 0; i < n; ++i) {
    shape += std::exp(fitted.rate * (static_cast<double>(first_year) + static_cast<double>(i) -
                                     fitted.reference_year));
  }
  fitted.reference_value = total / shape;
  return fitted;
}

YearSampler::YearSampler(const FittedModel& model, int32_t first_year, int32_t last_year)
    : first_year_(first_year) {
  const auto n = static_cast<size_t>(last_year - first_year) + 1;
  // Weights relative to the largest, which is at one end of the span.
  const int32_t top = model.rate > 0 ? last_year : first_year;
  cumulative_.resize(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    total +=
        std::exp(model.rate * (static_cast<double>(first_year) + static_cast<double>(i) - top));
    cumulative_[i] = total;
  }
  for (double& c : cumulative_) c /= total;
  cumulative_.back() = 1;
  guide_.resize(n);
  size_t year = 0;
  for (size_t g = 0; g < n; ++g) {
    const double share = static_cast<double>(g) / static_cast<double>(n);
    while (cumulative_[year] <= share) ++year;
    guide_[g] = static_cast<uint32_t>(year);
  }
}

int32_t YearSampler::Draw(double u) const {
  // The first year whose cumulative share exceeds u.
  size_t year = guide_[std::min(guide_.size() - 1,
                                static_cast<size_t>(u * static_cast<double>(guide_.size())))];
  while (cumulative_[year] <= u) ++year;
  return first_year_ + static_cast<int32_t>(year);
}

namespace {

// A simulation's value for one year as a key that orders by value, then by
// simulation: the bits of a float that is not negative order as its value.
uint64_t KeyOf(float value, uint32_t simulation) {
  const float v = value > 0 ? value : 0.0f;  // no -0, no NaN
  return (uint64_t{std::bit_cast<uint32_t>(v)} << 32) | simulation;
}
double ValueOf(uint64_t key) { return std::bit_cast<float>(static_cast<uint32_t>(key >> 32)); }
uint32_t SimulationOf(uint64_t key) { return static_cast<uint32_t>(key); }

// The q-th quantile (q = numerator / 1000) of n sorted values as R's type 7
// takes it: between the values at (n - 1) q, counted from 0; the whole and
// the fraction in integers, so that every n splits the same way on every
// machine.
struct QuantilePlace {
  size_t index;
  double fraction;
};
QuantilePlace PlaceOf(uint32_t n, uint64_t numerator) {
  const uint64_t scaled = (uint64_t{n} - 1) * numerator;
  return {static_cast<size_t>(scaled / 1000), static_cast<double>(scaled % 1000) / 1000};
}
constexpr uint64_t kLowPoint = 25;    // 2.5%
constexpr uint64_t kHighPoint = 975;  // 97.5%

}  // namespace

SimulationEnvelope::SimulationEnvelope(size_t years, uint32_t simulations)
    : years_(years), simulations_(simulations) {
  // The top must hold the values from the high point's place on, the bottom
  // those up to the low point's place and the one after it.
  const size_t top = simulations - PlaceOf(simulations, kHighPoint).index;
  const size_t bottom = PlaceOf(simulations, kLowPoint).index + 2;
  kept_ = std::min<size_t>(simulations, std::max(top, bottom));
  top_.resize(years * kept_);
  bottom_.resize(years * kept_);
}

void SimulationEnvelope::Add(uint32_t simulation, std::span<const float> values) {
  const size_t filled = std::min<size_t>(added_, kept_);
  for (size_t y = 0; y < years_; ++y) {
    const uint64_t key = KeyOf(values[y], simulation);
    uint64_t* top = top_.data() + y * kept_;
    uint64_t* bottom = bottom_.data() + y * kept_;
    if (filled < kept_) {
      top[filled] = key;
      std::push_heap(top, top + filled + 1, std::greater<>());
      bottom[filled] = key;
      std::push_heap(bottom, bottom + filled + 1, std::less<>());
      continue;
    }
    if (key > top[0]) {  // among the largest: the smallest of them goes
      std::pop_heap(top, top + kept_, std::greater<>());
      top[kept_ - 1] = key;
      std::push_heap(top, top + kept_, std::greater<>());
    }
    if (key < bottom[0]) {
      std::pop_heap(bottom, bottom + kept_, std::less<>());
      bottom[kept_ - 1] = key;
      std::push_heap(bottom, bottom + kept_, std::less<>());
    }
  }
  ++added_;
}

void SimulationEnvelope::Finish() {
  const uint32_t n = std::min(added_, simulations_);
  low_.assign(years_, 0.0);
  high_.assign(years_, 0.0);
  excursions_.assign(simulations_, 0.0);
  if (n == 0) return;
  const size_t kept = std::min<size_t>(n, kept_);
  const QuantilePlace high_place = PlaceOf(n, kHighPoint);
  const QuantilePlace low_place = PlaceOf(n, kLowPoint);
  const auto value_at = [&](const uint64_t* sorted, size_t offset, QuantilePlace place) {
    const double below = ValueOf(sorted[place.index - offset]);
    if (place.fraction == 0) return below;
    return below + place.fraction * (ValueOf(sorted[place.index - offset + 1]) - below);
  };
  for (size_t y = 0; y < years_; ++y) {
    uint64_t* top = top_.data() + y * kept_;
    uint64_t* bottom = bottom_.data() + y * kept_;
    // The top holds the sorted places n - kept .. n - 1, the bottom 0 .. kept - 1.
    std::sort(top, top + kept);
    std::sort(bottom, bottom + kept);
    high_[y] = value_at(top, n - kept, high_place);
    low_[y] = value_at(bottom, 0, low_place);
    // Every value beyond the band is among those kept: the ones above the
    // top lie above the high point's lower neighbour, the ones below the
    // bottom below the low point's upper one.
    for (size_t k = 0; k < kept; ++k) {
      const double value = ValueOf(top[k]);
      if (value > high_[y]) excursions_[SimulationOf(top[k])] += value - high_[y];
    }
    for (size_t k = 0; k < kept; ++k) {
      const double value = ValueOf(bottom[k]);
      if (value < low_[y]) excursions_[SimulationOf(bottom[k])] += low_[y] - value;
    }
  }
}

double Excursion(std::span<const double> values, std::span<const double> low,
                 std::span<const double> high) {
  double excursion = 0;
  for (size_t y = 0; y < values.size(); ++y) {
    if (values[y] > high[y]) excursion += values[y] - high[y];
    if (values[y] < low[y]) excursion += low[y] - values[y];
  }
  return excursion;
}

double GlobalPValue(std::span<const double> simulated_excursions, double observed) {
  size_t at_least = 0;
  for (double e : simulated_excursions) at_least += e >= observed;
  return static_cast<double>(at_least + 1) / static_cast<double>(simulated_excursions.size() + 1);
}

std::vector<YearRun> Departures(int32_t first_year, std::span<const double> values,
                                std::span<const double> low, std::span<const double> high,
                                bool above) {
  std::vector<YearRun> runs;
  const auto departs = [&](size_t y) { return above ? values[y] > high[y] : values[y] < low[y]; };
  for (size_t y = 0; y < values.size();) {
    if (!departs(y)) {
      ++y;
      continue;
    }
    const size_t from = y;
    while (y < values.size() && departs(y)) ++y;
    runs.push_back(
        {first_year + static_cast<int32_t>(from), first_year + static_cast<int32_t>(y - 1)});
  }
  return runs;
}

}  // namespace kal
