// A date list read from a file or from standard input, its results written to
// an open file (standard output): the byte streams of batch/byte_streams.h
// over the C library's files, each failure in the system's own words.
#ifndef KAL_BATCH_LIST_FILES_H_
#define KAL_BATCH_LIST_FILES_H_

#include <cstdio>
#include <memory>
#include <string>

#include "batch/byte_streams.h"
#include "batch/date_list.h"
#include "core/result.h"

namespace kal::batch {

class FileSource {
 public:
  // Opens `path` for reading, "-" meaning standard input; the message says
  // why it cannot be: "cannot open PATH: No such file or directory".
  static Result<std::unique_ptr<FileSource>> Open(const std::string& path);

  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource();

  // Reads the file; valid while this FileSource lives.
  ByteSource Source();
  // The system's word on a failed read; empty while none failed.
  const std::string& problem() const { return problem_; }

 private:
  FileSource(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
  std::ptrdiff_t Read(char* buffer, std::size_t capacity);

  std::FILE* file_;
  bool owned_;  // closed here; standard input is not
  std::string problem_;
};

// Writes to `file`, which must stay open while the sink is used.
ByteSink FileSink(std::FILE* file);

// Ends a list run on files: flushes `output`, a failed flush turning a run
// that wrote everything into kOutputFailed, and adds the input's system word
// to the outcome's message when a read failed.
void FinishOnFiles(ListOutcome& outcome, const FileSource& input, std::FILE* output);

}  // namespace kal::batch

#endif  // KAL_BATCH_LIST_FILES_H_
