/*
 * Checks the number helpers: half-even rounding of an extended value and of an exact integer
 * quotient, the lenient TextToInt, the strict StrictDecimal, ReadDecimal with its named refusals,
 * and the text forms IntToText and DecimalText.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace kal {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    Extended x;
    int64_t expected;
  } cases[] = {{2.5L, 2},
               {1.5L, 2},
               {0.5L, 0},
               {-0.5L, 0},
               {-5.5L, -6},
               {-86.5L, -86},
               {24.9L, 25},
               {124.5L, 124},
               {2167.5L, 2168},
               {1300.5L, 1300},
               {0.49999999999999999L, 0},
               {-1.2L, -1},
               {19.44L, 19},
               {1943.5L, 1944}};
  // 124.5 goes to 124 and 2167.5 goes to 2168. 0.49999999999999999L gives 0 whether or not long
  // double can hold it below 0.5, since a tie also goes to the even 0.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(DivideHalfEven, ExactAndSigned) {
  const struct {
    int64_t num, den, expected;
  } cases[] = {{5, 2, 2},       {7, 2, 4},           {-5, 2, -2},
               {-7, 2, -4},     {433500, 1000, 434}, {1300500, 1000, 1300},
               {1734, 1000, 2}, {-1, 3, 0},          {-2, 3, -1},
               {0, 7, 0}};
  // Integer inputs keep a tie exact, so 1300500 / 1000 is 1300.5 and goes to 1300. -2 / 3 goes to
  // the nearest integer, -1, not toward zero.
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int64_t>(DivideHalfEven(c.num, c.den)), c.expected)
        << c.num << "/" << c.den;
  }
}

TEST(TextToInt, AcceptsWhatTheInputBoxesAccept) {
  const struct {
    const char* text;
    std::optional<int32_t> expected;
  } cases[] = {
      {"2500", 2500},
      {"  42", 42},
      {"+2500", 2500},
      {"-100", -100},
      {"0100", 100},
      {"050", 50},
      {"$1F", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x7fffffff", 2147483647},
      {"0X1a", 26},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"5,", std::nullopt},
      {"12 ", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$80000000", std::nullopt},
      {"-$10", std::nullopt},
      {"1e3", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"\t5", std::nullopt},
      {"٣", std::nullopt},
  };
  // Leading spaces are skipped, but tabs and trailing spaces are not. Leading zeros stay decimal,
  // so "0100" is 100, and $, x and 0x mark hex. A signed hex value, a value past int32 or a
  // non-ASCII digit is refused.
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(TextToIntOr0("abc"), 0);
  EXPECT_EQ(TextToIntOr0(" 7"), 7);
}

TEST(StrictDecimal, RefusesEverythingButDigitsAndMinus) {
  EXPECT_EQ(StrictDecimal("20265"), 20265);
  EXPECT_EQ(StrictDecimal("-12"), -12);
  // Only an optional minus and ASCII digits within int32 are accepted.
  for (const char* bad : {"", " 1", "1 ", "+1", "$10", "0x10", "1.0", "-", "2147483648"}) {
    EXPECT_EQ(StrictDecimal(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(IntToText, PlainDecimal) {
  EXPECT_EQ(IntToText(-2917), "-2917");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(45000), "45000");
}

// Measured values as people write them; a decimal comma is refused by name,
// not read as something else.
TEST(ReadDecimal, NumbersAsPeopleWriteThem) {
  const struct {
    const char* text;
    std::optional<double> value;  // nullopt: refused
    const char* problem;
  } cases[] = {
      {"1.2", 1.2, nullptr},
      {" -150 ", -150, nullptr},
      {"+0.5", 0.5, nullptr},
      {".5", 0.5, nullptr},
      {"5.", 5, nullptr},
      {"1e-3", 0.001, nullptr},
      {"73.25E1", 732.5, nullptr},
      {"0,85", std::nullopt, "\"0,85\" has a decimal comma"},
      {"", std::nullopt, "\"\" is not a number"},
      {"-", std::nullopt, "is not a number"},
      {"1.2.3", std::nullopt, "is not a number"},
      {"inf", std::nullopt, "is not a number"},
      {"nan", std::nullopt, "is not a number"},
      {"0x1p3", std::nullopt, "is not a number"},
      {"1e", std::nullopt, "is not a number"},
      {"1 2", std::nullopt, "is not a number"},
      {"1e999", std::nullopt, "\"1e999\" is out of range"},
  };
  for (const auto& c : cases) {
    const auto read = ReadDecimal(c.text);
    ASSERT_EQ(read.ok(), c.value.has_value()) << c.text;
    if (c.value) {
      // Exact equality: each text must read as the nearest double to its decimal value.
      EXPECT_EQ(*read, *c.value) << c.text;
    } else {
      // A refusal only needs to contain the expected words. inf, nan and hex floats are refused as
      // not numbers.
      EXPECT_NE(read.error().find(c.problem), std::string::npos) << read.error();
    }
  }
  EXPECT_TRUE(IsDecimalNumber("-150"));
  // IsDecimalNumber is stricter than ReadDecimal: spaces that ReadDecimal trims make it false.
  EXPECT_FALSE(IsDecimalNumber(" -150"));
  EXPECT_FALSE(IsDecimalNumber("=1+1"));
}

TEST(DecimalText, ShortestPlainDecimal) {
  EXPECT_EQ(DecimalText(1.2), "1.2");
  EXPECT_EQ(DecimalText(-150), "-150");
  EXPECT_EQ(DecimalText(1000000), "1000000");
  EXPECT_EQ(DecimalText(0.0045), "0.0045");
  // The text must read back to the very same double.
  EXPECT_EQ(ReadDecimal(DecimalText(-1464.5873302719)).value(), -1464.5873302719);
}

}  // namespace
}  // namespace kal
