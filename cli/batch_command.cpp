/*
 * Runs the batch command. It checks every argument, resolves the list's curve once and opens the
 * input with the address of the stop flag. It then builds the standard or window method over the
 * row curves and streams the list to standard output. While the list runs, StopOnSignals sends
 * SIGINT and SIGTERM to stop_signal, and its destructor puts the earlier handlers back before any
 * figure is drawn or message printed. The outcome's end, read after that scope, picks both whether
 * the figure is drawn and the exit status.
 */
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>

#include "batch/batch_list.h"
#include "batch/list_files.h"
#include "batch/method.h"
#include "batch/row_curves.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/headless_gui.h"
#include "core/numbers.h"
#include "data/curves.h"
#include "figure/date_figure.h"
#include "figure/figure_file.h"
#include "figure/stack_figure.h"

namespace kal::cli {

// The exit statuses listed here are the ones the switch at the end of RunBatch picks, so the two
// must change together.
const std::string_view kBatchUsage =
    "kalibracja-cli batch [FILE|-] [--curve CURVE] [--years bc-ad|cal-bp|signed]\n"
    "                     [--format csv|json] [--jobs N] [--delta-r R --delta-r-error E]\n"
    "                     [--age-col NAME] [--error-col NAME] [--id-col NAME]\n"
    "                     [--method standard|window] [--figure FILE [--sort input|median]]\n"
    "  Calibrates a list of dates: reads CSV from FILE (standard input when FILE is \"-\"\n"
    "  or missing) and writes one row per input row, in input order, to standard output.\n"
    "  The first line names the columns; fields are separated by commas, semicolons or\n"
    "  tabs (whichever that line uses most) and may be quoted; UTF-8, CR LF or LF.\n"
    "  Columns are found by name, whatever the letter case, blanks, underscores, hyphens\n"
    "  and dots: the age among age, age bp, c14 age, 14c age, cra, bp, ...; its error\n"
    "  among error, err, sd, std, sigma, ...; or, instead of them, f14c and f14c_err, or\n"
    "  pmc and pmc_err; an optional id among id, lab id, lab code, lab no, labnr, sample\n"
    "  id, sample, name. Optional per row: curve (a name or path, as --curve), delta_r\n"
    "  and delta_r_error, marine_fraction and marine_fraction_error (the row's curve\n"
    "  mixed with its marine curve, delta_r then being the marine curve's). Ages and\n"
    "  errors are read as the window reads its boxes, the others as decimals.\n"
    "  Every column passes through to the output in its place (the ones above named as\n"
    "  here), followed by the results and error_message, empty when the row calibrated:\n"
    "  median (the signed year), median_bp, median_text, hpd68 and hpd95, each range\n"
    "  as \"789–465 BC 93.7%, 435–422 BC 1.7%\" (lists of objects as in calibrate --json\n"
    "  with --format json), and note (where an end of the curve cuts the distribution).\n"
    "  A row that cannot be calibrated gets its message and the list goes on. A field\n"
    "  that starts with =, +, - or @ and is no number is written with a ' before it, so\n"
    "  that a spreadsheet does not run it as a formula.\n"
    "  --curve CURVE     the list's curve: a curve name below (intcal20 by default) or a\n"
    "                    .14c file; each curve a list names is loaded once\n"
    "  --years STYLE     bc-ad (default), cal-bp or signed, as for calibrate\n"
    "  --format FORMAT   csv (default, with a header line) or json (one object per line)\n"
    "  --jobs N          calibrating threads, 1 to 256 (default 1); the output is the same\n"
    "                    for every N\n"
    "  --delta-r R, --delta-r-error E\n"
    "                    a reservoir offset for the rows that give none of their own\n"
    "  --age-col NAME    the age column's name, instead of looking for the usual ones\n"
    "  --error-col NAME  the error column's name\n"
    "  --id-col NAME     the id column's name\n"
    "  --method window   the window's method: the columns range_first, range_last, lower,\n"
    "                    upper and text (the 95% range as calibrate --method window\n"
    "                    prints it) instead of the results above; whole ages only\n"
    "  --figure FILE     also draws the list as .png, .svg or .pdf: a row per date (its id,\n"
    "                    or its row number), its distribution filled and its 95.4% ranges\n"
    "                    as bars under it, on one calendar axis; for 1 to 200 dates (a\n"
    "                    longer list is refused, and nothing written: sum draws one)\n"
    "  --sort ORDER      the figure's rows in input order (default) or by median, oldest\n"
    "                    at the top\n"
    "  Exit status: 0 every row calibrated, 1 some row did not (see error_message) or the\n"
    "  output could not be written, 2 bad arguments, an unreadable input or a header\n"
    "  without the columns needed; 130 or 143 when stopped by SIGINT or SIGTERM, after\n"
    "  writing every row read so far whole.\n";

namespace {

// The signal that asked the list to stop; 0 while none did. A signal handler
// can only reach a global, and a lock-free atomic is safe to set from one.
std::atomic<int> stop_signal{0};

// The handler only records which signal came; the reading itself is what stops, and FileSource is
// handed this flag's address for that.
extern "C" void AskToStop(int signal) { stop_signal.store(signal); }

// SIGINT and SIGTERM stop the reading, and the rows read go through whole.
// A second signal ends the program at once (the handler resets itself), for
// a list stuck on an output that takes nothing. A signal the program was
// started ignoring stays ignored.
class StopOnSignals {
 public:
  // sa_mask is left empty, so no other signal is blocked while AskToStop runs. SA_RESETHAND puts
  // the default disposition back after the first delivery, and that is what lets a second signal
  // end the program.
  StopOnSignals() {
    struct sigaction action = {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
      sigaction(kSignals[i], &action, &previous_[i]);
      // A signal whose earlier disposition was SIG_IGN gets that back at once. For example, a list
      // started with SIGINT ignored can still only be stopped by SIGTERM.
      if (previous_[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  // Restores both earlier dispositions, whether AskToStop is still installed or SA_RESETHAND
  // already swapped it for the default.
  ~StopOnSignals() {
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }
  // A copy would restore the same dispositions a second time from its own saved state, so copying
  // is refused.
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGINT, SIGTERM};
  // Indexed like kSignals; the constructor fills it and the destructor reads it back.
  struct sigaction previous_[2];
};

// The handler is only installed for these two signals, so any value that is not SIGINT is named
// SIGTERM.
const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// Draws the rows kept for the figure into `path`.
Result<void> DrawListFigure(const std::string& path, const batch::BatchFigure& figure,
                            bool by_median, YearStyle years, const std::string& curve_name,
                            const std::string& reference) {
  const HeadlessGui gui;
  StackFigureData data;
  data.years = years;
  for (const batch::FigureDate& date : figure.dates) {
    StackRow row;
    row.label = FigureText(date.label);
    row.found = date.found;
    row.first_year = date.first_year;
    row.probability = date.probability;
    row.hpd95 = date.hpd95;
    row.median = date.median;
    // A row left without a message of its own still shows a reason in the figure.
    row.problem = FigureText(date.problem.empty() ? "not calibrated" : date.problem);
    data.rows.push_back(row);
  }
  // With --sort median the rows are reordered here, before the view is fitted. Otherwise they stay
  // in the list's input order.
  if (by_median) SortByMedian(data.rows);
  FitStackView(data);
  const size_t n = data.rows.size();
  // With one row the title reads "1 date, IntCal20: …", and with 3 rows it reads "3 dates,
  // IntCal20: …". The curve name is the resolved curve's, not the text given to --curve.
  data.title = QString::number(static_cast<qulonglong>(n)) +
               (n == 1 ? QStringLiteral(" date, ") : QStringLiteral(" dates, ")) +
               FigureText(curve_name) +
               QStringLiteral(": calibrated distributions and 95.4% ranges");
  data.credit = CurveCredit(FigureText(curve_name), FigureText(reference));
  // The image size comes from the row count, so a longer list draws a taller figure.
  return WriteFigureOf<StackFigure>(path, StackFigureSize(n), data);
}

}  // namespace

// Every argument, the curve and the figure path are checked before the input is opened. A usage
// error therefore returns without reading anything from the file or standard input.
int RunBatch(const std::vector<std::string>& raw) {
  const Arguments args(
      raw,
      {"--curve", "--format", "--jobs", "--age-col", "--error-col", "--id-col", "--method",
       "--delta-r", "--delta-r-error", "--years", "--figure", "--sort"},
      {});
  const auto list = ReadListArguments(args, "batch");
  if (!list) return UsageError(list.error());
  batch::BatchOptions options;
  // Only the ListOptions part of options is assigned; the fields BatchOptions adds keep their
  // defaults unless set below.
  static_cast<batch::ListOptions&>(options) = list->list;
  options.format = list->format;

  const auto method_name = ReadMethod(args);
  if (!method_name) return UsageError(method_name.error());
  const bool standard = *method_name == Method::kStandard;
  // The window's method accepts fewer options than the standard one, so those it cannot honour are
  // refused here.
  if (!standard) {
    if (auto allowed = CheckWindowMethodOptions(args); !allowed) {
      return UsageError(allowed.error());
    }
  }
  const auto years = ReadYears(args);
  if (!years) return UsageError(years.error());
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());

  const std::optional<std::string> figure_path = args.Value("--figure");
  const std::string sort = args.Value("--sort").value_or("input");
  if (sort != "input" && sort != "median") {
    return UsageError("--sort takes input or median, not \"" + sort + "\"");
  }
  // The value of --sort is checked first, so "--sort oldest" on its own reports the bad value
  // rather than the missing --figure.
  if (args.Has("--sort") && !figure_path) return UsageError("--sort goes with --figure");
  if (figure_path) {
    if (!standard) {
      return UsageError(
          "--figure draws the standard method's distributions; the window's method "
          "has none");
    }
    if (auto usable = CheckFigurePath(*figure_path); !usable) return UsageError(usable.error());
  }

  const CurveUse use = standard ? CurveUse::kStandardMethod : CurveUse::kWindowMethod;
  const std::string curve_name = args.Value("--curve").value_or("intcal20");
  auto curve = ResolveCurve(curve_name, use);
  if (!curve) return UsageError(curve.error());
  // Name and reference are copied out now, because the next line moves the curve into RowCurves
  // and leaves it unusable.
  const std::string curves_used_name = curve->name();
  const std::string curve_reference = curve->reference();
  batch::RowCurves curves(std::move(curve).value(), curve_name, use);

  // The stop flag's address goes to the source, so that a signal can end the reading.
  auto input = batch::FileSource::Open(list->path, &stop_signal);
  if (!input) return UsageError(input.error());

  const auto method = standard
                          ? batch::StandardMethod(curves, {.delta_r = offset->delta_r,
                                                           .delta_r_error = offset->delta_r_error,
                                                           .years = *years,
                                                           .format = options.format})
                          : batch::WindowMethod(curves);
  const std::string& input_name = list->input_name;
  batch::FdOutput output(STDOUT_FILENO);
  batch::ListOutcome outcome;
  batch::BatchFigure figure;
  // RunBatchList sets too_many when the list holds more dates than this limit.
  figure.limit = kMaxStackRows;
  {
    const StopOnSignals stop_on_signals;
    outcome = batch::RunBatchList((*input)->Source(), batch::SinkOf(output), *method, options,
                                  figure_path ? &figure : nullptr);
  }
  // Checked before the list's own end, so an over-long list is reported as a usage error even if
  // all its rows calibrated.
  if (figure.too_many) {
    return UsageError(input_name + ": --figure draws at most " + std::to_string(figure.limit) +
                      " dates and the list has more; sum draws the summed distribution of a "
                      "long list");
  }
  // A figure is drawn only when the whole list was read. A stopped list, a failed read or a failed
  // output draws none.
  if (figure_path && (outcome.end == batch::ListEnd::kEveryRow ||
                      outcome.end == batch::ListEnd::kSomeRowsFailed)) {
    if (auto drawn = DrawListFigure(*figure_path, figure, sort == "median", *years,
                                    curves_used_name, curve_reference);
        !drawn) {
      // A failure to write the figure is returned in place of the list's own status, even when
      // rows failed too.
      return Failure(drawn.error());
    }
  }
  switch (outcome.end) {
    case batch::ListEnd::kEveryRow:
      return kExitOk;
    case batch::ListEnd::kSomeRowsFailed:
      return Failure(input_name + ": " + outcome.message);
    case batch::ListEnd::kStopped: {
      const int signal = stop_signal.load();
      std::cerr << "kalibracja-cli: " << SignalName(signal) << ": " << outcome.message << "\n";
      // The shell's convention for a signal: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
      return 128 + signal;
    }
    case batch::ListEnd::kOutputFailed:
      return Failure("writing standard output failed: " + output.problem());
    case batch::ListEnd::kReadFailed:
      // A read failure also carries the source's own account of what went wrong.
      return UsageError(input_name + ": " + outcome.message + ": " + (*input)->problem());
    case batch::ListEnd::kNoHeader:
    case batch::ListEnd::kNoColumn:
      return UsageError(input_name + ": " + outcome.message);
  }
  // Reached only if the outcome's end matches none of the cases above.
  return kExitFailed;
}

}  // namespace kal::cli
