#include <cstdio>
#include <iostream>
#include <optional>

#include "batch/row_writer.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/calibration.h"
#include "core/curve_file.h"
#include "core/mixed_curve.h"
#include "core/numbers.h"
#include "core/standard_calibration.h"
#include "data/curves.h"

namespace kal::cli {

const std::string_view kCalibrateUsage =
    "kalibracja-cli calibrate AGE ERROR [--method spec|standard] [--curve CURVE] [--json]\n"
    "                         [--delta-r R --delta-r-error E]\n"
    "                         [--marine-fraction P --marine-fraction-error E]\n"
    "  Calibrates one radiocarbon age (years BP) with its one-sigma error. AGE and ERROR\n"
    "  are read as the window reads its boxes: a decimal integer with optional sign,\n"
    "  leading blanks skipped.\n"
    "  --method spec      the window's method (default): a Gaussian of width error + 5,\n"
    "                     and the 95% range, e.g. \"660BC - 440BC\"\n"
    "  --method standard  the curve's own sigma combined with the error: the median and\n"
    "                     the highest-density ranges at 68.3% and 95.4%, each interval\n"
    "                     with its probability\n"
    "  --curve CURVE      intcal20 (default), shcal20, marine20 or the path of a .14c file\n"
    "  --delta-r R, --delta-r-error E\n"
    "                     standard method: a reservoir offset (meant for marine20); the\n"
    "                     age calibrated is AGE - R with error sqrt(ERROR^2 + E^2); R may\n"
    "                     be negative\n"
    "  --marine-fraction P, --marine-fraction-error E\n"
    "                     standard method: a sample with a share P (0..1, error E) of\n"
    "                     marine carbon; the curve is the atmospheric one mixed with the\n"
    "                     marine curve of its generation (Marine20 for the 2020 curves),\n"
    "                     and --delta-r then shifts that marine curve\n"
    "  An age beyond what the curve reaches is said on standard error, exit status 1;\n"
    "  with --json the object is printed with an error_message. A standard result\n"
    "  whose distribution runs into an end of the curve carries a note.\n"
    "  --json             print one JSON object; spec: the keys age, error, sigma,\n"
    "                     range_first, range_last, centre_year, sum, lower, upper and\n"
    "                     text; standard: age, error, curve, median and hpd68 and hpd95,\n"
    "                     lists of {from, to, probability} (signed years, oldest first,\n"
    "                     probability in percent)\n";

namespace {

// Prints "kalibracja-cli: MESSAGE" on stderr and returns kExitFailed: the
// calculation ran, and its result is no calendar range.
int Failed(std::string_view message) {
  std::cerr << "kalibracja-cli: " << message << "\n";
  return kExitFailed;
}

// The marine mix of --marine-fraction P --marine-fraction-error E with the
// reservoir offset; nullopt without --marine-fraction.
Result<std::optional<MarineMix>> ReadMarineMix(const Arguments& args,
                                               const ReservoirOffset& offset) {
  const auto fraction = args.Value("--marine-fraction");
  const auto error = args.Value("--marine-fraction-error");
  if (!fraction) {
    if (error) return Error{"--marine-fraction-error goes with --marine-fraction"};
    return std::optional<MarineMix>();
  }
  const auto p = ParseScaledDecimal(*fraction);
  const auto e = ParseScaledDecimal(error.value_or("0"));
  if (!p)
    return Error{"--marine-fraction takes a decimal number from 0 to 1, not \"" + *fraction + "\""};
  if (!e) return Error{"--marine-fraction-error takes a decimal number, not \"" + *error + "\""};
  MarineMix mix;
  mix.fraction = static_cast<double>(*p) / kCurveScale;
  mix.fraction_error = static_cast<double>(*e) / kCurveScale;
  mix.delta_r = offset.delta_r;
  mix.delta_r_error = offset.delta_r_error;
  if (auto checked = CheckMarineMix(mix); !checked) return Error{checked.error()};
  return std::optional<MarineMix>(mix);
}

int RunWindowMethod(const Arguments& args, const Inputs& inputs) {
  auto curve = ResolveCurve(args.Value("--curve").value_or("intcal20"), CurveUse::kWindowMethod);
  if (!curve) return UsageError(curve.error());

  CalibrationState state = CalibrationStateFor(curve->table(), inputs.age, inputs.sigma);
  const CalibrationResult result = Calibrate(state);
  const auto beyond =
      CheckWindowWeight(curve->table(), curve->name(), {state.RangeFirst, state.RangeLast}, result,
                        inputs.age, inputs.sigma);

  if (!args.Flag("--json")) {
    if (!beyond) return Failed(beyond.error());
    std::cout << result.text << "\n";
    return kExitOk;
  }
  char sum[40];
  std::snprintf(sum, sizeof sum, "%.17g", result.sum);
  std::cout << "{\"age\":" << inputs.age << ",\"error\":" << inputs.error
            << ",\"sigma\":" << inputs.sigma << ",\"range_first\":" << state.RangeFirst
            << ",\"range_last\":" << state.RangeLast
            << ",\"centre_year\":" << CentreYear(state.RangeFirst, state.RangeLast)
            << ",\"sum\":" << sum << ",\"lower\":" << result.lower << ",\"upper\":" << result.upper
            << ",\"text\":" << batch::JsonString(result.text);
  if (!beyond) std::cout << ",\"error_message\":" << batch::JsonString(beyond.error());
  std::cout << "}\n";
  return beyond ? kExitOk : Failed(beyond.error());
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100 * share);
  return text;
}

std::string JsonIntervals(const std::vector<HpdInterval>& intervals) {
  std::string json = "[";
  for (const HpdInterval& interval : intervals) {
    if (json.size() > 1) json += ",";
    json += "{\"from\":" + IntToText(interval.from) + ",\"to\":" + IntToText(interval.to) +
            ",\"probability\":" + Percent(interval.probability) + "}";
  }
  return json + "]";
}

// One interval per line under its level, the years as the window writes them.
void PrintIntervals(std::ostream& out, std::string_view level,
                    const std::vector<HpdInterval>& intervals) {
  for (size_t i = 0; i < intervals.size(); ++i) {
    const std::string years = YearText(intervals[i].from) + " - " + YearText(intervals[i].to);
    const std::string percent = Percent(intervals[i].probability) + "%";
    char line[96];
    std::snprintf(line, sizeof line, "%-8s%-18s%6s\n", i == 0 ? std::string(level).c_str() : "",
                  years.c_str(), percent.c_str());
    out << line;
  }
}

int RunStandardMethod(const Arguments& args, const Inputs& inputs) {
  if (inputs.error <= 0) return UsageError("the standard method needs an error above 0");
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());
  auto curve = ResolveCurve(args.Value("--curve").value_or("intcal20"), CurveUse::kStandardMethod);
  if (!curve) return UsageError(curve.error());
  // With a marine fraction the reservoir offset belongs to the marine curve
  // mixed in, not to the measurement.
  const auto mix = ReadMarineMix(args, *offset);
  if (!mix) return UsageError(mix.error());
  if (*mix) {
    auto mixed = MixMarine(*curve, **mix);
    if (!mixed) return UsageError(mixed.error());
    curve = std::move(mixed);
  }

