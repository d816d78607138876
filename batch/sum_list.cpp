/*
 * Sums a date list by the standard method in two possible passes. Each worker reads a block of
 * rows, calibrates each row's date on its own curve and, when not binning, adds it straight into
 * the block's partial sum. When binning, it only records the date's inputs, median and trimmed
 * site. The consumer adds the partials in list order, merges each block's curves into one table
 * keyed by curve address, and numbers sites by first appearance. When binning, RunSumList then
 * groups the kept dates into bins and SumBinned calibrates each date again, adding it with its
 * bin's share.
 */
#include "batch/sum_list.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>

#include "batch/method.h"
#include "batch/pipeline.h"

namespace kal::batch {
namespace {

// Dates are calibrated again for a binned sum in blocks of this many.
constexpr std::size_t kDateBlock = 4096;

// 1/sqrt(2 pi), the factor by which DensityFactor scales a result's likelihood sum.
constexpr double kInverseSqrtTwoPi = 0.398942280401432678;

// One block of rows, summed.
struct SumBlock {
  // Filled only when the worker sums at once; when binning it stays empty and adds nothing in
  // Deliver.
  SummedDistribution partial;
  // Rows calibrated in this block, whether or not they were added yet.
  uint64_t summed = 0;
  // The dates kept, their curves as the workers met them, and their sites.
  std::vector<SummedDate> dates;
  std::vector<const AnnualCurve*> date_curves;
  std::vector<std::string> sites;
  // The distinct curves of the block's dates, each once, so that the
  // consumer holds every curve a kept date names.
  std::vector<LoadedCurve> curves;
  std::vector<RowProblem> problems;
};

class SumWorker final : public BlockWorker<SumBlock> {
 public:
  SumWorker(RowCurves& curves, const SumOptions& options, const ListColumns& columns,
            std::optional<std::size_t> site_column, bool sum_now)
      : curves_(curves),
        options_(options),
        columns_(columns),
        site_column_(site_column),
        sum_now_(sum_now) {}

  // Every field is cleared first, so nothing from a block this output held before carries over
  // into this one.
  uint64_t Work(const DateBlock& block, SumBlock& output) override {
    output.partial.Clear();
    output.summed = 0;
    output.dates.clear();
    output.date_curves.clear();
    output.sites.clear();
    output.curves.clear();
    output.problems.clear();
    uint64_t failed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const DateRow row = block[i];
      const RowDate date = ReadDate(row, columns_);
      // Starts as the reader's message; empty means the row parsed and calibration is tried.
      std::string problem = date.problem;
      if (problem.empty()) {
        const auto standard =
            StandardDateOf(curves_, date, options_.delta_r, options_.delta_r_error);
        if (!standard) {
          problem = standard.error();
        } else {
          const LoadedCurve& curve = *standard->curve;
          CalibrateStandard(curve.annual(), standard->inputs, result_);
          // Calibration found nothing to report; StandardRefusal turns the curve, inputs and
          // result into the row's message.
          if (!result_.found) {
            problem = StandardRefusal(curve.annual(), curve.name(), standard->inputs, result_);
          } else {
            Take(curve, standard->inputs, row, output);
          }
        }
      }
      if (!problem.empty()) {
        ++failed;
        // The cap holds per block; Deliver caps again, so only the first kept_problems rows in
        // list order survive.
        if (output.problems.size() < options_.kept_problems) {
          output.problems.push_back({row.line(), std::move(problem)});
        }
      }
    }
    return failed;
  }

