/*
 * Runs the figure command. It checks its inputs in a fixed order: the options, the positionals,
 * --out and the format its name implies, --years, --size, the measurement, the reservoir offset
 * and the curve. Each refusal along the way exits with 2. It then calibrates the
 * reservoir-corrected date by the standard method, fills DateFigureData with a title and curve
 * credit, and has WriteFigureOf draw it into the file. A date the method cannot calibrate exits
 * with 1 before any Qt application is created.
 */
#include <QString>
#include <iostream>
#include <optional>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/headless_gui.h"
#include "core/calendar_years.h"
#include "core/numbers.h"
#include "core/standard_calibration.h"
#include "data/curves.h"
#include "figure/date_figure.h"
#include "figure/figure_file.h"

namespace kal::cli {

const std::string_view kFigureUsage =
    "kalibracja-cli figure AGE ERROR --out FILE [--curve CURVE] [--years bc-ad|cal-bp|signed]\n"
    "                      [--delta-r R --delta-r-error E] [--id TEXT] [--size WxH]\n"
    "  Draws the calibration figure of one date by the standard method: the curve as a\n"
    "  band (mean +- 1 sigma), the measurement as a Gaussian on the radiocarbon axis, the\n"
    "  calibrated distribution with its 68.3% and 95.4% highest-density ranges and its\n"
    "  median, a legend with every range, and the curve's reference. Needs no display.\n"
    "  --out FILE     .png, .svg (vector, text kept as text) or .pdf (vector, one page of\n"
    "                 the figure's size at 96 pixels per inch); an existing file is\n"
    "                 replaced only by a complete new one; exit status 1 when it cannot\n"
    "                 be written\n"
    "  --curve CURVE  a curve name below (intcal20 by default) or a .14c file\n"
    "  --delta-r R, --delta-r-error E\n"
    "                 a reservoir offset (meant for marine20): the age calibrated is\n"
    "                 AGE - R with error sqrt(ERROR^2 + E^2)\n"
    "  --years STYLE  the calendar axis and the ranges: bc-ad (default; historical, no\n"
    "                 year 0: cal BP 1950 is 1 BC, cal BP 1949 is AD 1), cal-bp, or\n"
    "                 signed (the program's own years: year 0 is 1 BC)\n"
    "  --id TEXT      the sample's name, first in the title\n"
    "  --size WxH     the figure's size in pixels, 320x200 to 8000x8000 (default\n"
    "                 1000x600)\n";

namespace {

// These limits bound both sides in ReadSize and are also spelled out in its refusal message; the
// upper limit of 8000 is shared by width and height.
constexpr int kMinWidth = 320, kMinHeight = 200, kMaxSide = 8000;

// "1000x600" (or "1000X600"), each side within the limits.
Result<QSize> ReadSize(const std::string& text) {
  // For example, "1000x600" has its x at index 4, so the width is read from "1000" and the height
  // from "600". A text with no x or X leaves both sides empty and is refused.
  const size_t x = text.find_first_of("xX");
  const auto width = x == std::string::npos ? std::nullopt : TextToInt(text.substr(0, x));
  const auto height = x == std::string::npos ? std::nullopt : TextToInt(text.substr(x + 1));
  // This refuses, for example, "300x600" (width below 320), "1000x150" (height below 200),
  // "9000x600" (over 8000) and "1000" (no separator).
  if (!width || !height || *width < kMinWidth || *height < kMinHeight || *width > kMaxSide ||
      *height > kMaxSide) {
    return Error{"--size \"" + text + "\" is not WxH pixels between " + std::to_string(kMinWidth) +
                 "x" + std::to_string(kMinHeight) + " and " + std::to_string(kMaxSide) + "x" +
                 std::to_string(kMaxSide)};
  }
  return QSize(*width, *height);
}

}  // namespace

int RunFigure(const std::vector<std::string>& raw) {
  const Arguments args(
      raw, {"--out", "--curve", "--delta-r", "--delta-r-error", "--years", "--id", "--size"}, {});
  if (!args.problem().empty()) return UsageError(args.problem());
  if (args.positionals().empty()) return UsageError("figure needs AGE and ERROR");
  // An empty --out= is refused exactly like a missing --out.
  const std::string out = args.Value("--out").value_or("");
  if (out.empty()) return UsageError("figure needs --out FILE");
  // The name's format is checked before the measurement is read or the curve is loaded, so a bad
  // file name is refused without any calibration work.
  const auto format = FigureFormatOf(out);
  if (!format) {
    return UsageError("cannot tell the figure's format from \"" + out +
                      "\": the name must end in .png, .svg or .pdf");
  }
  const auto years = ReadYears(args);
  if (!years) return UsageError(years.error());
  // This is the default size when --size is absent, and it matches the usage text.
  QSize size(1000, 600);
  if (const auto text = args.Value("--size")) {
    const auto read = ReadSize(*text);
    if (!read) return UsageError(read.error());
    size = *read;
  }
  const auto given = ReadMeasurement(args);
  if (!given) return UsageError(given.error());
  const Measurement& measured = given->measurement;
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());
  auto curve = ResolveCurve(args.Value("--curve").value_or("intcal20"), CurveUse::kStandardMethod);
  if (!curve) return UsageError(curve.error());

  // By the rule in the usage text, 2500 ± 50 with --delta-r 200 --delta-r-error 30 becomes 2300 ±
  // sqrt(50² + 30²), which is about 58.3. These corrected values, not the given ones, are what
  // gets calibrated and drawn.
  const StandardInputs corrected =
      ReservoirCorrected(measured.age, measured.error, offset->delta_r, offset->delta_r_error);
  StandardResult result;
  CalibrateStandard(curve->annual(), corrected, result);
  // When nothing is found, StandardRefusal builds the message from the curve and the corrected
  // date. The command exits with 1 and writes no file.
  if (!result.found) {
    return Failure(StandardRefusal(curve->annual(), curve->name(), corrected, result));
  }

  // The application is created only after every refusal and the calibration, so refused commands
  // never start Qt. It has to outlive WriteFigureOf, because drawing needs its fonts.
  const HeadlessGui gui;

  // The calendar axis and the ranges follow the --years convention read earlier.
  DateFigureData data = DateFigureDataFor(curve->annual(), corrected, result, *years);
  const QString curve_name = FigureText(curve->name());
  std::optional<std::pair<double, double>> delta_r;
  // The offset appears in the title only when --delta-r was given, not when it is 0 merely by
  // default.
  if (offset->given) delta_r = std::pair<double, double>(offset->delta_r, offset->delta_r_error);
  // The title shows the measurement as the user gave it, before correction, preceded by the
  // trimmed --id, which may be empty.
  data.title = DateFigureTitle(FigureText(args.Value("--id").value_or("")).trimmed(), measured.age,
                               measured.error, curve_name, delta_r);
  // WriteFigureOf passes the title and this credit on as the SVG's or PDF's own title and
  // description.
  data.credit = CurveCredit(curve_name, FigureText(curve->reference()));

  // A figure that cannot be drawn or written exits with 1.
  if (auto written = WriteFigureOf<DateFigure>(out, size, data); !written) {
    return Failure(written.error());
  }
  return kExitOk;
}

}  // namespace kal::cli
