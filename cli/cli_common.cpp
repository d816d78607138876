/*
 * Helpers shared by the commands. Arguments splits raw arguments into positionals, valued options
 * and flags. The Read functions turn these into checked inputs, each returning a Result whose
 * error is a message for the user. Age pairs go through SplitPair, which joins the words and
 * splits them at a plus-minus sign or a blank, before they are read as integers or decimals.
 * UsageError and Failure print to stderr and give the exit status. The figure helpers take the
 * format from the file name before rendering and writing.
 */
#include "cli/cli_common.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "core/calibration.h"
#include "core/numbers.h"
#include "figure/figure_file.h"

namespace kal::cli {

// Parsing stops at the first problem, leaving problem_ set and the later arguments unread. A value
// option takes "--name=value" or "--name value", a flag only "--name".
Arguments::Arguments(std::vector<std::string> args, std::vector<std::string_view> value_options,
                     std::vector<std::string_view> flag_options) {
  auto has = [](const std::vector<std::string_view>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-5" is a number (an error may be negative), not an option.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      positionals_.push_back(arg);
      continue;
    }
    // Only the first '=' splits, so in "--curve=a=b" the value is "a=b".
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (has(value_options, name)) {
      if (eq != std::string::npos) {
        values_.emplace_back(name, arg.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        // The next argument is taken as the value even when it starts with "--".
        values_.emplace_back(name, args[++i]);
      } else {
        problem_ = name + " needs a value";
        return;
      }
    } else if (has(flag_options, name) && eq == std::string::npos) {
      flags_.push_back(name);
    } else {
      problem_ = "unknown option " + arg;
      return;
    }
  }
}

std::optional<std::string> Arguments::Value(std::string_view option) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : values_) {
    if (name == option) found = value;  // the last one given wins
  }
  return found;
}

bool Arguments::Flag(std::string_view option) const {
  return std::find(flags_.begin(), flags_.end(), option) != flags_.end();
}

// UsageError and Failure print the same prefixed line and differ only in the exit status they
// return.
int UsageError(std::string_view message) {
  std::cerr << "kalibracja-cli: " << message << "\n";
  return kExitUsage;
}

int Failure(std::string_view message) {
  std::cerr << "kalibracja-cli: " << message << "\n";
  return kExitFailed;
}

std::string WriteFailure(std::string_view file, const InOutError& error) {
  std::string text = "cannot write " + std::string(file) + ": " + error.message;
  // The system's description of the code is added only when the message is exactly "I/O error N"
  // for that same code.
  if (error.message == "I/O error " + std::to_string(error.code)) {
    text += std::string(" (") + std::strerror(error.code) + ")";
  }
  return text;
}