  const StandardInputs corrected =
      *mix ? StandardInputs{static_cast<double>(inputs.age), static_cast<double>(inputs.error)}
           : ReservoirCorrected(inputs.age, inputs.error, offset->delta_r, offset->delta_r_error);
  StandardResult result;
  CalibrateStandard(curve->annual(), corrected, result);
  const std::string refusal =
      result.found ? "" : StandardRefusal(curve->annual(), curve->name(), corrected, result);
  const std::string note = CutNote(curve->annual(), curve->name(), result);

  if (args.Flag("--json")) {
    std::cout << "{\"age\":" << inputs.age << ",\"error\":" << inputs.error
              << ",\"curve\":" << batch::JsonString(curve->name())
              << ",\"median\":" << result.median << ",\"hpd68\":" << JsonIntervals(result.hpd68)
              << ",\"hpd95\":" << JsonIntervals(result.hpd95);
    if (!note.empty()) std::cout << ",\"note\":" << batch::JsonString(note);
    if (!result.found) std::cout << ",\"error_message\":" << batch::JsonString(refusal);
    std::cout << "}\n";
    return result.found ? kExitOk : Failed(refusal);
  }
  if (!result.found) return Failed(refusal);
  std::cout << curve->name() << ", " << inputs.age << " ± " << inputs.error << " BP";
  if (offset->given && !*mix) {
    std::cout << ", ΔR " << offset->delta_r << " ± " << offset->delta_r_error;
  }
  std::cout << "\nmedian  " << YearText(result.median) << "\n";
  PrintIntervals(std::cout, "68.3%", result.hpd68);
  PrintIntervals(std::cout, "95.4%", result.hpd95);
  if (!note.empty()) std::cout << "note: " << note << "\n";
  return kExitOk;
}

}  // namespace

int RunCalibrate(const std::vector<std::string>& raw) {
  const Arguments args(raw,
                       {"--curve", "--method", "--delta-r", "--delta-r-error", "--marine-fraction",
                        "--marine-fraction-error"},
                       {"--json"});
  if (!args.problem().empty()) return UsageError(args.problem());
  if (args.positionals().size() != 2) return UsageError("calibrate needs AGE and ERROR");
  const std::string method = args.Value("--method").value_or("spec");
  if (method != "spec" && method != "standard") {
    return UsageError("unknown method \"" + method + "\": give spec or standard");
  }
  if (method == "spec" && (args.Value("--delta-r") || args.Value("--delta-r-error"))) {
    return UsageError("--delta-r and --delta-r-error belong to the standard method");
  }
  if (method == "spec" &&
      (args.Value("--marine-fraction") || args.Value("--marine-fraction-error"))) {
    return UsageError("--marine-fraction belongs to the standard method");
  }
  const auto inputs = ReadInputs(args.positionals()[0], args.positionals()[1]);
  if (!inputs) return UsageError(inputs.error());
  return method == "spec" ? RunWindowMethod(args, *inputs) : RunStandardMethod(args, *inputs);
}

}  // namespace kal::cli
