/*
 * Runs the calibrate command. RunCalibrate parses the raw arguments against the options it
 * accepts, reads the method and hands the same Arguments to one of two paths. The window path
 * reads whole-number AGE and ERROR and calibrates through CalibrationState and Calibrate. It
 * prints the range text or a JSON object of the state and sums. The standard path reads the
 * measurement, year style, reservoir offset, curve and optional marine mix, calibrates on the
 * curve's annual table, and prints a summary, a CSV or JSON distribution, or a JSON object. Bad
 * input returns through UsageError, and an age the curve cannot place returns through Failure.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "batch/row_writer.h"
#include "batch/standard_texts.h"
#include "batch/sum_rows.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/calibration.h"
#include "core/mixed_curve.h"
#include "core/numbers.h"
#include "core/standard_calibration.h"
#include "data/curves.h"

namespace kal::cli {

// The help text for the command. Every option it names must also appear in the lists RunCalibrate
// gives Arguments, or Arguments refuses that option as unknown.
const std::string_view kCalibrateUsage =
    "kalibracja-cli calibrate AGE ERROR [--curve CURVE] [--years bc-ad|cal-bp|signed] [--json]\n"
    "                         [--delta-r R --delta-r-error E] [--method standard|window]\n"
    "                         [--marine-fraction P --marine-fraction-error E] [--distribution]\n"
    "kalibracja-cli calibrate --f14c F ERR | --pmc P ERR [options as above]\n"
    "  Calibrates one radiocarbon age (years BP) with its one-sigma error, written\n"
    "  \"2500 50\", \"2500±50\", \"2500 ± 50\" or \"2500+-50\" (a trailing BP is allowed).\n"
    "  AGE and ERROR are read as the window reads its boxes: whole numbers, leading\n"
    "  blanks skipped.\n"
    "  By the standard method: the curve's own sigma combined with the error, the median\n"
    "  and the highest-density ranges at 68.3% and 95.4%, each interval with its share\n"
    "  (intervals below 0.05% are left out of the text, not of the JSON). An age of 0 or\n"
    "  below is calibrated wherever the curve reaches it; the error must be above 0.\n"
    "  --f14c F ERR       the measurement as fraction modern carbon: the age is\n"
    "                     -8033 ln F with error 8033 ERR / F\n"
    "  --pmc P ERR        the same in percent modern carbon (P = 100 F)\n"
    "  --curve CURVE      a curve name below (intcal20 by default) or a .14c file\n"
    "  --delta-r R, --delta-r-error E\n"
    "                     a reservoir offset (meant for marine20): the age calibrated is\n"
    "                     AGE - R with error sqrt(ERROR^2 + E^2); R may be negative\n"
    "  --marine-fraction P, --marine-fraction-error E\n"
    "                     a sample with a share P (0..1, error E) of marine carbon: the\n"
    "                     curve is mixed with the marine curve of its generation\n"
    "                     (Marine20 for the 2020 curves), and --delta-r then shifts that\n"
    "                     marine curve\n"
    "  --years STYLE      bc-ad (default; historical, no year 0: 789 BC, AD 1), cal-bp\n"
    "                     (years before 1950), or signed (the program's own years: year 0\n"
    "                     is 1 BC, -788 is 789 BC)\n"
    "  --json             one JSON object: age, error, curve, years, median, median_bp,\n"
    "                     median_text, hpd68 and hpd95, lists of {from, to, from_bp,\n"
    "                     to_bp, from_text, to_text, probability} (signed years, cal BP,\n"
    "                     the texts in the chosen years; oldest first; percent), and\n"
    "                     note (where an end of the curve cuts the distribution)\n"
    "  --distribution     the distribution itself: one row per calendar year from the\n"
    "                     oldest the calculation reaches (cal_bp, year in the chosen\n"
    "                     years, probability), as CSV instead of the summary, or with\n"
    "                     --json as the list distribution of {cal_bp, year, probability}\n"
    "  --method window    the window's method instead: a Gaussian of width error + 5 and\n"
    "                     the 95% range as the window writes it (\"779BC - 427BC\"); takes\n"
    "                     AGE and ERROR only. With --json: the keys age, error, sigma,\n"
    "                     range_first, range_last, centre_year, sum, lower, upper, text\n"
    "  An age beyond what the curve reaches is said on stderr, with exit status 1\n"
    "  (with --json the object carries it as error_message).\n";

namespace {

// Option checks come first, so a ΔR, marine fraction, F14C, pMC or --years is refused with its own
// message before the date is read. In text mode a failed weight check prints nothing on stdout. In
// JSON mode the object is printed anyway and the failure status is still returned.
int RunWindowMethod(const Arguments& args) {
  if (auto allowed = CheckWindowMethodOptions(args); !allowed) return UsageError(allowed.error());
  if (args.positionals().empty()) return UsageError("calibrate needs AGE and ERROR");
  const auto date = ReadWindowDate(args);
  if (!date) return UsageError(date.error());
  const Inputs& inputs = date->inputs;

  CalibrationState state = CalibrationStateFor(date->curve.table(), inputs.age, inputs.sigma);
  const CalibrationResult result = Calibrate(state);
  // An age beyond the curve has no range, whatever "0AD - 0AD" would say.
  const auto weight = WindowWeightOf(*date, state, result);

  if (!args.Flag("--json")) {
    if (!weight) return Failure(weight.error());
    std::cout << result.text << "\n";
    return kExitOk;
  }
  // %.17g keeps enough digits for the double to read back unchanged, and 40 bytes leaves room for
  // any such number with its sign and exponent.
  char sum[40];
  std::snprintf(sum, sizeof sum, "%.17g", result.sum);
  std::cout << "{\"age\":" << inputs.age << ",\"error\":" << inputs.error
            << ",\"sigma\":" << inputs.sigma << ",\"range_first\":" << state.RangeFirst
            << ",\"range_last\":" << state.RangeLast
            << ",\"centre_year\":" << CentreYear(state.RangeFirst, state.RangeLast)
            << ",\"sum\":" << sum << ",\"lower\":" << result.lower << ",\"upper\":" << result.upper
            << ",\"text\":" << batch::JsonString(result.text);
  // error_message is added only when the weight check fails, after all the other keys, and the
  // closing brace follows either way.
  if (!weight) std::cout << ",\"error_message\":" << batch::JsonString(weight.error());
  std::cout << "}\n";
  return weight ? kExitOk : Failure(weight.error());
}

// The characters a UTF-8 text takes on a terminal, for the columns to line up.
size_t Width(std::string_view text) {
  size_t width = 0;
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). "±" is the two bytes 0xC2
  // 0xB1 and counts once, so "2500 ± 50" has 10 bytes and width 9.
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

// The measurement as the user gave it: "2500 ± 50 BP", or "F14C 1.2 ± 0.005
// (-1465 ± 33 BP)".
std::string MeasurementText(const GivenMeasurement& given) {
  const Measurement& m = given.measurement;
  if (given.unit.empty()) return DecimalText(m.age) + " ± " + DecimalText(m.error) + " BP";
  // The value as given comes first, then the age and error derived from it, rounded to whole
  // years. Adding 0.0 turns a negative zero from rounding, such as nearbyint(-0.3), into plain
  // zero.
  return given.unit + " " + DecimalText(given.value) + " ± " + DecimalText(given.value_error) +
         " (" + DecimalText(std::nearbyint(m.age) + 0.0) + " ± " +
         DecimalText(std::nearbyint(m.error)) + " BP)";
}

// The intervals text shows, one per line under its level, the ranges lined
// up in `width` characters and the shares right-aligned after them.
void PrintIntervals(std::string& out, std::string_view level,
                    const std::vector<HpdInterval>& intervals, YearStyle years, size_t width) {
  bool first = true;
  for (const HpdInterval& interval : intervals) {
    // Intervals that batch::ShownInText rejects are skipped here, though the caller still counted
    // them when it chose the width.
    if (!batch::ShownInText(interval)) continue;
    const std::string range = CalendarRangeText(interval.from, interval.to, years);
    const std::string percent = batch::PercentText(interval.probability) + "%";
    // On the first line of a level the label is padded to 8 columns ("68.3%" plus three blanks).
    // The level's later lines start with 8 blanks instead.
    out += first ? std::string(level) + std::string(8 - level.size(), ' ') : std::string(8, ' ');
    // The blanks make each percent end 8 columns after the widest range. With width 14, a range of
    // width 12 and "5.2%" (4 characters), that is 14 - 12 + 2 + 6 - 4 = 6 blanks.
    out += range + std::string(width - Width(range) + 2 + 6 - percent.size(), ' ') + percent + "\n";
    first = false;
  }
}

// The marine mix of --marine-fraction P --marine-fraction-error E with the
// reservoir offset; nullopt without --marine-fraction.
Result<std::optional<MarineMix>> ReadMarineMix(const Arguments& args,
                                               const ReservoirOffset& offset) {
  const auto fraction = args.Value("--marine-fraction");
  const auto error = args.Value("--marine-fraction-error");
  // Without --marine-fraction there is simply no mix, which is not an error, but a lone
  // --marine-fraction-error is refused.
  if (!fraction) {
    if (error) return Error{"--marine-fraction-error goes with --marine-fraction"};
    return std::optional<MarineMix>();
  }
  const auto p = ReadDecimal(*fraction);
  if (!p) return Error{"--marine-fraction: " + p.error()};
  // A missing error reads as "0", so a fraction given without its error is taken as exact.
  const auto e = ReadDecimal(error.value_or("0"));
  if (!e) return Error{"--marine-fraction-error: " + e.error()};
  // The ΔR and its error go into the mix, so they shift the marine curve mixed in rather than the
  // measured age.
  const MarineMix mix{*p, *e, offset.delta_r, offset.delta_r_error};
  if (auto checked = CheckMarineMix(mix); !checked) return Error{checked.error()};
  return std::optional<MarineMix>(mix);
}

int RunStandardMethod(const Arguments& args) {
  // Either positionals or one of the measurement options is needed. Whether they are well formed
  // is left to ReadMeasurement.
  if (args.positionals().empty() && !args.Has("--f14c") && !args.Has("--pmc")) {
    return UsageError("calibrate needs AGE and ERROR, or --f14c F ERR, or --pmc P ERR");
  }
  const auto given = ReadMeasurement(args);
  if (!given) return UsageError(given.error());
  const auto years = ReadYears(args);
  if (!years) return UsageError(years.error());
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());
  // Without --curve the curve is intcal20, and ResolveCurve is told it serves the standard method.
  auto curve = ResolveCurve(args.Value("--curve").value_or("intcal20"), CurveUse::kStandardMethod);
  if (!curve) return UsageError(curve.error());
  // With a marine fraction the reservoir offset belongs to the marine curve
  // mixed in, not to the measurement.
  const auto mix = ReadMarineMix(args, *offset);
  if (!mix) return UsageError(mix.error());
  // The mixed curve replaces the chosen one, so everything below, its name included, uses the mix.
  if (*mix) {
    auto mixed = MixMarine(*curve, **mix);
    if (!mixed) return UsageError(mixed.error());
    curve = std::move(mixed);
  }

  const Measurement& measured = given->measurement;
  // Without a mix, ReservoirCorrected applies the offset here to the age and error. With a mix,
  // they are passed on unchanged.
  const StandardInputs corrected = *mix
                                       ? StandardInputs{measured.age, measured.error}
                                       : ReservoirCorrected(measured.age, measured.error,
                                                            offset->delta_r, offset->delta_r_error);
  StandardResult result;
  CalibrateStandard(curve->annual(), corrected, result);
  // The refusal is built only when CalibrateStandard found nothing, and the note only when it
  // found a result, so at most one of the two is non-empty.
  const std::string refusal =
      result.found ? std::string()
                   : StandardRefusal(curve->annual(), curve->name(), corrected, result);
  const std::string note = result.found ? CutNote(curve->annual(), curve->name(), result) : "";

  std::string out;
  if (args.Flag("--json")) {
    // The JSON keeps the age in years BP, derived from the value where F14C or pMC was given, and
    // then adds that given value under the key f14c or pmc.
    out = "{\"age\":" + DecimalText(measured.age) + ",\"error\":" + DecimalText(measured.error);
    if (!given->unit.empty()) {
      const std::string key = given->unit == "F14C" ? "f14c" : "pmc";
      out += ",\"" + key + "\":" + DecimalText(given->value) + ",\"" + key +
             "_error\":" + DecimalText(given->value_error);
    }
    if (offset->given) {
      out += ",\"delta_r\":" + DecimalText(offset->delta_r) +
             ",\"delta_r_error\":" + DecimalText(offset->delta_r_error);
    }
    if (*mix) {
      out += ",\"marine_fraction\":" + DecimalText((*mix)->fraction) +
             ",\"marine_fraction_error\":" + DecimalText((*mix)->fraction_error);
    }
    out += ",\"curve\":" + batch::JsonString(curve->name()) +
           ",\"years\":" + batch::JsonString(YearStyleName(*years));
    // A refusal still prints the inputs with error_message, then returns the failure status with
    // the message on stderr.
    if (!result.found) {
      std::cout << out << ",\"error_message\":" << batch::JsonString(refusal) << "}\n";
      return Failure(refusal);
    }
    out += ",";
    batch::AppendMedianJson(out, result.median, *years);
    out += ",\"hpd68\":";
    batch::AppendIntervalsJson(out, result.hpd68, *years);
    out += ",\"hpd95\":";
    batch::AppendIntervalsJson(out, result.hpd95, *years);
    out += ",\"note\":" + batch::JsonString(note);
    if (args.Flag("--distribution")) {
      out += ",\"distribution\":[";
      for (size_t i = 0; i < result.probability.size(); ++i) {
        // Index i stands for the signed calendar year first_year + i. With first_year -800, index
        // 3 is -797.
        const int32_t year = result.first_year + static_cast<int32_t>(i);
        if (i > 0) out += ',';
        out += "{\"cal_bp\":" + IntToText(CalBpOfYear(year)) +
               ",\"year\":" + batch::JsonString(CalendarYearText(year, *years)) +
               ",\"probability\":" + batch::ShortestText(result.probability[i]) + "}";
      }
      out += ']';
    }
    out += "}\n";
    std::cout << out;
    return kExitOk;
  }
  // Outside JSON a refusal goes to stderr only, before any CSV or summary is started.
  if (!result.found) return Failure(refusal);
  if (args.Flag("--distribution")) {
    out = "cal_bp,year,probability\n";
    for (size_t i = 0; i < result.probability.size(); ++i) {
      const int32_t year = result.first_year + static_cast<int32_t>(i);
      out += IntToText(CalBpOfYear(year)) + "," + CalendarYearText(year, *years) + "," +
             batch::ShortestText(result.probability[i]) + "\n";
    }
    std::cout << out;
    return kExitOk;
  }
  out = curve->name() + ", " + MeasurementText(*given);
  if (offset->given && !*mix) {  // a mixed curve's name carries its offset
    out += ", \u0394R " + DecimalText(offset->delta_r) + " ± " + DecimalText(offset->delta_r_error);
  }
  out += "\nmedian  " + CalendarYearText(result.median, *years) + "\n";
  // The range column is at least 12 characters wide and widens to the longest range of both
  // levels, so the 68.3% and 95.4% blocks line up with each other.
  size_t width = 12;
  for (const auto* intervals : {&result.hpd68, &result.hpd95}) {
    for (const HpdInterval& interval : *intervals) {
      width = std::max(width, Width(CalendarRangeText(interval.from, interval.to, *years)));
    }
  }
  PrintIntervals(out, "68.3%", result.hpd68, *years, width);
  PrintIntervals(out, "95.4%", result.hpd95, *years, width);
  if (!note.empty()) out += "note    " + note + "\n";
  std::cout << out;
  return kExitOk;
}

}  // namespace

// Only the options listed here are accepted. Any other option, or a flag written with "=value",
// leaves a problem that is reported as a usage error.
int RunCalibrate(const std::vector<std::string>& raw) {
  const Arguments args(raw,
                       {"--curve", "--method", "--delta-r", "--delta-r-error", "--years", "--f14c",
                        "--pmc", "--marine-fraction", "--marine-fraction-error"},
                       {"--json", "--distribution"});
  if (!args.problem().empty()) return UsageError(args.problem());
  const auto method = ReadMethod(args);
  if (!method) return UsageError(method.error());
  // The window method has no distribution output here, so this pairing is refused before either
  // path runs.
  if (*method == Method::kWindow && args.Flag("--distribution")) {
    return UsageError(
        "--distribution goes with the standard method; the window's distribution "
        "is what listing writes");
  }
  return *method == Method::kWindow ? RunWindowMethod(args) : RunStandardMethod(args);
}

}  // namespace kal::cli
