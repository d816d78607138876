/*
 * The sum command reads its options, calibrates every row of a date list and adds the dates'
 * distributions year by year, then smooths the sum with a running mean and cuts it to the years
 * asked for. With --test it also runs a significance test over part of those years. It writes the
 * rows to descriptor 1 and, if asked, draws a figure. Every option is checked, and a bad one
 * returned as a usage error, before the input is opened or anything is computed. Rows that failed
 * to calibrate still turn the exit status into a failure, but only after all output is written.
 */
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "batch/list_files.h"
#include "batch/row_curves.h"
#include "batch/sum_list.h"
#include "batch/sum_rows.h"
#include "batch/sum_significance.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/headless_gui.h"
#include "core/numbers.h"
#include "core/summed_distribution.h"
#include "data/curves.h"
#include "figure/figure_file.h"
#include "figure/sum_figure.h"

namespace kal::cli {

const std::string_view kSumUsage =
    "kalibracja-cli sum [FILE|-] [--curve CURVE] [--years bc-ad|cal-bp|signed]\n"
    "                   [--format csv|json] [--jobs N] [--delta-r R --delta-r-error E]\n"
    "                   [--age-col NAME] [--error-col NAME] [--unnormalised]\n"
    "                   [--bin-col NAME --bin-width YEARS] [--running-mean YEARS]\n"
    "                   [--from-bp BP] [--to-bp BP] [--figure FILE]\n"
    "                   [--test uniform|exponential [--simulations N] [--seed S]]\n"
    "  The summed probability distribution of a date list: every row calibrated by the\n"
    "  standard method (the list read as batch reads it: the same columns, a curve, a\n"
    "  reservoir offset and a marine fraction per row) and the dates' distributions\n"
    "  added year by year. Writes one row per calendar year, oldest first, from the\n"
    "  oldest to the youngest year any date reaches: cal_bp, year (in the --years\n"
    "  convention) and density, as CSV with a header line or JSON lines. Each date's\n"
    "  distribution sums to 1, so the column sums to the number of dates (or bins).\n"
    "  A row that cannot be calibrated is left out and said on standard error.\n"
    "  --unnormalised      each date as the density of its measurement at the curve's\n"
    "                      age of the year, not normalised to 1: no spikes where the\n"
    "                      curve is steep, more weight where it is flat\n"
    "  --bin-col NAME, --bin-width YEARS\n"
    "                      dates of one site (the column NAME) whose medians lie within\n"
    "                      YEARS of each other count as one: their distributions are\n"
    "                      summed and divided by their count. Per site, from the oldest\n"
    "                      median, a bin takes the dates up to YEARS younger, the next\n"
    "                      date opens the next bin; a date without a site is its own bin\n"
    "  --running-mean YEARS\n"
    "                      each year the mean of YEARS years around it (an even window\n"
    "                      reaching a year further toward the present)\n"
    "  --from-bp BP, --to-bp BP\n"
    "                      the years written (and tested), in cal BP, both included\n"
    "  --figure FILE       draws the sum (and the test) as .png, .svg or .pdf\n"
    "  --test MODEL        tests the sum against a null model fitted to it, uniform (as\n"
    "                      many dates every year) or exponential (steady growth or\n"
    "                      decline, the rate whose mean year is the sum's): each\n"
    "                      simulation draws as many calendar years from the model as the\n"
    "                      list has dates (bins), over the years tested and 500 more\n"
    "                      either side, makes each a measurement (the curve's age that\n"
    "                      year plus a normal error of its date's own size), calibrates\n"
    "                      and sums them as the list, and scales the sum to the\n"
    "                      observed total. Adds the columns model, envelope_low and\n"
    "                      envelope_high (the band 95% of the simulations stay in) and\n"
    "                      departure (above, below); says the global p-value (the share\n"
    "                      of simulations at least as far beyond the band, summed over\n"
    "                      the years, as the list; the list counted as one of them) and\n"
    "                      the departures on standard error, and with --format json on a\n"
    "                      last line. Without --from-bp/--to-bp the years tested run from\n"
    "                      the oldest to the youngest date's median: choose a period well\n"
    "                      inside the list's, where the sum does not fall off at its ends\n"
    "  --simulations N     1 to 100000 (default 1000)\n"
    "  --seed S            a whole number 0 to 18446744073709551615 (default 1): it fixes\n"
    "                      every random draw, so the same list, options and seed give\n"
    "                      the same numbers on every run and for every --jobs\n"
    "  Other options as for batch. Exit status: 0 every row summed, 1 some row could not\n"
    "  be calibrated (the rest are summed) or an output could not be written, 2 bad\n"
    "  arguments or an unusable input.\n";

namespace {

// Upper bound for both --bin-width and --running-mean, in years.
constexpr int32_t kMaxWindow = 100000;
constexpr int32_t kMaxSimulations = 100000;

// An absent option gives `otherwise`. A present one must be a strict decimal within [low, high],
// both ends included: --bin-width 0 is accepted, but --running-mean 0 is refused because its low
// is 1.
Result<int32_t> ReadWhole(const Arguments& args, std::string_view option, int32_t low, int32_t high,
                          int32_t otherwise) {
  const auto text = args.Value(option);
  if (!text) return otherwise;
  const auto value = StrictDecimal(*text);
  if (!value || *value < low || *value > high) {
    return Error{std::string(option) + " takes a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high)};
  }
  return *value;
}

Result<uint64_t> ReadSeed(const Arguments& args) {
  const auto text = args.Value("--seed");
  // The documented default seed when --seed is not given.
  if (!text) return uint64_t{1};
  uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seed);
  // from_chars takes no sign for an unsigned type and reports a value past 2^64 - 1 as out of
  // range. The end check refuses trailing text, so "-1", "2^64" and "12x" all get this message.
  if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
    return Error{"--seed takes a whole number from 0 to 18446744073709551615"};
  }
  return seed;
}

// Prints each recorded problem with its line number. If more rows failed than problems were kept
// (say 120 failed and 100 kept), it adds one line for the rest: "... and 20 more".
void SayProblems(const batch::SumResult& sum, const std::string& input_name) {
  for (const batch::RowProblem& problem : sum.problems) {
    std::cerr << "kalibracja-cli: " << input_name << ": line " << problem.line << ": "
              << problem.message << "\n";
  }
  const uint64_t failed = sum.outcome.failed_rows;
  if (failed > sum.problems.size()) {
    std::cerr << "kalibracja-cli: " << input_name << ": ... and " << failed - sum.problems.size()
              << " more\n";
  }
}

// What the figure's title and verdict say besides the numbers.
struct SumFigureText {
  uint64_t dates = 0;
  uint64_t bins = 0;  // 0 without binning
  bool normalised = true;
  // Width of the running mean; 1 means no smoothing, and the title names the window only when it
  // is above 1.
  int32_t window = 1;
  // Used only in the test's verdict text.
  uint32_t simulations = 0;
};

// Picks the singular only for exactly 1: 1 gives "1 date", while 0 and 2 give "0 dates" and "2
// dates".
QString CountText(uint64_t n, const char* one, const char* many) {
  return QString::number(static_cast<qulonglong>(n)) + u' ' +
         QString::fromUtf8(n == 1 ? one : many);
}

Result<void> DrawSumFigure(const std::string& path, const batch::SumResult& sum, int32_t first,
                           std::span<const double> density, const batch::SignificanceResult* test,
                           YearStyle years, const SumFigureText& text) {
  // Held until WriteFigureOf returns, so the Qt drawing below runs with a GUI context.
  const HeadlessGui gui;
  SumFigureData data;
  data.first_year = first;
  // A view of the caller's density, which stays alive for the whole call.
  data.values = density;
  data.years = years;
  data.value_title =
      text.normalised ? QStringLiteral("Summed probability") : QStringLiteral("Summed density");
  // One name and one reference per curve the list used, kept in step for CurveCredits.
  std::vector<QString> names, references;
  for (const LoadedCurve& curve : sum.curves) {
    names.push_back(FigureText(curve.name()));
    references.push_back(FigureText(curve.reference()));
  }
  // Builds a title such as "Summed probability of 12 dates in 5 bins, <curve>, 50-year running
  // mean". Each part after the count appears only when it applies.
  QString title = (text.normalised ? QStringLiteral("Summed probability of ")
                                   : QStringLiteral("Summed density of ")) +
                  CountText(text.dates, "date", "dates");
  if (text.bins > 0) title += QStringLiteral(" in ") + CountText(text.bins, "bin", "bins");
  if (!names.empty()) {
    QString joined;
    for (const QString& name : names)
      joined += (joined.isEmpty() ? QString() : QStringLiteral(", ")) + name;
    title += QStringLiteral(", ") + joined;
  }
  if (text.window > 1) {
    title +=
        QStringLiteral(", ") + QString::number(text.window) + QStringLiteral("-year running mean");
  }
  data.title = title;
  data.credit = CurveCredits(names, references);
  SumFigureTest figure_test;
  if (test != nullptr) {
    figure_test.first_year = test->first_year;
    figure_test.model = test->model_values;
    figure_test.low = test->low;
    figure_test.high = test->high;
    figure_test.above = test->above;
    figure_test.below = test->below;
    char p[48];
    // %.3g gives three significant digits with trailing zeros dropped, e.g. 0.001998 prints as
    // "0.002".
    std::snprintf(p, sizeof p, "%.3g", test->p_value);
    QString model = QString::fromStdString(batch::ModelText(*test));
    // Capitalises the model text, which leads the verdict.
    model[0] = model[0].toUpper();
    figure_test.verdict = model + QStringLiteral(", ") +
                          CountText(text.simulations, "simulation", "simulations") +
                          QStringLiteral(": global p = ") + QString::fromUtf8(p);
    // Points at the local figure_test, which lives until WriteFigureOf has drawn.
    data.test = &figure_test;
  }
  return WriteFigureOf<SumFigure>(path, QSize(1000, 600), data);
}

}  // namespace