 private:
  void Take(const LoadedCurve& curve, const StandardInputs& inputs, const DateRow& row,
            SumBlock& output) {
    ++output.summed;
    if (sum_now_) {
      // Normalised dates each add 1; otherwise, for example, a likelihood sum of 2.5 gives a
      // weight of about 2.5 x 0.3989 = 0.997.
      const double weight = options_.normalised ? 1 : DensityFactor(result_);
      output.partial.Add(result_.first_year, result_.probability, weight);
    }
    // Every curve summed on is named (the figure's title and credit), kept
    // dates or not.
    const bool known =
        std::any_of(output.curves.begin(), output.curves.end(),
                    [&](const LoadedCurve& c) { return &c.annual() == &curve.annual(); });
    if (!known) output.curves.push_back(curve);
    // With neither keep_dates nor binning, nothing per date is kept, so memory follows the years
    // and not the rows.
    if (!options_.keep_dates && !site_column_) return;
    // Curve and bin are left 0 here; Deliver fills both once the block's place in the list is
    // known.
    output.dates.push_back({0, inputs, result_.median, 0});
    output.date_curves.push_back(&curve.annual());
    if (site_column_) {
      const auto site = row.Field(site_column_);
      std::string_view text = site.value_or("");
      // Spaces and tabs are trimmed from both ends: "  Site A\t" becomes "Site A", and an
      // all-blank field becomes empty.
      const std::size_t first = text.find_first_not_of(" \t");
      text = first == std::string_view::npos
                 ? std::string_view()
                 : text.substr(first, text.find_last_not_of(" \t") - first + 1);
      output.sites.emplace_back(text);
    }
  }

  RowCurveMemo curves_;
  const SumOptions& options_;
  const ListColumns& columns_;
  const std::optional<std::size_t> site_column_;
  const bool sum_now_;
  StandardResult result_;
};

class SumConsumer final : public ListConsumer<SumBlock> {
 public:
  SumConsumer(RowCurves& curves, const SumOptions& options, SumResult& result)
      : curves_(curves), options_(options), result_(result) {}

  bool Start(const ListColumns& columns) override {
    columns_ = columns;
    if (options_.bin_column) site_column_ = FindNamedColumn(columns_, *options_.bin_column);
    return true;
  }

  std::unique_ptr<BlockWorker<SumBlock>> NewWorker() override {
    // Workers are made after Start has set columns_ and site_column_. With a site column, nothing
    // is summed while reading, because a date's weight needs the bins, and the bins need every
    // median.
    return std::make_unique<SumWorker>(curves_, options_, columns_, site_column_, !site_column_);
  }

  bool Deliver(SumBlock& block) override {
    result_.sum.Add(block.partial);
    result_.dates += block.summed;
    for (const LoadedCurve& curve : block.curves) {
      // The first meeting of a curve gives it the next index, so result_.curves comes out in order
      // of first use across all blocks.
      if (curve_index_.try_emplace(&curve.annual(), result_.curves.size()).second) {
        result_.curves.push_back(curve);
      }
    }
    for (std::size_t i = 0; i < block.dates.size(); ++i) {
      SummedDate date = block.dates[i];
      // Every date's curve was pushed into its block's curves, so the lookup always finds it.
      date.curve = static_cast<uint32_t>(curve_index_.at(block.date_curves[i]));
      // A provisional bin, the date's own place among the kept dates; RunSumList replaces it when
      // binning.
      date.bin = static_cast<uint32_t>(result_.kept.size());
      result_.kept.push_back(date);
      if (site_column_) {
        const std::string& site = block.sites[i];
        // An empty site maps to kNoSite. Any other site gets the number of its first appearance,
        // so "A", "B", "A" become 0, 1, 0.
        sites_.push_back(
            site.empty() ? kNoSite
                         : site_index_.try_emplace(site, static_cast<uint32_t>(site_index_.size()))
                               .first->second);
      }
    }
    for (RowProblem& problem : block.problems) {
      // Blocks arrive in list order, so this keeps the first failed rows of the whole list.
      if (result_.problems.size() < options_.kept_problems) {
        result_.problems.push_back(std::move(problem));
      }
    }
    return true;
  }

  // Per kept date its site, when binning.
  const std::vector<uint32_t>& sites() const { return sites_; }
  bool binned() const { return site_column_.has_value(); }

