// What the list benchmarks share: a regional database's mix of dates,
// generated with a fixed seed, and a list's text held in memory and read as
// the list commands read a file.
#ifndef KAL_BENCH_DATE_LISTS_H_
#define KAL_BENCH_DATE_LISTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/byte_streams.h"

namespace kal::bench {

struct Date {
  int32_t age;
  int32_t error;
};

// Ages evenly from `youngest` to `oldest` years BP; errors 20 to 100 years
// for 85% of the dates, 101 to 400 for 12% and 401 to `largest_error` for
// the rest, those above 100 rounded down to 5 years and those above 400 to
// `rounding_above_400`, as laboratories report them.
struct DateMix {
  int32_t youngest;
  int32_t oldest;
  int32_t largest_error;
  int32_t rounding_above_400;
};

// `count` dates of the mix; the seed is fixed, so every run has the same.
inline std::vector<Date> GeneratedDates(int count, const DateMix& mix) {
  std::mt19937 random(20240615);
  std::uniform_int_distribution<int32_t> ages(mix.youngest, mix.oldest);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::uniform_int_distribution<int32_t> small(20, 100), medium(101, 400),
      large(401, mix.largest_error);
  std::vector<Date> dates;
  dates.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double r = share(random);
    int32_t error = r < 0.85 ? small(random) : r < 0.97 ? medium(random) : large(random);
    if (error > 100) error -= error % (error > 400 ? mix.rounding_above_400 : 5);
    dates.push_back(Date{ages(random), error});
  }
  return dates;
}

// A source that reads `text` (which must outlive it) as a file is read.
inline batch::ByteSource SourceOf(const std::string& text) {
  auto at = std::make_shared<std::size_t>(0);
  return [&text, at](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    const std::size_t n = std::min(capacity, text.size() - *at);
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

}  // namespace kal::bench

#endif  // KAL_BENCH_DATE_LISTS_H_
