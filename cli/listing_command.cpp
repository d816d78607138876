#include <iostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/calibration.h"
#include "data/curves.h"
#include "export/distribution_export.h"

namespace kal::cli {

const std::string_view kListingUsage =
    "kalibracja-cli listing AGE ERROR [--curve CURVE] [--rsi NAME]\n"
    "  Calibrates AGE and ERROR as calibrate --method window does and prints the\n"
    "  window's normalised distribution as the window's export lists it: one line per\n"
    "  calendar year, the signed year (negative BC), a tab and the value with five\n"
    "  decimals, each line ending in CR LF. An age beyond the curve is said, with exit\n"
    "  status 1, and no file is written.\n"
    "  --curve CURVE  a curve name below (intcal20 by default) or a .14c file\n"
    "  --rsi NAME     also write the file \"Data NAME.rsi\" in the current directory:\n"
    "                 little-endian 32-bit floats, the first and the last year, then one\n"
    "                 value per year. An existing file is replaced only when the new one\n"
    "                 is complete; a failure leaves it as it was and exits with 1.\n";

namespace {

// The export's roles on the command line: the name comes from --rsi, the
// listing is not shown, and its copy goes to standard output.
class ListingOutput final : public ExportWindow {
 public:
  explicit ListingOutput(std::string name) : name_(std::move(name)) {}
  std::string NameText() override { return name_; }
  void ClearListing() override {}
  void AppendListingLine(std::string_view) override {}
  void CopyListing(std::string_view text) override {
    // Written as bytes (the CR LF line ends are part of the listing); a
    // failure to write them is the program's to report, at its end.
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

 private:
  std::string name_;
};

}  // namespace

int RunListing(const std::vector<std::string>& raw) {
  const Arguments args(raw, {"--curve", "--rsi"}, {});
  if (!args.problem().empty()) return UsageError(args.problem());
  if (args.positionals().empty()) return UsageError("listing needs AGE and ERROR");
  const auto date = ReadWindowDate(args);
  if (!date) return UsageError(date.error());

  CalibrationState state =
      CalibrationStateFor(date->curve.table(), date->inputs.age, date->inputs.sigma);
  const CalibrationResult result = Calibrate(state);
  // An age beyond the curve has no distribution to list, nor a file to write.
  if (auto weight = WindowWeightOf(*date, state, result); !weight) {
    return Failure(weight.error());
  }

  ListingOutput output(args.Value("--rsi").value_or(""));
  if (const auto failure = ExportDistribution(state, output, SystemExportFiles())) {
    return Failure(WriteFailure("\"Data " + output.NameText() + ".rsi\"", *failure));
  }
  return kExitOk;
}

}  // namespace kal::cli