 private:
  RowCurves& curves_;
  const SumOptions& options_;
  SumResult& result_;
  ListColumns columns_;
  std::optional<std::size_t> site_column_;
  std::map<const AnnualCurve*, std::size_t> curve_index_;
  std::unordered_map<std::string, uint32_t> site_index_;
  std::vector<uint32_t> sites_;
};

// The binned sum: each date calibrated again and added with its bin's
// weight, blocks of dates on the workers, added in list order.
void SumBinned(SumResult& result, const std::vector<uint32_t>& sizes, const SumOptions& options) {
  // A slot holds a range of kept dates and that range's own partial sum. Delivering partials in
  // slot order keeps the bits of the sum the same for any number of jobs.
  struct Slot {
    std::size_t begin = 0;
    std::size_t end = 0;
    SummedDistribution partial;
  };
  std::vector<Slot> slots(PipelineSlots(options.jobs));
  // One scratch result per worker, and at least one when jobs is 0 or less.
  std::vector<StandardResult> results(static_cast<std::size_t>(std::max(options.jobs, 1)));
  std::size_t next = 0;
  RunPipeline(
      options.jobs,
      {.read =
           [&](std::size_t slot) {
             // Blocks are cut in list order: 10000 kept dates give [0,4096), [4096,8192) and
             // [8192,10000).
             if (next == result.kept.size()) return false;
             slots[slot].begin = next;
             next = std::min(result.kept.size(), next + kDateBlock);
             slots[slot].end = next;
             return true;
           },
       .work =
           [&](std::size_t worker, std::size_t slot) {
             Slot& s = slots[slot];
             s.partial.Clear();
             StandardResult& calibrated = results[worker];
             for (std::size_t i = s.begin; i < s.end; ++i) {
               const SummedDate& date = result.kept[i];
               CalibrateStandard(result.curves[date.curve].annual(), date.inputs, calibrated);
               // Each date of a bin adds an equal part of that bin's single unit: a bin of 3 dates
               // adds 1/3 per date.
               const double share = 1.0 / sizes[date.bin];
               const double weight = options.normalised ? share : share * DensityFactor(calibrated);
               s.partial.Add(calibrated.first_year, calibrated.probability, weight);
             }
           },
       .deliver =
           [&](std::size_t slot) {
             result.sum.Add(slots[slot].partial);
             return true;
           }});
}

}  // namespace

// Scales the calibrated probabilities of a date into densities for an unnormalised sum.
double DensityFactor(const StandardResult& result) {
  return result.likelihood_sum * kInverseSqrtTwoPi;
}

SumResult RunSumList(const ByteSource& source, RowCurves& curves, const SumOptions& options) {
  SumResult result;
  SumOptions reading = options;
  // The bin column is asked for among the named columns so that the reader hands its field to the
  // workers.
  if (options.bin_column) reading.named_columns.push_back(*options.bin_column);
  SumConsumer consumer(curves, reading, result);
  result.outcome = RunDateList<SumBlock>(source, reading, consumer);
  // Without binning, each date counts as its own unit.
  result.bins = result.dates;
  // Unbinned, the sum was completed while reading; with no kept dates there is nothing to bin.
  if (!consumer.binned() || result.kept.empty()) return result;

  std::vector<int32_t> medians(result.kept.size());
  for (std::size_t i = 0; i < medians.size(); ++i) medians[i] = result.kept[i].median;
  // The sites and medians are in kept order, so bin_of[i] belongs to kept date i.
  const DateBins bins = BinDates(consumer.sites(), medians, options.bin_width);
  for (std::size_t i = 0; i < medians.size(); ++i) result.kept[i].bin = bins.bin_of[i];
  result.bins = bins.sizes.size();
  // Only here is the binned sum built, into a result.sum that was still empty.
  SumBinned(result, bins.sizes, options);
  return result;
}

}  // namespace kal::batch
