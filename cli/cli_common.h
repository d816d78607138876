// What the command-line commands share: reading their arguments (a date as
// people write it, read as the window reads its input boxes; F14C and pMC;
// the reservoir offset; the year convention; a list and its options), the
// window's method's date and curve, writing a figure, and the exit statuses.
#ifndef KAL_CLI_CLI_COMMON_H_
#define KAL_CLI_CLI_COMMON_H_

#include <QPainter>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/date_list.h"
#include "batch/list_files.h"
#include "batch/row_writer.h"
#include "core/calendar_years.h"
#include "core/calibration.h"
#include "core/measurement.h"
#include "core/result.h"
#include "data/curves.h"
#include "export/in_out_error.h"
#include "figure/figure_file.h"

namespace kal::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the command ran but something failed
inline constexpr int kExitUsage = 2;   // bad arguments or an unusable input

// Arguments after the command word, split into positionals and --options.
// An option that takes a value takes the next argument ("--curve shcal20") or
// the part after "=" ("--curve=shcal20").
class Arguments {
 public:
  Arguments(std::vector<std::string> args, std::vector<std::string_view> value_options,
            std::vector<std::string_view> flag_options);
  // Empty when the arguments fit the options; otherwise what is wrong.
  const std::string& problem() const { return problem_; }
  const std::vector<std::string>& positionals() const { return positionals_; }
  std::optional<std::string> Value(std::string_view option) const;
  bool Has(std::string_view option) const { return Value(option).has_value(); }
  bool Flag(std::string_view option) const;

 private:
  std::vector<std::string> positionals_;
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> flags_;
  std::string problem_;
};

// Prints "kalibracja-cli: MESSAGE" on stderr and returns kExitUsage.
int UsageError(std::string_view message);
// Prints "kalibracja-cli: MESSAGE" on stderr and returns kExitFailed.
int Failure(std::string_view message);

// "cannot write FILE: REASON": the output a write failed on and why, the
// system's own words added to a bare "I/O error N".
std::string WriteFailure(std::string_view file, const InOutError& error);

// A value and its error as people write them: "2500 50", "2500±50",
// "2500 ± 50", "2500+-50" or "2500+/-50", in one argument or spread over
// several (the arguments are joined with blanks first). The two texts, or the
// message that says what was expected: `what` names the pair ("AGE and
// ERROR"), the example shows it ("2500", "50").
struct PairTexts {
  std::string value;
  std::string error;
};
Result<PairTexts> SplitPair(const std::vector<std::string>& parts, std::string_view what,
                            std::string_view example_value, std::string_view example_error);

// The age and working width of AGE and ERROR as the window reads its texts,
// or the message that refuses them: the window's method.
struct Inputs {
  int32_t age = 0;
  int32_t error = 0;
  int32_t sigma = 0;
};
Result<Inputs> ReadInputs(const std::vector<std::string>& positionals);

// A date for the window's method: AGE and ERROR as ReadInputs reads them,
// and the --curve (IntCal20 when not given) loaded for that method; or the
// message that refuses them.
struct WindowDate {
  Inputs inputs;
  LoadedCurve curve;
};
Result<WindowDate> ReadWindowDate(const Arguments& args);

// The window's calculation of `date` (its `state` and `result`) checked by
// CheckWindowWeight: the message, naming the curve, when the age lies beyond
// it.
Result<void> WindowWeightOf(const WindowDate& date, const CalibrationState& state,
                            const CalibrationResult& result);

// The measurement the standard method calibrates, as the user gave it: AGE
// and ERROR (whole numbers, read as the window reads its boxes), or
// --f14c F ERR or --pmc P ERR (decimal numbers; the error may follow the
// option as the one positional argument).
struct GivenMeasurement {
  Measurement measurement;
  std::string unit;        // "" for an age, "F14C" or "pMC"
  double value = 0;        // F14C or pMC as given
  double value_error = 0;  // and its error
};
Result<GivenMeasurement> ReadMeasurement(const Arguments& args);

// The reservoir offset of --delta-r R --delta-r-error E (0 when not given),
// or the message when a value is no number or out of the limits.
struct ReservoirOffset {
  double delta_r = 0;
  double delta_r_error = 0;
  bool given = false;
};
Result<ReservoirOffset> ReadReservoirOffset(const Arguments& args);

// The convention of --years (bc-ad when not given), or the message.
Result<YearStyle> ReadYears(const Arguments& args);

// The method of --method: the standard one unless "window" is given.
enum class Method { kStandard, kWindow };
Result<Method> ReadMethod(const Arguments& args);

// Why the window's method refuses the options given with it, if it does:
// it takes whole ages alone, and writes years as the window does.
Result<void> CheckWindowMethodOptions(const Arguments& args);

// What every list command reads the same way: arguments that fit its
// options, at most one list (FILE, or - or nothing for standard input),
// --format (csv or json), --jobs (1 to 256), --age-col, --error-col and
// --id-col. `command` names the command in the message.
struct ListArguments {
  std::string path;        // "-": standard input
  std::string input_name;  // the path, or "standard input"
  batch::ListOptions list;
  batch::BatchFormat format = batch::BatchFormat::kCsv;
};
Result<ListArguments> ReadListArguments(const Arguments& args, std::string_view command);

// When a list ended before its rows (its input could not be read, or gave no
// header or no column to read): says so with the input's name, and the
// reader's reason, and returns kExitUsage. Nothing when the rows were read.
std::optional<int> ListInputFailure(const batch::ListOutcome& outcome, const ListArguments& list,
                                    const batch::FileSource& input);

// Whether a figure may be written as `path`: its name must end in .png,
// .svg or .pdf.
Result<void> CheckFigurePath(std::string_view path);

// Draws a figure of `size` pixels with `paint` and writes it as `path`, in
// the format its name says (CheckFigurePath), the title and description
// going into an SVG's or a PDF's own; or the message when it cannot be
// drawn or written.
Result<void> WriteFigure(const std::string& path, QSize size, const FigurePainter& paint,
                         const QString& title, const QString& description);

// The same for the figures (DateFigure, SumFigure, StackFigure): a new
// `Figure` paints `data`, whose title and credit are the file's title and
// description.
template <class Figure, class Data>
Result<void> WriteFigureOf(const std::string& path, QSize size, const Data& data) {
  Figure figure;
  return WriteFigure(
      path, size, [&](QPainter& painter, QSizeF area) { figure.Paint(painter, area, data); },
      data.title, data.credit);
}

}  // namespace kal::cli

#endif  // KAL_CLI_CLI_COMMON_H_
