#include "batch/list_files.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kal::batch {
namespace {

// How often a pipe that brings nothing is checked for a stop.
constexpr int kStopCheckMilliseconds = 50;

}  // namespace

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path,
                                                     const std::atomic<int>* stop) {
  if (path == "-") return std::unique_ptr<FileSource>(new FileSource(STDIN_FILENO, false, stop));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  return std::unique_ptr<FileSource>(new FileSource(fd, true, stop));
}

FileSource::~FileSource() {
  if (owned_) ::close(fd_);
}

ByteSource FileSource::Source() {
  return [this](char* buffer, std::size_t capacity) { return Read(buffer, capacity); };
}

std::ptrdiff_t FileSource::Read(char* buffer, std::size_t capacity) {
  for (;;) {
    if (stop_ != nullptr && stop_->load() != 0) return kSourceStopped;
    if (stop_ != nullptr) {
      // Wait for input a little at a time, so that a stop is seen even when
      // the signal went to another thread than the one reading.
      pollfd wait{fd_, POLLIN, 0};
      const int ready = ::poll(&wait, 1, kStopCheckMilliseconds);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    }
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    problem_ = std::strerror(errno);
    return kSourceFailed;
  }
}

bool FdOutput::Write(std::string_view bytes) {
  if (!problem_.empty()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem_ = n < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ByteSink SinkOf(FdOutput& output) {
  return [&output](std::string_view bytes) { return output.Write(bytes); };
}

}  // namespace kal::batch
