/*
 * Checks each lane width's standard loops (likelihoods, normalize, split and the first/last
 * searches) against slow scalar versions written out here, and demands identical bits rather than
 * closeness. Each test seeds a fixed mt19937_64, walks the lengths from Lengths(), builds inputs,
 * and computes the expected answer by the plain rule. It then calls LoopsOf(lanes) for every width
 * in kWidths on the same inputs. The expected sums copy the loops' grouping (pairs, eight
 * interleaved parts, blocks of eight), because a different addition order can change the last
 * bits.
 */
#include "core/standard_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/standard_definition.h"

namespace kal {
namespace {

// Every width listed here must reproduce the definition's bits exactly, not just the widest one.
constexpr StandardLanes kWidths[] = {StandardLanes::kWidest, StandardLanes::kFour,
                                     StandardLanes::kTwo};

// memcmp compares representations, so -0.0 and 0.0 differ and a NaN matches a NaN of the same
// bits, unlike EXPECT_EQ on doubles.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // The empty case skips memcmp, since an empty vector's data() may be null and memcmp on a null
  // pointer is undefined even for zero bytes.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Lengths around every width's blocks, and a few long ones.
std::vector<size_t> Lengths() {
  std::vector<size_t> lengths;
  // Every length up to 40 gives each width several full blocks plus every possible remainder.
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n : {63, 64, 65, 127, 1000, 4099}) lengths.push_back(n);
  return lengths;
}

// Positive values with many repeats, as a distribution's plateaus give.
std::vector<double> RoughValues(std::mt19937_64& random, size_t n) {
  std::vector<double> values(n);
  for (double& v : values) {
    // About a third of the values are k/64 with k from 0 to 7, giving zeros and exact ties; the
    // rest are distinct multiples of 2^-30 between 2^-30 and roughly 0.00093.
    v = random() % 3 == 0 ? static_cast<double>(random() % 8) / 64
                          : std::ldexp(static_cast<double>(random() % 1000000 + 1), -30);
  }
  return values;
}

TEST(StandardLoops, LikelihoodsAreTheDefinitionsBitsAtEveryWidth) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> age_of(0, 50000), sigma_of(0, 600), error_of(1, 3000);
  for (size_t n : Lengths()) {
    std::vector<double> ages(n), sigma_squares(n);
    for (size_t i = 0; i < n; ++i) {
      // Half the years near the age, so that every size of argument occurs,
      // the far ones clamped at e^-700 among them.
      ages[i] = i % 2 ? age_of(random) : 20000 + age_of(random) / 100;
      sigma_squares[i] = sigma_of(random) * sigma_of(random);
    }
    // The age stays within 250 of 20000, near the clustered even-index ages, and the error is at
    // most 60.
    const double age = 20000 + age_of(random) / 200, error = error_of(random) / 50;
    std::vector<double> expected(n);
    const double total = definition::Likelihoods(ages.data(), sigma_squares.data(), n, age,
                                                 error * error, expected.data());
    for (StandardLanes lanes : kWidths) {
      std::vector<double> got(n);
      const double sum = LoopsOf(lanes).likelihoods(ages.data(), sigma_squares.data(), n, age,
                                                    error * error, got.data());
      EXPECT_TRUE(SameBits(sum, total)) << n << " " << static_cast<int>(lanes);
      EXPECT_TRUE(SameBits(got, expected)) << n << " " << static_cast<int>(lanes);
    }
  }
}

TEST(StandardLoops, NormalizeScalesAndFindsTheMedianAndTheFloorsRange) {
  std::mt19937_64 random(12);
  for (size_t n : Lengths()) {
    for (int round = 0; round < 4; ++round) {
      std::vector<double> values = RoughValues(random, n);
      // Some runs of nothing at either end, as a distribution's tails give.
      for (size_t i = 0; i < n; ++i) {
        // The first quarter is always zeroed; odd rounds also zero everything past three quarters,
        // so both tails get tested.
        if (i < n / 4 || (round % 2 && i > 3 * n / 4)) values[i] = 0;
      }
      double sum = 0;
      for (double v : values) sum += v;
      // An all-zero input keeps a factor of 1 rather than dividing by zero.
      const double factor = sum > 0 ? 1 / sum : 1.0;
      // Round 3 uses an infinite floor that no value reaches; otherwise, for example with n = 9,
      // the floor is 0.05.
      const double floor = round == 3 ? INFINITY : 0.5 / static_cast<double>(n + 1);
      // The definition: scaled one by one; the median by blocks of eight and
      // then year by year; the range of the years at or above the floor.
      std::vector<double> scaled = values;
      for (double& v : scaled) v *= factor;
      double cumulative = 0;
      size_t median = 0;
      for (; median + 8 <= n; median += 8) {
        const double* p = scaled.data() + median;
        const double block = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
        if (cumulative + block >= 0.5) break;
        cumulative += block;
      }
      for (; median < n; ++median) {
        cumulative += scaled[median];
        if (cumulative >= 0.5) break;
      }
      size_t begin = 0, end = 0;
      while (begin < n && !(scaled[begin] >= floor)) ++begin;
      for (size_t i = begin; i < n; ++i) {
        if (scaled[i] >= floor) end = i + 1;
      }
      // When nothing reaches the floor, begin and end are both n, giving the empty range [n, n).
      if (begin == n) end = n;
      for (StandardLanes lanes : kWidths) {
        std::vector<double> got = values;
        const Normalized normalized = LoopsOf(lanes).normalize(got.data(), n, factor, floor);
        EXPECT_TRUE(SameBits(got, scaled)) << n;
        if (n > 0) {
          // If rounding keeps the running sum below 0.5, the scan stops at n, and the expected
          // index is clamped to the last year, as MedianIndex does.
          EXPECT_EQ(normalized.median, std::min(median, n - 1)) << n << " " << round;
        }
        EXPECT_EQ(normalized.begin, begin) << n << " " << round;
        EXPECT_EQ(normalized.end, end) << n << " " << round;
      }
    }
  }
}

