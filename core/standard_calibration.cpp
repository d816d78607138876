#include "core/standard_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "core/calibration.h"
#include "core/exp_pair.h"
#include "core/standard_loops.h"

namespace kal {

StandardInputs ReservoirCorrected(double age, double error, double delta_r, double delta_r_error) {
  return StandardInputs{age - delta_r, std::sqrt(error * error + delta_r_error * delta_r_error)};
}

Result<void> CheckStandardInputs(const StandardInputs& inputs) {
  if (!std::isfinite(inputs.age) || !std::isfinite(inputs.error)) {
    return Error{"the age and the error must be finite numbers"};
  }
  if (!(inputs.error > 0)) return Error{"the error must be above 0"};
  return {};
}

namespace {

// Where a highest-density range is cut: every value above `threshold` is in
// it, holding `above` together, and of the values equal to it only as many as
// the level still needs.
struct DensityCut {
  double threshold = 0;
  double above = 0;
};

// The search sorts sets of at most this many values, with a fixed network of
// compare-exchange steps (Batcher's odd-even merge sort): no branch to
// mispredict.
constexpr size_t kSmallSet = 16;

constexpr std::array<std::pair<uint8_t, uint8_t>, 63> SortingNetwork() {
  std::array<std::pair<uint8_t, uint8_t>, 63> steps{};
  size_t count = 0;
  const size_t n = kSmallSet;
  for (size_t p = 1; p < n; p += p) {
    for (size_t k = p; k >= 1; k /= 2) {
      for (size_t j = k % p; j + k < n; j += 2 * k) {
        for (size_t i = 0; i < std::min(k, n - j - k); ++i) {
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
            steps[count++] = {static_cast<uint8_t>(i + j), static_cast<uint8_t>(i + j + k)};
          }
        }
      }
    }
  }
  return steps;
}
constexpr auto kSortingNetwork = SortingNetwork();

// kSmallSet values sorted from the largest down; unrolled, the values stay in
// registers and each step is a minimum and a maximum.
void SortSmall(double* v) {
#pragma GCC unroll 63
  for (const auto& [a, b] : kSortingNetwork) {
    const double x = v[a], y = v[b];
    v[a] = std::max(x, y);
    v[b] = std::min(x, y);
  }
}

// The cut among n values sorted from the largest down, walked from the
// largest, equal values taken together.
DensityCut CutOfSorted(const double* sorted, size_t n, double above, double level, double floor) {
  for (size_t i = 0; i < n && sorted[i] >= floor;) {
    const double v = sorted[i];
    double equal = 0;
    for (; i < n && sorted[i] == v; ++i) equal += v;
    if (above + equal >= level) return {v, above};
    above += equal;
  }
  // Only rounding in the sums gets here, with every value taken: so are all
  // the years at or above the floor.
  return {floor, -INFINITY};
}

// The cut among a few values (at most kSmallSet).
DensityCut SmallCut(const double* values, size_t n, double above, double level, double floor) {
  double sorted[kSmallSet];
  std::fill(std::copy(values, values + n, sorted), sorted + kSmallSet, -INFINITY);
  SortSmall(sorted);
  return CutOfSorted(sorted, n, above, level, floor);
}

// A few of the values a search is among, taken at even steps and sorted from
// the largest, each standing for its share of them. Values come in calendar
// order, and the distribution is smooth there, so even steps sample it well.
// Each sampled value is weighted so that the sample holds the values' known
// `mass`: counted by the number of values instead, a sample of a long, bent
// tail can hold less than the level, and then it brackets the cut below all
// of its values and each round drops only a few.
struct Sample {
  double values[kSmallSet];
  size_t size = 0;
  double weight = 0;  // how much each sampled value's own mass stands for
};

Sample SampleOf(const double* values, size_t n, double mass) {
  Sample sample;
  sample.size = std::min(n, kSmallSet);
  // Steps of n / size in 32.32 fixed point: one division, not one per value.
  const uint64_t step = (static_cast<uint64_t>(n) << 32) / sample.size;
  double sampled = 0;
  for (size_t k = 0; k < kSmallSet; ++k) {
    sample.values[k] = k < sample.size ? values[(k * step) >> 32] : -INFINITY;
    if (k < sample.size) sampled += sample.values[k];
  }
  sample.weight = sampled > 0 && mass > 0
                      ? mass / sampled
                      : static_cast<double>(n) / static_cast<double>(sample.size);
  SortSmall(sample.values);
  return sample;
}

struct Bracket {
  double low = 0;
  double high = INFINITY;
};

// Where the cut at `level` probably lies, given that the values above all of
// the sampled ones hold `above`: at the sample where the samples' running
// mass reaches the level, with kMargin samples to spare on each side. Neither
// end goes below the floor.
constexpr size_t kMargin = 1;
Bracket BracketOf(const Sample& sample, double above, double level, double floor) {
  size_t c = 0;
  for (double mass = above; c < sample.size && mass + sample.weight * sample.values[c] < level;
       ++c) {
    mass += sample.weight * sample.values[c];
  }
  Bracket bracket{floor, INFINITY};
  if (c >= kMargin) bracket.high = std::max(sample.values[c - kMargin], floor);
  if (c + kMargin < sample.size) bracket.low = std::max(sample.values[c + kMargin], floor);
  return bracket;
}

// The cut by sorting all n values, from the largest down.
DensityCut SortedCut(const double* values, size_t n, double above, double level, double floor) {
  std::vector<double> all(values, values + n);
  std::sort(all.begin(), all.end(), std::greater<>());
  return CutOfSorted(all.data(), n, above, level, floor);
}

// The cut at `level` among `values` (n of them, in calendar order, left as
// they are; those below the floor never count, and together they hold about
// `mass`), given that the values above all of them hold `above`, starting
// from the bracket `first`: a selection that carries the sums along and never
// sorts more than a few values. Each round brackets the cut, and one pass
// sums the values above the bracket and keeps those within it, usually a
// fifth or fewer; when the cut lies outside, a second pass keeps the side it
// is on. Should the rounds keep most of the values twice, the rest are
// sorted, so a search takes a few passes at most. The rounds alternate
// between the two `buffers` (room for n + 8 each). Every step is fixed by the
// values alone, so the result is the same bits on every run.
DensityCut FindDensityCut(const StandardLoops& loops, const double* values, size_t n, double above,
                          double mass, Bracket bracket, double* const buffers[2], double level,
                          double floor) {
  const double* in = values;
  int slow_rounds = 0;
  for (int round = 0;; ++round) {
    if (round > 0) {
      if (n <= kSmallSet) return SmallCut(in, n, above, level, floor);
      if (slow_rounds >= 2) return SortedCut(in, n, above, level, floor);
      bracket = BracketOf(SampleOf(in, n, mass), above, level, floor);
    }
    double* out = buffers[round & 1];
    const size_t before = n;
    const Split split = loops.split(in, n, bracket.low, bracket.high, out);
    if (above + split.above >= level) {
      mass = split.above;
      n = loops.split(in, n, std::nextafter(bracket.high, INFINITY), INFINITY, out).kept;
    } else if (above + split.above + split.within < level) {
      above += split.above + split.within;
      mass -= split.above + split.within;
      n = loops.split(in, n, floor, std::nextafter(bracket.low, 0.0), out).kept;
    } else if (split.kept < n || split.kept <= kSmallSet) {
      above += split.above;
      mass = split.within;
      n = split.kept;
    } else if (bracket.low == bracket.high) {
      return {bracket.low, above};  // every value is the same, and the level is among them
    } else {
      // The bracket held every value: rare enough to sort them all.
      return SortedCut(in, n, above, level, floor);
    }
    if (n > before - before / 4) ++slow_rounds;
    in = out;
  }
}

// The sum of `values` in four interleaved parts, added in a fixed order. (The
// parts as two pairs, which stay in registers.)
double SumOf(std::span<const double> values) {
  DoublePair low = {0, 0}, high = {0, 0};
  size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    DoublePair a, b;
    std::memcpy(&a, values.data() + i, sizeof a);
    std::memcpy(&b, values.data() + i + 2, sizeof b);
    low += a;
    high += b;
  }
  for (; i < values.size(); ++i) low[0] += values[i];
  return (low[0] + low[1]) + (high[0] + high[1]);
}

