#include "core/curve_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/refusals.h"

namespace kal {
namespace {

TEST(ParseCurveText, ReadsNodesInAnyOrderWithCommentsAndDecimals) {
  const auto nodes = ParseCurveText(
      "##A curve\r\n# CAL BP, 14C age,Sigma\r\n10,110.5,3,0,0\r\n\r\n0,100,2.25\r\n 5 , 104 , 2 "
      "\n");
  ASSERT_TRUE(nodes.ok()) << nodes.error();
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0].cal_bp_scaled, 0);
  EXPECT_EQ((*nodes)[0].sigma_scaled, 2'250'000);
  EXPECT_EQ((*nodes)[1].cal_bp_scaled, 5'000'000);
  EXPECT_EQ((*nodes)[2].age_scaled, 110'500'000);
}

// The files people have: a byte order mark, old Mac line ends (CR alone),
// blanks or tabs between the columns, semicolons, half-year cal BP.
TEST(ParseCurveText, ReadsTheFormsPublishedFilesComeIn) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"commas", "0,100,2\n5,104,3\n"},
      {"a byte order mark", "\xEF\xBB\xBF# c\n0,100,2\n5,104,3\n"},
      {"CR line ends", "# c\r0,100,2\r5,104,3\r"},
      {"CR LF line ends", "# c\r\n0,100,2\r\n\r\n5,104,3"},
      {"blanks", "  0   100  2\n5 104 3 0.1 0.2\n"},
      {"tabs", "0\t100\t2\n5\t104\t3\n"},
      {"semicolons", "0;100;2\n5; 104; 3\n"},
  };
  for (const auto& c : cases) {
    const auto nodes = ParseCurveText(c.text);
    ASSERT_TRUE(nodes.ok()) << c.what << ": " << nodes.error();
    ASSERT_EQ(nodes->size(), 2u) << c.what;
    EXPECT_EQ((*nodes)[1].cal_bp_scaled, 5'000'000) << c.what;
    EXPECT_EQ((*nodes)[1].age_scaled, 104'000'000) << c.what;
    EXPECT_EQ((*nodes)[1].sigma_scaled, 3'000'000) << c.what;
  }
  const auto half_years = ParseCurveText("-69.5,-68,8\n-68.5,-99,8\n").value();
  EXPECT_EQ(half_years[0].cal_bp_scaled, -69'500'000);
}

TEST(ParseCurveText, ErrorsNameTheLineAndTheReason) {
  const testing::Refusal cases[] = {
      {"# c\n0,100,1\n5,abc,1\n", "line 3: 14C age is not a number"},
      {"0,100,1\n5,100\n", "line 2: expected cal BP, 14C age and sigma"},
      {"0,100,1\nx,100,1\n", "line 2: cal BP is not a number"},
      {"0,100,1\n5,100,-1\n", "line 2: sigma is not a number of 0 or more"},
      {"0,100,1\n0,101,1\n", "line 2: a second node at cal BP 0"},
      {"5,100,1\n0,99,1\n7,101,1\n0,101,1\n", "line 4: a second node at cal BP 0"},
      {"0,100,1\n", "the curve has fewer than two"},
      {"", "the curve has fewer than two"},
      {"0,100,1\n5,1.1234567,1\n", "line 2: 14C age is not a number"},
      // Decimal commas, which would otherwise read as other columns.
      {"0,100,1\n55000,50100,5,1024,3\n", "line 2: a decimal comma: use a point"},
      {"0,100,1\n55000,50100,5,1024\n", "line 2: a decimal comma: use a point"},
      {"0 100 1\r55000 50100,5 1024,3\r", "line 2: a decimal comma: use a point"},
      {"0;100;1\n55000;50100,5;1024,3\n", "line 2: a decimal comma: use a point"},
      // What a curve may hold.
      {"0,100,1\n1000001,100,1\n", "line 2: cal BP lies beyond +-1000000 years"},
      {"0,-1000000.5,1\n5,100,1\n", "line 1: the 14C age lies beyond +-1000000 years"},
      {"0,100,1\n5,100,1000001\n", "line 2: sigma lies beyond 1000000 years"},
  };
  for (const auto& c : cases) {
    testing::ExpectRefused(ParseCurveText(c.input), c.input, c.message_start);
  }
  // The extreme values themselves are accepted.
  EXPECT_TRUE(ParseCurveText("-1000000,-1000000,0\n1000000,1000000,1000000\n").ok());
}

