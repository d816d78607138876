/*
 * Pools radiocarbon dates into one date per group and checks the result. RunCombineList reads a
 * list and groups its rows by a chosen column, or treats the whole list as one group. It pools
 * each group's ages into an error-weighted mean, applies a chi-squared test, and calibrates the
 * pooled date with the standard method on the group's curve and offset. Combine runs it with
 * IntCal20 as the default curve, and MedianOf supplies the median each expected row starts its
 * results with. A group that fails the test, mixes curves or offsets, or holds a bad row gets
 * statistics or a message, and no calibration unless forced.
 */
#include "batch/combine_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/list_fixtures.h"
#include "core/standard_calibration.h"
#include "data/curves.h"

namespace kal::batch {
namespace {

using testing::KeptIn;
using testing::Lines;
using testing::SourceOf;

struct CombineRun {
  CombineOutcome outcome;
  std::vector<std::string> lines;
};

// Rows without a curve of their own fall back to IntCal20. The options choose the group column,
// the output format and whether failing groups are still calibrated.
CombineRun Combine(const std::string& list, CombineOptions options = {}) {
  RowCurves curves(ResolveCurve("intcal20", CurveUse::kStandardMethod).value(), "intcal20",
                   CurveUse::kStandardMethod);
  std::string out;
  CombineRun run;
  run.outcome = RunCombineList(SourceOf(list), KeptIn(out), curves, options);
  run.lines = Lines(out);
  return run;
}

// The median the standard method gives the pooled date, as the row writes it.
std::string MedianOf(double age, double error, const char* curve = "intcal20") {
  // Only the median is rebuilt, so each expected row is checked as a prefix that ends at the
  // median.
  StandardResult result;
  CalibrateStandard(ResolveCurve(curve, CurveUse::kStandardMethod)->annual(), {age, error}, result);
  return std::to_string(result.median);
}

// The hand-worked tables of tests/core/date_combination_test.cpp, by group:
// four equal errors (mean 2525 +- 20, T 7.8125 under 7.815: pass), and two
// dates 200 years apart at 30 (T 22.2: fail, not calibrated unless forced).
TEST(RunCombineList, GroupsPassAndFailAsWorkedByHand) {
  const std::string list =
      "Lab Code,Context,CRA,Sigma\n"
      "P-1,pit 4,2450,40\n"
      "P-2,hearth,3000,30\n"
      "P-3,pit 4,2500,40\n"
      "P-4,pit 4,2550,40\n"
      "P-5,hearth,3200,30\n"
      "P-6,pit 4,2600,40\n";
  CombineOptions options;
  options.group_column = "context";
  const CombineRun run = Combine(list, options);
  EXPECT_EQ(run.outcome.groups, 2u);
  EXPECT_EQ(run.outcome.failed_groups, 0u);
  ASSERT_EQ(run.lines.size(), 3u);
  // The group statistics come before the usual result columns. chi2 is the 5% critical value for
  // df, and T is compared against it.
  EXPECT_EQ(run.lines[0], "group,dates,age,error,t,df,chi2,test," + testing::kResultColumns);
  EXPECT_EQ(
      run.lines[1].rfind("pit 4,4,2525.0,20.0,7.812,3,7.815,pass," + MedianOf(2525, 20) + ",", 0),
      0u)
      << run.lines[1];
  // A failing group keeps its statistics, but every result field, the message included, is empty.
  EXPECT_EQ(run.lines[2], "hearth,2,3100.0,21.2,22.222,1,3.841,fail,,,,,,,") << run.lines[2];

  // With force set, the failing group is calibrated at 3100 ± 30/√2 ≈ 21.2, while its test still
  // reads fail.
  options.force = true;
  const CombineRun forced = Combine(list, options);
  EXPECT_EQ(forced.lines[2].rfind("hearth,2,3100.0,21.2,22.222,1,3.841,fail," +
                                      MedianOf(3100, 30 / std::sqrt(2.0)) + ",",
                                  0),
            0u)
      << forced.lines[2];
}

TEST(RunCombineList, TheWholeListAsOneGroupAndJson) {
  CombineOptions options;
  options.format = BatchFormat::kJsonLines;
  // With no group column, all three rows form one group whose name is empty. Weights of 1/900,
  // 1/1600 and 1/625 give 2999.8 ± 17.3. T = 0.00004 + 1.575 + 0.627 ≈ 2.202, which is under 5.991
  // for df 2.
  const CombineRun run = Combine("age,error\n3000,30\n3050,40\n2980,25\n", options);
  ASSERT_EQ(run.lines.size(), 1u);
  const std::string& line = run.lines[0];
  EXPECT_EQ(line.rfind("{\"group\":\"\",\"dates\":3,\"age\":2999.8,\"error\":17.3,\"t\":2.202,"
                       "\"df\":2,\"chi2\":5.991,\"test\":\"pass\",\"median\":",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("\"hpd95\":[{\"from\":"), std::string::npos);
  // In JSON, a group that succeeds writes null for error_message, not an empty string.
  EXPECT_NE(line.find("\"error_message\":null}"), std::string::npos);
}

// The pooled date takes the group's offset once: 1500 +- 40 and 1500 +- 40
// with ΔR -150 +- 30 are 1500 +- 28.3, calibrated as 1650 +- sqrt(28.3^2 +
// 30^2) on Marine20.
TEST(RunCombineList, TheReservoirOffsetAppliesOnceToThePooledDate) {
  const CombineRun run = Combine(
      "age,error,curve,delta_r,delta_r_error\n1500,40,marine20,-150,30\n1500,40,marine20,-150,"
      "30\n");
  ASSERT_EQ(run.lines.size(), 2u);
  // Both ages are equal, so T is 0.000. The leading comma is the empty group name. The offset
  // error is 30, and its square, 900, is added to the pooled error's square, giving about 41.1.
  const double pooled = 40 / std::sqrt(2.0);
  EXPECT_EQ(
      run.lines[1].rfind(",2,1500.0,28.3,0.000,1,3.841,pass," +
                             MedianOf(1650, std::sqrt(pooled * pooled + 900), "marine20") + ",",
                         0),
      0u)
      << run.lines[1];
}

TEST(RunCombineList, MixingCurvesOffsetsOrBadRowsIsRefusedPerGroup) {
  const CombineRun run = Combine(
      "group,age,error,curve,delta_r\n"
      "a,2500,50,,\n"
      "a,2510,50,shcal20,\n"
      "b,2500,50,,\n"
      "b,2510,50,,100\n"
      "c,2500,50,,\n"
      "c,n/a,50,,\n"
      "d,2500,50,,\n",
      [] {
        CombineOptions options;
        options.group_column = "group";
        return options;
      }());
  EXPECT_EQ(run.outcome.groups, 4u);
  EXPECT_EQ(run.outcome.failed_groups, 3u);
  ASSERT_EQ(run.lines.size(), 5u);
  EXPECT_NE(run.lines[1].find("do not share one curve and reservoir offset (IntCal20 on line 2, "
                              "SHCal20 on line 3)"),
            std::string::npos)
      << run.lines[1];
  EXPECT_NE(run.lines[2].find("(IntCal20 on line 4, IntCal20, \u0394R 100 \u00b1 0 on line 5)"),
            std::string::npos)
      << run.lines[2];
  EXPECT_NE(run.lines[3].find("line 7: the age \"\"n/a\"\" is not an integer"), std::string::npos)
      << run.lines[3];
  // One date alone: itself, nothing to test.
  EXPECT_EQ(run.lines[4].rfind("d,1,2500.0,50.0,0.000,0,,," + MedianOf(2500, 50) + ",", 0), 0u)
      << run.lines[4];
}

}  // namespace
}  // namespace kal::batch