// The runs of years chosen at `cut` among probability[begin, end), each with
// its share summed over its years. Every year is asked once, in calendar
// order: those above the threshold are taken, and those equal to it oldest
// first until the level is reached.
void CollectRuns(const StandardLoops& loops, std::span<const double> probability,
                 int32_t first_year, size_t begin, size_t end, DensityCut cut, double level,
                 std::vector<HpdInterval>& runs) {
  const double* p = probability.data();
  const double threshold = cut.threshold;
  double taken = cut.above;
  // Whether year i, at or above the threshold, is taken.
  const auto chosen = [&](size_t i) {
    if (p[i] > threshold) return true;
    if (taken >= level) return false;
    taken += p[i];
    return true;
  };
  size_t i = begin;
  for (;;) {
    i = loops.first_at_least(p, i, end, threshold);
    if (i == end) break;
    if (!chosen(i)) {
      ++i;
      continue;
    }
    const size_t from = i++;
    for (;;) {
      i = loops.first_at_most(p, i, end, threshold);
      if (i == end || p[i] < threshold || !chosen(i)) break;
      ++i;
    }
    runs.push_back({static_cast<int32_t>(first_year + static_cast<int64_t>(from)),
                    static_cast<int32_t>(first_year + static_cast<int64_t>(i - 1)),
                    SumOf(probability.subspan(from, i - from))});
    if (i < end) ++i;  // year i is not taken
  }
}

