// kalibracja-cli: the calculations of the window, without a window, for
// scripts and batch work.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/standard_output.h"
#include "data/curves.h"

namespace kal::cli {

namespace {

// Named fields keep clang-format from packing the table into columns.
const Command kCommands[] = {
    {.name = "calibrate", .usage = kCalibrateUsage, .run = RunCalibrate},
    {.name = "plot", .usage = kPlotUsage, .run = RunPlot},
    {.name = "listing", .usage = kListingUsage, .run = RunListing},
    {.name = "batch", .usage = kBatchUsage, .run = RunBatch},
    {.name = "figure", .usage = kFigureUsage, .run = RunFigure},
    {.name = "sum", .usage = kSumUsage, .run = RunSum},
    {.name = "combine", .usage = kCombineUsage, .run = RunCombine},
};

void PrintHelp(std::ostream& out) {
  out << "Usage: kalibracja-cli COMMAND [ARGUMENTS]\n"
         "Calibrates radiocarbon ages into calendar years.\n\n";
  for (const Command& command : kCommands) out << command.usage << "\n";
  out << kal::CurveHelp() << "\n"
      << "Exit status: 0 success, 1 the command failed, 2 bad arguments or input.\n"
         "kalibracja-cli COMMAND --help prints one command's help; --version the version.\n";
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    PrintHelp(std::cerr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "kalibracja-cli " << KAL_VERSION << "\n";
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
      if (arg == "--help" || arg == "-h") {
        std::cout << command.usage << "\n" << kal::CurveHelp();
        return kExitOk;
      }
    }
    return command.run(rest);
  }
  return UsageError("unknown command \"" + args[0] + "\"; see kalibracja-cli --help");
}

}  // namespace
}  // namespace kal::cli

int main(int argc, char** argv) {
  using namespace kal::cli;
  OccupyClosedStandardStreams();
  // A write beyond a file-size limit fails (EFBIG) and is reported like any
  // other, instead of the signal ending the program with a file half made.
  std::signal(SIGXFSZ, SIG_IGN);
  StandardOutput output;
  int status = Run(std::vector<std::string>(argv + 1, argv + argc));
  if (auto finished = output.Finish(); !finished) {
    std::cerr << "kalibracja-cli: " << finished.error() << "\n";
    if (status == kExitOk) status = kExitFailed;
  }
  return status;
}
