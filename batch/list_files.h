// A date list read from a file or from standard input, its results written to
// an open file descriptor (standard output): the byte streams of
// batch/byte_streams.h over the system's files, each failure in the system's
// own words.
#ifndef KAL_BATCH_LIST_FILES_H_
#define KAL_BATCH_LIST_FILES_H_

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "batch/byte_streams.h"
#include "core/result.h"

namespace kal::batch {

class FileSource {
 public:
  // Opens `path` for reading, "-" meaning standard input; the message says
  // why it cannot be: "cannot open PATH: No such file or directory". Once
  // `stop` (when given) holds a value other than 0, the source says
  // kSourceStopped: a pipe that brings nothing is watched for it too, so a
  // stop never waits for input.
  static Result<std::unique_ptr<FileSource>> Open(const std::string& path,
                                                  const std::atomic<int>* stop = nullptr);

  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource();

  // Reads the file; valid while this FileSource lives.
  ByteSource Source();
  // The system's word on a failed read; empty while none failed.
  const std::string& problem() const { return problem_; }

 private:
  FileSource(int fd, bool owned, const std::atomic<int>* stop)
      : fd_(fd), owned_(owned), stop_(stop) {}
  std::ptrdiff_t Read(char* buffer, std::size_t capacity);

  int fd_;
  bool owned_;  // closed here; standard input is not
  const std::atomic<int>* stop_;
  std::string problem_;
};

// An open file descriptor written whole: every byte of each write goes out,
// a write interrupted by a signal goes on where it stopped, and the first
// failure is kept in the system's words.
class FdOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  // False when this or an earlier write failed.
  bool Write(std::string_view bytes);
  // "No space left on device"; empty while no write failed.
  const std::string& problem() const { return problem_; }

 private:
  int fd_;
  std::string problem_;
};

// Writes to `output`, which must outlive the sink.
ByteSink SinkOf(FdOutput& output);

}  // namespace kal::batch

#endif  // KAL_BATCH_LIST_FILES_H_
