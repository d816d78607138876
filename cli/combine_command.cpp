/*
 * Runs the combine command. It gathers the list settings, the grouping column, --force, the year
 * convention and the reservoir offset into one batch::CombineOptions, and resolves one curve for
 * the standard method. It then passes the opened list and standard output to
 * batch::RunCombineList. The outcome picks the exit status: a list that ended before its rows
 * exits with 2, a failed write to standard output or any group counted in failed_groups exits with
 * 1, and anything else exits with 0.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "batch/combine_list.h"
#include "batch/list_files.h"
#include "batch/row_curves.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "data/curves.h"

namespace kal::cli {

// This text is what main prints for kalibracja-cli --help and for combine --help. Its list of
// output columns and exit statuses describes RunCombineList and RunCombine, so it has to change
// along with them.
const std::string_view kCombineUsage =
    "kalibracja-cli combine [FILE|-] [--group-col NAME] [--force] [--curve CURVE]\n"
    "                       [--years bc-ad|cal-bp|signed] [--format csv|json] [--jobs N]\n"
    "                       [--delta-r R --delta-r-error E] [--age-col NAME] [--error-col NAME]\n"
    "  Combines dates of one event (Ward and Wilson 1978): per group of rows sharing a\n"
    "  value of the column NAME (or the whole list), the error-weighted mean age\n"
    "  sum(a/e^2)/sum(1/e^2) with its error 1/sqrt(sum(1/e^2)), the statistic\n"
    "  T = sum((a - mean)^2/e^2) against the 5% point of chi-square with n - 1 degrees\n"
    "  of freedom, and pass (T at most that point: the dates may share one age) or\n"
    "  fail. A group that passes is calibrated as one date by the standard method.\n"
    "  The list is read as batch reads it. A group's dates must share one curve,\n"
    "  reservoir offset and marine fraction, which then apply to the pooled date (its\n"
    "  offset's error is added once, not averaged); a group that mixes them, or holds\n"
    "  a row without a date, gets a message instead. One row per group, in the order\n"
    "  groups first appear: group, dates, age, error, t, df, chi2, test, median,\n"
    "  median_bp, median_text, hpd68, hpd95, note and error_message.\n"
    "  --group-col NAME  the column that names each date's group\n"
    "  --force           calibrate the pooled date of a group that fails the test too\n"
    "  Other options as for batch. Exit status: 0 every group combined (whether it\n"
    "  passes or fails the test), 1 some group could not be or the output could not be\n"
    "  written, 2 bad arguments or an unusable input.\n";

int RunCombine(const std::vector<std::string>& raw) {
  const Arguments args(raw,
                       {"--group-col", "--curve", "--format", "--jobs", "--age-col", "--error-col",
                        "--id-col", "--delta-r", "--delta-r-error", "--years"},
                       {"--force"});
  // ReadListArguments also refuses arguments that do not fit the options listed above, so there is
  // no separate check of args.problem() here. Every refusal before the input is opened exits with
  // 2.
  const auto list = ReadListArguments(args, "combine");
  if (!list) return UsageError(list.error());
  batch::CombineOptions options;
  // CombineOptions has batch::ListOptions as a base. Assigning through the base reference copies
  // the list settings ReadListArguments read and leaves combine's own fields to be set below.
  static_cast<batch::ListOptions&>(options) = list->list;
  options.format = list->format;
  // This stays empty when --group-col is absent; the usage text then treats the whole list as one
  // group.
  options.group_column = args.Value("--group-col");
  options.force = args.Flag("--force");
  const auto years = ReadYears(args);
  if (!years) return UsageError(years.error());
  options.years = *years;
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());
  // Only the two values are passed on and `given` is not consulted, so an absent offset acts as 0
  // ± 0.
  options.delta_r = offset->delta_r;
  options.delta_r_error = offset->delta_r_error;

  // The same name goes to RowCurves together with the loaded curve.
  const std::string curve_name = args.Value("--curve").value_or("intcal20");
  auto curve = ResolveCurve(curve_name, CurveUse::kStandardMethod);
  if (!curve) return UsageError(curve.error());
  batch::RowCurves curves(std::move(curve).value(), curve_name, CurveUse::kStandardMethod);

  // The path is "-" for standard input. A list that cannot be opened is a usage error, with exit
  // status 2.
  auto input = batch::FileSource::Open(list->path);
  if (!input) return UsageError(input.error());
  const std::string& input_name = list->input_name;

  // This writes straight to descriptor 1, not through std::cout. Anything still held in
  // StandardOutput's buffer would therefore reach the output after these rows, and main's Finish
  // later closes this same descriptor.
  batch::FdOutput output(STDOUT_FILENO);
  const batch::CombineOutcome outcome =
      batch::RunCombineList((*input)->Source(), batch::SinkOf(output), curves, options);
  // The input's failure is checked before the output's, so a list that ended early reports its
  // reader's reason and exits with 2.
  if (const auto failed = ListInputFailure(outcome.list, *list, **input)) return *failed;
  if (outcome.list.end == batch::ListEnd::kOutputFailed) {
    return Failure("writing standard output failed: " + output.problem());
  }
  // For example, 2 failed groups out of 5 give "FILE: 2 of 5 groups could not be combined (see
  // error_message)" and exit status 1, after every group's row has already been written.
  if (outcome.failed_groups > 0) {
    return Failure(input_name + ": " + std::to_string(outcome.failed_groups) + " of " +
                   std::to_string(outcome.groups) +
                   " groups could not be combined (see error_message)");
  }
  return kExitOk;
}

}  // namespace kal::cli