namespace {

std::string_view Trimmed(std::string_view text) {
  // Only blanks and tabs are trimmed, and an all-blank text gives an empty view.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first of the ways people write "plus or minus": the sign in UTF-8, the
// ASCII spellings, and the sign as a Latin-1 terminal sends it.
std::optional<std::pair<size_t, size_t>> FindPlusMinus(std::string_view text) {
  // Signs are tried in list order, not by their position in the text. The UTF-8 sign is tried
  // before the lone 0xB1 byte because that byte is the second of the UTF-8 sign's two bytes, and
  // matching it alone would leave 0xC2 at the end of the value.
  for (std::string_view sign : {"\u00B1", "+/-", "+-"}) {
    if (const size_t at = text.find(sign); at != std::string_view::npos) {
      return std::pair(at, sign.size());
    }
  }
  if (const size_t at = text.find('\xB1'); at != std::string_view::npos) return std::pair(at, 1);
  return std::nullopt;
}

}  // namespace

Result<PairTexts> SplitPair(const std::vector<std::string>& parts, std::string_view what,
                            std::string_view example_value, std::string_view example_error) {
  std::string joined;
  // Joining with one blank makes the words "2500" "±" "50", the single word "2500±50" and the
  // words "2500" "50" read as one text each.
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  const std::string_view text = Trimmed(joined);
  std::string_view value, error;
  if (const auto sign = FindPlusMinus(text)) {
    value = Trimmed(text.substr(0, sign->first));
    error = Trimmed(text.substr(sign->first + sign->second));
  } else if (const size_t blank = text.find_first_of(" \t"); blank != std::string_view::npos) {
    value = text.substr(0, blank);
    error = Trimmed(text.substr(blank));
  }
  auto has_blank = [](std::string_view t) {
    return t.find_first_of(" \t") != std::string_view::npos;
  };
  // A missing part, or a part holding another blank, fails, so "2500 50 3" is refused. The message
  // shows both accepted forms and, when anything was given, the text as it was read.
  if (value.empty() || error.empty() || has_blank(value) || has_blank(error)) {
    std::string message = "give " + std::string(what) + " as \"";
    message.append(example_value).append(" ").append(example_error).append("\" or \"");
    message.append(example_value).append("\u00B1").append(example_error).append("\"");
    if (!text.empty()) message.append(", not \"").append(text).append("\"");
    return Error{message};
  }
  return PairTexts{std::string(value), std::string(error)};
}

namespace {

// AGE and ERROR as the window reads its boxes.
Result<std::pair<int32_t, int32_t>> ReadAgeAndError(std::vector<std::string> positionals) {
  // "2500 ± 50 BP", as dates are quoted, is the date without its unit.
  if (!positionals.empty()) {
    // A trailing "BP" or "bp" is cut from the last word only, so "50BP" becomes "50" and a lone
    // "BP" word is dropped. Other spellings such as "Bp" stay and then fail as integers.
    std::string& last = positionals.back();
    const size_t size = last.size();
    if (size >= 2 &&
        (last.compare(size - 2, 2, "BP") == 0 || last.compare(size - 2, 2, "bp") == 0)) {
      last.resize(size - 2);
      if (last.empty()) positionals.pop_back();
    }
  }
  const auto texts = SplitPair(positionals, "AGE and ERROR", "2500", "50");
  if (!texts) return Error{texts.error()};
  // Both parts must pass TextToInt, so a decimal such as "2500.5" is refused here.
  const auto age = TextToInt(texts->value);
  if (!age) return Error{"the age \"" + texts->value + "\" is not an integer"};
  const auto error = TextToInt(texts->error);
  if (!error) return Error{"the error \"" + texts->error + "\" is not an integer"};
  return std::pair(*age, *error);
}

}  // namespace

Result<Inputs> ReadInputs(const std::vector<std::string>& positionals) {
  const auto read = ReadAgeAndError(positionals);
  if (!read) return Error{read.error()};
  const auto [age, error] = *read;
  // CheckedSigma derives the sigma the window calibrates with and may refuse the pair.
  const auto sigma = CheckedSigma(age, error);
  if (!sigma) return Error{sigma.error()};
  return Inputs{age, error, *sigma};
}

Result<WindowDate> ReadWindowDate(const Arguments& args) {
  auto inputs = ReadInputs(args.positionals());
  if (!inputs) return Error{inputs.error()};
  auto curve = ResolveCurve(args.Value("--curve").value_or("intcal20"), CurveUse::kWindowMethod);
  if (!curve) return Error{curve.error()};
  return WindowDate{*inputs, std::move(*curve)};
}

Result<void> WindowWeightOf(const WindowDate& date, const CalibrationState& state,
                            const CalibrationResult& result) {
  // The state's first and last range years are passed with the age and sigma so that the check can
  // tell an age beyond the curve.
  return CheckWindowWeight(date.curve.table(), date.curve.name(),
                           {state.RangeFirst, state.RangeLast}, result, date.inputs.age,
                           date.inputs.sigma);
}

Result<GivenMeasurement> ReadMeasurement(const Arguments& args) {
  const auto f14c = args.Value("--f14c");
  const auto pmc = args.Value("--pmc");
  if (f14c && pmc) return Error{"give --f14c or --pmc, not both"};
  // A plain age is read as integers, as the window reads it, and widened to doubles. The empty
  // unit and zero value mark it as not derived from F14C or pMC.
  if (!f14c && !pmc) {
    const auto read = ReadAgeAndError(args.positionals());
    if (!read) return Error{read.error()};
    const Measurement measurement{static_cast<double>(read->first),
                                  static_cast<double>(read->second)};
    if (auto usable = CheckMeasurement(measurement); !usable) return Error{usable.error()};
    return GivenMeasurement{measurement, "", 0, 0};
  }
  const std::string option = f14c ? "--f14c" : "--pmc";
  const std::string unit = f14c ? "F14C" : "pMC";
  // The option's value is the first part and the positionals follow it, so "--f14c 0.7325 0.0045"
  // and "--f14c 0.7325±0.0045" both split into value and error.
  std::vector<std::string> parts = {f14c ? *f14c : *pmc};
  parts.insert(parts.end(), args.positionals().begin(), args.positionals().end());
  const auto texts = SplitPair(parts, unit + " and its error", f14c ? "0.7325" : "73.25",
                               f14c ? "0.0045" : "0.45");
  if (!texts) return Error{option + ": " + texts.error()};
  const auto value = ReadDecimal(texts->value);
  if (!value) return Error{option + ": " + value.error()};
  const auto error = ReadDecimal(texts->error);
  if (!error) return Error{option + ": the error " + error.error()};
  const auto measurement =
      f14c ? MeasurementOfF14c(*value, *error) : MeasurementOfPmc(*value, *error);
  if (!measurement) return Error{measurement.error()};
  return GivenMeasurement{*measurement, unit, *value, *error};
}

Result<ReservoirOffset> ReadReservoirOffset(const Arguments& args) {
  ReservoirOffset offset;
  // Each option present sets given, even if its text then fails to read. An absent option leaves
  // its field as ReservoirOffset starts it.
  for (const auto& [option, value] :
       {std::pair<std::string_view, double*>{"--delta-r", &offset.delta_r},
        {"--delta-r-error", &offset.delta_r_error}}) {
    const auto text = args.Value(option);
    if (!text) continue;
    offset.given = true;
    const auto read = ReadDecimal(*text);
    if (!read) return Error{std::string(option) + ": " + read.error()};
    *value = *read;
  }
  // The pair is checked even when neither option was given.
  if (auto usable = CheckReservoirOffset(offset.delta_r, offset.delta_r_error); !usable) {
    return Error{usable.error()};
  }
  return offset;
}

Result<YearStyle> ReadYears(const Arguments& args) {
  const std::string name = args.Value("--years").value_or("bc-ad");
  const auto style = YearStyleNamed(name);
  if (!style) {
    return Error{"unknown year convention \"" + name + "\": give bc-ad, cal-bp or signed"};
  }
  return *style;
}

Result<Method> ReadMethod(const Arguments& args) {
  const std::string name = args.Value("--method").value_or("standard");
  if (name == "standard") return Method::kStandard;
  if (name == "window") return Method::kWindow;
  return Error{"unknown method \"" + name + "\": give standard or window"};
}

Result<void> CheckWindowMethodOptions(const Arguments& args) {
  // The checks run in this order, so when several refused options are present, the message names
  // the first group found.
  if (args.Has("--delta-r") || args.Has("--delta-r-error")) {
    return Error{
        "the window's method takes no \u0394R (--delta-r, --delta-r-error); the standard "
        "method does"};
  }
  if (args.Has("--marine-fraction") || args.Has("--marine-fraction-error")) {
    return Error{"the window's method takes no marine fraction; the standard method does"};
  }
  if (args.Has("--f14c") || args.Has("--pmc")) {
    return Error{
        "the window's method takes AGE and ERROR; --f14c and --pmc go with the standard "
        "method"};
  }
  if (args.Has("--years")) {
    return Error{
        "the window's method writes years as the window does (779BC); --years goes with "
        "the standard method"};
  }
  return {};
}

Result<ListArguments> ReadListArguments(const Arguments& args, std::string_view command) {
  if (!args.problem().empty()) return Error{args.problem()};
  if (args.positionals().size() > 1) {
    return Error{std::string(command) + " reads one list (FILE or -)"};
  }
  constexpr int kMaxJobs = 256;
  ListArguments read;
  // With no positional the list is read from "-", which messages call standard input.
  read.path = args.positionals().empty() ? "-" : args.positionals()[0];
  read.input_name = read.path == "-" ? "standard input" : read.path;
  const std::string format = args.Value("--format").value_or("csv");
  if (format == "csv") {
    read.format = batch::BatchFormat::kCsv;
  } else if (format == "json") {
    read.format = batch::BatchFormat::kJsonLines;
  } else {
    return Error{"--format takes csv or json, not \"" + format + "\""};
  }
  if (const auto jobs_text = args.Value("--jobs")) {
    const auto jobs = StrictDecimal(*jobs_text);
    // StrictDecimal must succeed and give 1 to 256, and "0" and "257" get the same message.
    if (!jobs || *jobs < 1 || *jobs > kMaxJobs) {
      return Error{"--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs)};
    }
    read.list.jobs = *jobs;
  }
  read.list.age_column = args.Value("--age-col");
  read.list.error_column = args.Value("--error-col");
  read.list.id_column = args.Value("--id-col");
  return read;
}

std::optional<int> ListInputFailure(const batch::ListOutcome& outcome, const ListArguments& list,
                                    const batch::FileSource& input) {
  // Only a failed read, a missing header or a missing column end the command as usage errors, and
  // a failed read adds the source's own problem. Any other end gives nullopt, so the caller
  // carries on.
  switch (outcome.end) {
    case batch::ListEnd::kReadFailed:
      return UsageError(list.input_name + ": " + outcome.message + ": " + input.problem());
    case batch::ListEnd::kNoHeader:
    case batch::ListEnd::kNoColumn:
      return UsageError(list.input_name + ": " + outcome.message);
    default:
      return std::nullopt;
  }
}

Result<void> CheckFigurePath(std::string_view path) {
  if (FigureFormatOf(path)) return {};
  return Error{"cannot tell the figure's format from \"" + std::string(path) +
               "\": the name must end in .png, .svg or .pdf"};
}

Result<void> WriteFigure(const std::string& path, QSize size, const FigurePainter& paint,
                         const QString& title, const QString& description) {
  const auto format = FigureFormatOf(path);
  // The error text is CheckFigurePath's, so both name the accepted extensions the same way.
  if (!format) return Error{CheckFigurePath(path).error()};
  const auto bytes = RenderFigure(*format, size, paint, title, description);
  if (!bytes) return Error{bytes.error()};
  // WriteFigureFile yields an error only when writing fails, and WriteFailure turns that error
  // into the message.
  if (const auto failed = WriteFigureFile(path, *bytes)) return Error{WriteFailure(path, *failed)};
  return {};
}

}  // namespace kal::cli
