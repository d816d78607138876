// Standard output as the command line writes it: every byte written or the
// failure said. std::cout goes through a buffer of ours onto descriptor 1,
// which keeps the system's word for the first failed write; at the end the
// last bytes are written and the descriptor closed, and a failure at any of
// these steps becomes the command's ("writing standard output failed: No
// space left on device", exit status 1) instead of a success that lost its
// output.
#ifndef KAL_CLI_STANDARD_OUTPUT_H_
#define KAL_CLI_STANDARD_OUTPUT_H_

#include <streambuf>

#include "batch/list_files.h"
#include "core/result.h"

namespace kal::cli {

// Descriptors 0, 1 and 2 that the program was started without are opened on
// /dev/null the wrong way round (standard output for reading only), so that
// no file the program opens takes their number and every use of them fails
// as on a closed descriptor.
void OccupyClosedStandardStreams();

class StandardOutput final : private std::streambuf {
 public:
  // Puts itself under std::cout until Finish or destruction.
  StandardOutput();
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes bytes straight to standard output, after what std::cout holds.
  bool Write(std::string_view bytes);

  // Writes what is left, closes standard output and says whether every byte
  // went out.
  Result<void> Finish();

 private:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  bool Drain();

  char buffer_[1 << 14];
  batch::FdOutput output_;
  std::streambuf* previous_ = nullptr;
  bool finished_ = false;
};

}  // namespace kal::cli

#endif  // KAL_CLI_STANDARD_OUTPUT_H_