int RunSum(const std::vector<std::string>& raw) {
  const Arguments args(
      raw,
      {"--curve", "--format", "--jobs", "--age-col", "--error-col", "--id-col", "--delta-r",
       "--delta-r-error", "--years", "--bin-col", "--bin-width", "--running-mean", "--from-bp",
       "--to-bp", "--figure", "--test", "--simulations", "--seed"},
      {"--unnormalised"});
  const auto list = ReadListArguments(args, "sum");
  if (!list) return UsageError(list.error());
  batch::SumOptions options;
  // Copies only the ListOptions base of the parsed list into the sum options; the sum's own fields
  // are set below.
  static_cast<batch::ListOptions&>(options) = list->list;
  const batch::BatchFormat format = list->format;
  options.normalised = !args.Flag("--unnormalised");
  const auto years = ReadYears(args);
  if (!years) return UsageError(years.error());
  const auto offset = ReadReservoirOffset(args);
  if (!offset) return UsageError(offset.error());
  options.delta_r = offset->delta_r;
  options.delta_r_error = offset->delta_r_error;

  // Exactly one of the pair given is an error; both or neither pass.
  if (args.Has("--bin-col") != args.Has("--bin-width")) {
    return UsageError("--bin-col and --bin-width go together");
  }
  const auto bin_width = ReadWhole(args, "--bin-width", 0, kMaxWindow, 0);
  if (!bin_width) return UsageError(bin_width.error());
  options.bin_column = args.Value("--bin-col");
  options.bin_width = *bin_width;
  const auto window = ReadWhole(args, "--running-mean", 1, kMaxWindow, 1);
  if (!window) return UsageError(window.error());
  // The default 0 is never used: both bounds are read only when their option is present.
  const auto from_bp = ReadWhole(args, "--from-bp", -1000000, 1000000, 0);
  if (!from_bp) return UsageError(from_bp.error());
  const auto to_bp = ReadWhole(args, "--to-bp", -1000000, 1000000, 0);
  if (!to_bp) return UsageError(to_bp.error());

  std::optional<NullModel> model;
  if (const auto name = args.Value("--test")) {
    model = NullModelNamed(*name);
    if (!model) return UsageError("--test takes uniform or exponential, not \"" + *name + "\"");
  } else if (args.Has("--simulations") || args.Has("--seed")) {
    return UsageError("--simulations and --seed go with --test");
  }
  // Read even without --test, so a bad value is still refused; with no test the default of 1000
  // goes only into the figure text, which prints it only with a test.
  const auto simulations = ReadWhole(args, "--simulations", 1, kMaxSimulations, 1000);
  if (!simulations) return UsageError(simulations.error());
  const auto seed = ReadSeed(args);
  if (!seed) return UsageError(seed.error());
  // The test needs each date kept with its median: the default test range below reads those
  // medians.
  options.keep_dates = model.has_value();

  const std::optional<std::string> figure_path = args.Value("--figure");
  // The path is checked here so that a bad one fails as a usage error before the list is read and
  // summed.
  if (figure_path) {
    if (auto usable = CheckFigurePath(*figure_path); !usable) return UsageError(usable.error());
  }

  const std::string curve_name = args.Value("--curve").value_or("intcal20");
  auto curve = ResolveCurve(curve_name, CurveUse::kStandardMethod);
  if (!curve) return UsageError(curve.error());
  const std::string list_curve_name = curve->name();
  // The resolved curve is moved in here and is not used directly afterwards.
  batch::RowCurves curves(std::move(curve).value(), curve_name, CurveUse::kStandardMethod);

  auto input = batch::FileSource::Open(list->path);
  if (!input) return UsageError(input.error());
  const std::string& input_name = list->input_name;

  const batch::SumResult sum = batch::RunSumList((*input)->Source(), curves, options);
  // An unreadable or unusable input ends the command with the status ListInputFailure chooses.
  if (const auto failed = ListInputFailure(sum.outcome, *list, **input)) return *failed;
  SayProblems(sum, input_name);
  // Every row failed, so there is nothing to write.
  if (sum.sum.empty()) {
    return Failure(input_name + ": no date of the list could be calibrated, nothing to sum");
  }

  // The years written: those asked for, else every year a date reaches.
  int32_t first = sum.sum.FirstYear(), last = sum.sum.LastYear();
  // Either bound may be given alone; the other falls back to the sum's own end. Taking min and max
  // makes the order of --from-bp and --to-bp irrelevant.
  if (args.Has("--from-bp") || args.Has("--to-bp")) {
    const int32_t older = args.Has("--from-bp") ? YearOfCalBp(*from_bp) : first;
    const int32_t younger = args.Has("--to-bp") ? YearOfCalBp(*to_bp) : last;
    first = std::min(older, younger);
    last = std::max(older, younger);
  }
  // The running mean over every year of the sum (0 beyond it), then the
  // years written.
  const std::vector<double> smoothed = RunningMean(sum.sum.Values(), *window);
  // One value per written year, zero-filled, so years outside the sum stay 0. The count is
  // computed in 64 bits, since the bounds may be a million years either side.
  std::vector<double> density(static_cast<size_t>(int64_t{last} - first + 1), 0.0);
  for (size_t i = 0; i < density.size(); ++i) {
    // Maps written year i to its index in the sum. For example, with the sum starting at -3000 and
    // first at -2500, i = 0 reads k = 500; a negative k or one past the end leaves 0.
    const int64_t k = int64_t{first} + static_cast<int64_t>(i) - sum.sum.FirstYear();
    if (k >= 0 && k < static_cast<int64_t>(smoothed.size())) {
      density[i] = smoothed[static_cast<size_t>(k)];
    }
  }

  std::optional<batch::SignificanceResult> test;
  if (model) {
    batch::SignificanceOptions test_options;
    test_options.model = *model;
    test_options.simulations = static_cast<uint32_t>(*simulations);
    test_options.seed = *seed;
    test_options.jobs = options.jobs;
    test_options.running_mean = *window;
    test_options.normalised = options.normalised;
    test_options.first_year = first;
    test_options.last_year = last;
    // Without explicit bounds the test covers the span of the kept dates' medians, not the full
    // reach of the sum.
    if (!args.Has("--from-bp") && !args.Has("--to-bp")) {
      // The dates' medians bound the years tested.
      test_options.first_year = INT32_MAX;
      test_options.last_year = INT32_MIN;
      for (const batch::SummedDate& date : sum.kept) {
        test_options.first_year = std::min(test_options.first_year, date.median);
        test_options.last_year = std::max(test_options.last_year, date.median);
      }
    }
    // The tested years as a slice of density. For example, with first = -3000 and a tested range
    // -2800 to -2000, it starts at offset 200 and holds 801 values.
    const std::span<const double> tested(
        density.data() + (test_options.first_year - first),
        static_cast<size_t>(test_options.last_year - test_options.first_year + 1));
    auto ran = batch::RunSignificanceTest(sum, tested, test_options);
    // A failed test is a failure of the command (status 1), and nothing has been written yet.
    if (!ran) return Failure(ran.error());
    test = std::move(ran).value();
  }

  // Rows go straight to descriptor 1; the FdOutput keeps the system's message for a failed write.
  batch::FdOutput output(STDOUT_FILENO);
  const batch::SumRows rows{first, density, test ? &*test : nullptr, *years, format};
  bool written = batch::WriteSumRows(rows, batch::SinkOf(output));
  if (test) {
    // The test's summary always goes to standard error, in both formats.
    std::cerr << batch::SignificanceText(*test, static_cast<uint32_t>(*simulations), *seed, *years);
    // The JSON summary line is attempted only if every row went out. This keeps the first write
    // failure as the one reported.
    if (written && format == batch::BatchFormat::kJsonLines) {
      written = output.Write(
          batch::SignificanceJson(*test, static_cast<uint32_t>(*simulations), *seed, *years) +
          "\n");
    }
  }
  // problem() names the system's reason, e.g. no space left on the device.
  if (!written) return Failure("writing standard output failed: " + output.problem());

  // The figure is drawn after standard output is written, so a figure failure gives status 1 with
  // the rows already out.
  if (figure_path) {
    // The bin count goes into the title only when binning was asked for.
    const SumFigureText text{sum.dates, options.bin_column ? sum.bins : 0, options.normalised,
                             *window, static_cast<uint32_t>(*simulations)};
    if (auto drawn =
            DrawSumFigure(*figure_path, sum, first, density, test ? &*test : nullptr, *years, text);
        !drawn) {
      return Failure(drawn.error());
    }
  }
  // Rows that could not be calibrated still fail the command, but only now, after the sum of the
  // rest has been written and drawn.
  if (sum.outcome.end == batch::ListEnd::kSomeRowsFailed) {
    return Failure(input_name + ": " + sum.outcome.message + " (left out of the sum)");
  }
  return kExitOk;
}

}  // namespace kal::cli