// Whatever lies outside a range holds more than 1 - level, so a year below
// (1 - level) / n is never in it: the search looks only at the years from the
// first to the last at or above half that, and the long tails stay out.
double FloorOf(size_t n) { return (1 - kLevel95) / (2 * static_cast<double>(n)); }

// HighestDensityRanges with the loops of a given width, the years at or above
// the floor being [begin, end).
void RangesOf(const StandardLoops& loops, std::span<const double> probability, int32_t first_year,
              size_t begin, size_t end, std::vector<double>& scratch,
              std::vector<HpdInterval>& hpd68, std::vector<HpdInterval>& hpd95) {
  hpd68.clear();
  hpd95.clear();
  if (begin >= end) return;  // no year reaches the floor: the values do not sum to 1
  const double floor = FloorOf(probability.size());
  const double* p = probability.data();
  const size_t span = end - begin;
  if (scratch.size() < 2 * (span + 8)) scratch.resize(2 * (span + 8));
  double* const buffers[2] = {scratch.data(), scratch.data() + span + 8};
  // Both searches start from the same sample. The years from the first to
  // the last at or above the floor hold nearly all of the probability.
  const Sample sample = SampleOf(p + begin, span, 1.0);
  const DensityCut cut95 =
      FindDensityCut(loops, p + begin, span, 0, 1.0, BracketOf(sample, 0, kLevel95, floor), buffers,
                     kLevel95, floor);
  CollectRuns(loops, probability, first_year, begin, end, cut95, kLevel95, hpd95);
  // Every year of the 68.3% range is in the 95.4% one.
  if (hpd95.empty()) return;
  const DensityCut cut68 =
      FindDensityCut(loops, p + begin, span, 0, 1.0, BracketOf(sample, 0, kLevel68, floor), buffers,
                     kLevel68, floor);
  CollectRuns(loops, probability, first_year, static_cast<size_t>(hpd95.front().from - first_year),
              static_cast<size_t>(hpd95.back().to - first_year) + 1, cut68, kLevel68, hpd68);
}

}  // namespace

void HighestDensityRanges(std::span<const double> probability, int32_t first_year,
                          std::vector<double>& scratch, std::vector<HpdInterval>& hpd68,
                          std::vector<HpdInterval>& hpd95) {
  const StandardLoops& loops = LoopsOf(StandardLanes::kWidest);
  const size_t n = probability.size();
  const size_t begin = loops.first_at_least(probability.data(), 0, n, FloorOf(n));
  const size_t end = begin == n ? n : loops.last_at_least(probability.data(), begin, n, FloorOf(n));
  RangesOf(loops, probability, first_year, begin, end, scratch, hpd68, hpd95);
}

void CalibrateStandard(const AnnualCurve& curve, const StandardInputs& inputs,
                       StandardResult& result) {
  CalibrateStandard(curve, inputs, result, StandardLanes::kWidest);
}

