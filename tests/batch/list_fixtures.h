// What the date list tests share: a text in memory handed to a list as the
// bytes it reads (whole, in small chunks, or stopped part way as a signal
// stops it), the output it writes kept in a string, a text split in lines,
// and the columns of results every list ends with.
#ifndef KAL_TESTS_BATCH_LIST_FIXTURES_H_
#define KAL_TESTS_BATCH_LIST_FIXTURES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/byte_streams.h"

namespace kal::batch::testing {

// The columns a list of calibrated dates ends with, after its own: the
// median and the intervals, the note and the row's error message.
inline const std::string kResultColumns =
    "median,median_bp,median_text,hpd68,hpd95,note,error_message";

// A source that hands out `text` at most `step` bytes at a time, so that
// records and line ends may fall across chunk boundaries.
inline ByteSource SourceOf(const std::string& text, std::size_t step = SIZE_MAX) {
  auto at = std::make_shared<std::size_t>(0);
  return [text, step, at](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    const std::size_t n = std::min({step, capacity, text.size() - *at});
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

// A source that hands out the first `cut` bytes of `text`, then says it was
// asked to stop.
inline ByteSource StoppedSourceOf(const std::string& text, std::size_t cut) {
  auto at = std::make_shared<std::size_t>(0);
  return [text, cut, at](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    if (*at == cut) return kSourceStopped;
    const std::size_t n = std::min(capacity, cut - *at);
    std::memcpy(buffer, text.data() + *at, n);
    *at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

// A sink that appends every write to `output` and never fails.
inline ByteSink KeptIn(std::string& output) {
  return [&output](std::string_view bytes) {
    output += bytes;
    return true;
  };
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kal::batch::testing

#endif  // KAL_TESTS_BATCH_LIST_FIXTURES_H_