// A file of many lines is refused at the line past the limit, its memory
// that of the nodes read so far.
TEST(ParseCurveText, RefusesMoreNodesThanAnyCurveHas) {
  std::string text;
  text.reserve((kMaxCurveNodes + 1) * 12);
  for (size_t i = 0; i <= kMaxCurveNodes; ++i) text += std::to_string(i) + ",1,1\n";
  const auto nodes = ParseCurveText(text);
  ASSERT_FALSE(nodes.ok());
  EXPECT_EQ(nodes.error(),
            "line 1000001: more than 1000000 data lines: no calibration curve has so many");
}

TEST(AnnualAges, InterpolatesExactlyWithHalvesToEven) {
  // Nodes at cal BP 0 (age 100), 2 (age 101), 6 (age 104.5), 10 (age 106).
  const auto nodes = ParseCurveText("0,100,1\n2,101,1\n6,104.5,1\n10,106,1\n").value();
  const AnnualList list = AnnualAges(nodes, -50000, 1950);
  EXPECT_EQ(list.start_year, 1940);
  // cal BP 10..0: 106, 105.625, 105.25, 104.875, 104.5, 103.625, 102.75, 101.875, 101, 100.5, 100
  const std::vector<int32_t> expected = {106, 106, 105, 105, 104, 104, 103, 102, 101, 100, 100};
  EXPECT_EQ(list.values, expected);
  EXPECT_EQ(InterpolateRounded(nodes, 1, CurveField::kAge), 100);  // 100.5 -> 100
  EXPECT_EQ(InterpolateRounded(nodes, 4, CurveField::kAge), 103);  // 102.75
}

// Half-year nodes (the post-bomb curves') are interpolated at the whole
// years between them as any others: -69 lies halfway between -69.5 and -68.5.
TEST(AnnualAges, HalfYearNodesGiveTheWholeYearsBetweenThem) {
  const auto nodes = ParseCurveText("-69.5,-68,8\n-68.5,-99,8\n-67.5,-150,9\n").value();
  const AnnualScaledList list = AnnualScaledValues(nodes, -50000, 2100);
  EXPECT_EQ(list.start_year, 2018);  // cal BP -68; -69 is 2019
  ASSERT_EQ(list.ages.size(), 2u);
  EXPECT_EQ(list.ages[0], -124'500'000);  // cal BP -68: (-99 - 150) / 2
  EXPECT_EQ(list.sigmas[0], 8'500'000);
  EXPECT_EQ(list.ages[1], -83'500'000);                              // cal BP -69: (-68 - 99) / 2
  EXPECT_EQ(InterpolateRounded(nodes, -69, CurveField::kAge), -84);  // -83.5 to even
  // Nodes between which no whole year lies cover none.
  const auto narrow = ParseCurveText("0.25,100,1\n0.75,101,1\n").value();
  EXPECT_TRUE(AnnualAges(narrow, -50000, 2100).values.empty());
}

TEST(AnnualAges, ClipsToTheRequestedYears) {
  const auto nodes = ParseCurveText("-10,0,1\n60000,50000,1\n").value();
  const AnnualList list = AnnualAges(nodes, -50000, 1950);
  EXPECT_EQ(list.start_year, -50000);
  EXPECT_EQ(list.values.size(), 51951u);
}

}  // namespace
}  // namespace kal
