#include "batch/list_files.h"

#include <cerrno>
#include <cstring>

namespace kal::batch {

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path) {
  if (path == "-") return std::unique_ptr<FileSource>(new FileSource(stdin, false));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  return std::unique_ptr<FileSource>(new FileSource(file, true));
}

FileSource::~FileSource() {
  if (owned_) std::fclose(file_);
}

ByteSource FileSource::Source() {
  return [this](char* buffer, std::size_t capacity) { return Read(buffer, capacity); };
}

std::ptrdiff_t FileSource::Read(char* buffer, std::size_t capacity) {
  const std::size_t n = std::fread(buffer, 1, capacity, file_);
  if (n == 0 && std::ferror(file_)) {
    problem_ = std::strerror(errno);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(n);
}

ByteSink FileSink(std::FILE* file) {
  return [file](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
}

void FinishOnFiles(ListOutcome& outcome, const FileSource& input, std::FILE* output) {
  if (std::fflush(output) != 0 && outcome.end == ListEnd::kEveryRow) {
    outcome.end = ListEnd::kOutputFailed;
    outcome.message = "writing the output failed";
  }
  if (!input.problem().empty()) outcome.message += ": " + input.problem();
}

}  // namespace kal::batch