TEST(StandardLoops, SplitKeepsTheBracketInOrderAndSumsInEightParts) {
  std::mt19937_64 random(13);
  for (size_t n : Lengths()) {
    const std::vector<double> values = RoughValues(random, n);
    // The bracket edges are taken from real values so the inclusive bounds are exercised; {1, 0}
    // keeps nothing and counts every positive value as above.
    const double pick = n > 0 ? values[random() % n] : 0.1;
    const struct {
      double low, high;
    } brackets[] = {{pick, pick},     {pick / 2, pick},      {0, pick},
                    {pick, INFINITY}, {-INFINITY, INFINITY}, {1, 0}};
    for (const auto& bracket : brackets) {
      std::vector<double> kept;
      double above[8] = {}, within[8] = {};
      for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        // Sums are split by index mod 8 and combined pairwise in total(), the order split must
        // follow to match bit for bit.
        above[i % 8] += v > bracket.high ? v : 0.0;
        if (v >= bracket.low && v <= bracket.high) {
          within[i % 8] += v;
          kept.push_back(v);
        }
      }
      const auto total = [](const double* part) {
        return ((part[0] + part[1]) + (part[2] + part[3])) +
               ((part[4] + part[5]) + (part[6] + part[7]));
      };
      for (StandardLanes lanes : kWidths) {
        for (bool in_place : {false, true}) {
          std::vector<double> buffer(n + 8, -1.0);
          // The in-place run passes the same array as both source and destination, so kept values
          // must be written without overtaking unread ones.
          if (in_place) std::copy(values.begin(), values.end(), buffer.begin());
          const Split split = LoopsOf(lanes).split(in_place ? buffer.data() : values.data(), n,
                                                   bracket.low, bracket.high, buffer.data());
          ASSERT_EQ(split.kept, kept.size()) << n;
          // Only the first split.kept slots are compared; the rest of the buffer is ignored.
          buffer.resize(split.kept);
          EXPECT_TRUE(SameBits(buffer, kept)) << n << " " << in_place;
          EXPECT_TRUE(SameBits(split.above, total(above))) << n;
          EXPECT_TRUE(SameBits(split.within, total(within))) << n;
        }
      }
    }
  }
}

TEST(StandardLoops, FirstAndLastFindTheLevelsEdges) {
  std::mt19937_64 random(14);
  for (size_t n : Lengths()) {
    const std::vector<double> values = RoughValues(random, n);
    const double level = n > 0 ? values[random() % n] : 0.5;
    for (size_t from = 0; from <= n; from += 1 + n / 7) {
      // When no value qualifies, at_least and at_most end at n, while last stays at from;
      // otherwise last is one past the final value at or above the level.
      size_t at_least = from, at_most = from, last = from;
      while (at_least < n && !(values[at_least] >= level)) ++at_least;
      while (at_most < n && !(values[at_most] <= level)) ++at_most;
      for (size_t i = from; i < n; ++i) {
        if (values[i] >= level) last = i + 1;
      }
      for (StandardLanes lanes : kWidths) {
        const StandardLoops& loops = LoopsOf(lanes);
        EXPECT_EQ(loops.first_at_least(values.data(), from, n, level), at_least) << n;
        EXPECT_EQ(loops.first_at_most(values.data(), from, n, level), at_most) << n;
        EXPECT_EQ(loops.last_at_least(values.data(), from, n, level), last) << n;
      }
    }
  }
}

}  // namespace
}  // namespace kal