void CalibrateStandard(const AnnualCurve& curve, const StandardInputs& inputs,
                       StandardResult& result, StandardLanes lanes) {
  result.found = false;
  result.beyond.reset();
  result.cut_older = false;
  result.cut_younger = false;
  result.median = 0;
  result.likelihood_sum = 0;
  result.hpd68.clear();
  result.hpd95.clear();
  // The probabilities keep their buffer from call to call; a result without
  // ranges has none.
  if (!CheckStandardInputs(inputs)) {
    result.probability.clear();
    return;
  }
  // Within kBeyondSigmas of year y's age, the combined sigma being y's.
  const auto within = [&](int32_t y, double* distance) {
    const double d = inputs.age - curve.Age(y);
    *distance = d;
    const double reach = kBeyondSigmas * kBeyondSigmas *
                         (inputs.error * inputs.error + curve.SigmaOf(y) * curve.SigmaOf(y));
    return d * d <= reach;
  };
  double from_oldest = 0, from_youngest = 0;
  const bool near_oldest = within(curve.OldestAgeYear(), &from_oldest);
  const bool near_youngest = within(curve.YoungestAgeYear(), &from_youngest);
  if ((from_oldest > 0 && !near_oldest) || (from_youngest < 0 && !near_youngest)) {
    result.beyond = from_oldest > 0 ? CurveEnd::kOlder : CurveEnd::kYounger;
    result.probability.clear();
    return;
  }
  double ignored = 0;
  result.cut_older = from_oldest > 0 || within(curve.FirstYear(), &ignored);
  result.cut_younger = from_youngest < 0 || within(curve.LastYear(), &ignored);
  int32_t first = 0, last = 0;
  if (!curve.ReachOf(inputs.age, inputs.error, &first, &last)) {
    result.probability.clear();
    return;
  }
  const StandardLoops& loops = LoopsOf(lanes);
  const size_t n = static_cast<size_t>(last - first) + 1;
  result.first_year = first;
  result.probability.resize(n);  // every entry written below
  double* p = result.probability.data();
  const double total = loops.likelihoods(curve.AgesFrom(first), curve.SigmaSquaresFrom(first), n,
                                         inputs.age, inputs.error * inputs.error, p);
  // All underflowed: the reach holds only years of negligible likelihood.
  if (!(total > 0)) {
    result.probability.clear();
    return;
  }
  result.likelihood_sum = total;
  // The median is the first year whose cumulative share reaches 0.5.
  const Normalized normalized = loops.normalize(p, n, 1 / total, FloorOf(n));
  result.median = first + static_cast<int32_t>(normalized.median);
  RangesOf(loops, result.probability, first, normalized.begin, normalized.end, result.scratch,
           result.hpd68, result.hpd95);
  result.found = true;
}

std::string StandardRefusal(const AnnualCurve& curve, std::string_view curve_name,
                            const StandardInputs& inputs, const StandardResult& result) {
  if (auto accepted = CheckStandardInputs(inputs); !accepted) return accepted.error();
  if (result.beyond) {
    const int32_t year =
        *result.beyond == CurveEnd::kOlder ? curve.OldestAgeYear() : curve.YoungestAgeYear();
    return BeyondCurveText(inputs.age, *result.beyond, curve_name, curve.Age(year));
  }
  return "no calendar year of " + std::string(curve_name) + " comes near the age " +
         AgeText(inputs.age) + " BP";
}

std::string CutNote(const AnnualCurve& curve, std::string_view curve_name,
                    const StandardResult& result) {
  const std::string older = "cal BP " + std::to_string(1950 - int64_t{curve.FirstYear()});
  const std::string younger = "cal BP " + std::to_string(1950 - int64_t{curve.LastYear()});
  const std::string name(curve_name);
  if (result.cut_older && result.cut_younger) {
    return "the distribution is cut by both ends of " + name + " (" + older + " and " + younger +
           ")";
  }
  if (result.cut_older)
    return "the distribution is cut by the older end of " + name + " (" + older + ")";
  if (result.cut_younger) {
    return "the distribution is cut by the younger end of " + name + " (" + younger + ")";
  }
  return "";
}

std::string IntervalsText(std::span<const HpdInterval> intervals) {
  std::string text;
  for (const HpdInterval& interval : intervals) {
    char percent[32];
    std::snprintf(percent, sizeof percent, " %.1f%%", 100 * interval.probability);
    if (!text.empty()) text += ", ";
    text += YearText(interval.from) + " - " + YearText(interval.to) + percent;
  }
  return text;
}

}  // namespace kal
