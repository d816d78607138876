// Where a date list's bytes come from and where its results go: two plain
// functions, so that a list can be read from a file, a pipe or memory, and
// written anywhere, a test's string included.
#ifndef KAL_BATCH_BYTE_STREAMS_H_
#define KAL_BATCH_BYTE_STREAMS_H_

#include <cstddef>
#include <functional>
#include <string_view>

namespace kal::batch {

// Fills `buffer` with up to `capacity` bytes: the count read, 0 at the end of
// the input, kSourceFailed when reading failed (the source keeps its own
// message) or kSourceStopped when the reading was asked to stop (a signal):
// the input is then cut wherever it happened to be.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t capacity)>;
inline constexpr std::ptrdiff_t kSourceFailed = -1;
inline constexpr std::ptrdiff_t kSourceStopped = -2;

// Takes output bytes; false when writing failed.
using ByteSink = std::function<bool(std::string_view bytes)>;

}  // namespace kal::batch

#endif  // KAL_BATCH_BYTE_STREAMS_H_
