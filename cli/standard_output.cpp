/*
 * Puts a fixed buffer in place of std::cout's and drains it through a writer on descriptor 1, so
 * failed writes come back as results instead of being lost. main calls OccupyClosedStandardStreams
 * first, which fills closed descriptors 0 to 2 with /dev/null, then creates a StandardOutput and
 * calls Finish after the command. Finish drains the buffer, restores std::cout's previous buffer
 * and closes descriptor 1.
 */
#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace kal::cli {

void OccupyClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // This skips descriptors that are open, as well as any whose check failed for a reason other
    // than being closed.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() gives the lowest free number, which is `fd` itself here.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

StandardOutput::StandardOutput() : output_(STDOUT_FILENO) {
  setp(buffer_, buffer_ + sizeof buffer_);
  previous_ = std::cout.rdbuf(this);
}

StandardOutput::~StandardOutput() {
  if (!finished_) Drain();
  std::cout.rdbuf(previous_);
}

bool StandardOutput::Drain() {
  const bool written =
      output_.Write(std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
  setp(buffer_, buffer_ + sizeof buffer_);
  return written;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StandardOutput::sync() { return Drain() ? 0 : -1; }

std::streamsize StandardOutput::xsputn(const char* text, std::streamsize count) {
  // Text that fits the remaining room is copied into the buffer. Longer text first drains the
  // buffer, to keep the bytes in order, then goes out directly. Returning 0 on failure makes the
  // stream mark itself bad.
  if (count <= epptr() - pptr()) {
    std::memcpy(pptr(), text, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  if (!Drain() || !output_.Write(std::string_view(text, static_cast<size_t>(count)))) return 0;
  return count;
}

bool StandardOutput::Write(std::string_view bytes) { return Drain() && output_.Write(bytes); }

Result<void> StandardOutput::Finish() {
  // Setting this first stops the destructor from draining again.
  finished_ = true;
  std::cout.flush();
  const bool written = Drain();
  std::cout.rdbuf(previous_);
  if (!written) return Error{"writing standard output failed: " + output_.problem()};
  // A file system may report a failed write only when the file closes.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    return Error{std::string("writing standard output failed: ") + std::strerror(errno)};
  }
  return {};
}

}  // namespace kal::cli
