/*
 * Checks how a measured fraction modern, given as F14C or as pMC, becomes a conventional age and
 * error, and checks the limits a measurement and a reservoir offset must keep. Tables of inputs go
 * through MeasurementOfF14c, MeasurementOfPmc, CheckMeasurement and CheckReservoirOffset, and a
 * refused input is matched only on the start of its message.
 */
#include "core/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kal {
namespace {

// The conventional age of a fraction modern by hand: -8033 ln F, the error
// 8033 ERR / F; pMC is 100 F and gives the same age.
TEST(Measurement, F14cAndPmcGiveTheConventionalAge) {
  // Example: F14C 0.7325 ± 0.0045 gives -8033 ln 0.7325 ≈ 2500.61 and 8033 × 0.0045 / 0.7325 ≈
  // 49.35.
  const struct {
    double f14c, error;
    double age, age_error;  // worked out apart, to the digits given
  } cases[] = {
      {1.0, 0.003, 0.0, 24.099},
      {0.7325, 0.0045, 2500.6081, 49.3495},  // about 2501 +- 49 BP
      {0.5, 0.002, 5568.0513, 32.132},       // Libby's half-life: 8033 ln 2
      {1.2, 0.005, -1464.5891, 33.4708},     // post-bomb: younger than 1950
      {0.01, 0.0005, 36993.3321, 401.65},
  };
  for (const auto& c : cases) {
    const auto from_f14c = MeasurementOfF14c(c.f14c, c.error);
    ASSERT_TRUE(from_f14c) << c.f14c << ": " << from_f14c.error();
    EXPECT_NEAR(from_f14c->age, c.age, 0.5e-3) << c.f14c;
    EXPECT_NEAR(from_f14c->error, c.age_error, 0.5e-3) << c.f14c;
    // pMC 73.25 ± 0.45 must land within 1e-9 years of the F14C result, leaving room only for
    // rounding from the scaling by 100.
    const auto from_pmc = MeasurementOfPmc(100 * c.f14c, 100 * c.error);
    ASSERT_TRUE(from_pmc);
    EXPECT_NEAR(from_pmc->age, from_f14c->age, 1e-9) << c.f14c;
    EXPECT_NEAR(from_pmc->error, from_f14c->error, 1e-9) << c.f14c;
  }
  // Exact equality: the age must come from exactly this expression, not merely lie close to it.
  EXPECT_EQ(MeasurementOfF14c(0.5, 0.002)->age, -kLibbyMeanLife * std::log(0.5));
}

TEST(Measurement, OneSetOfLimits) {
  const struct {
    double age, error;
    const char* problem;  // nullptr: accepted
  } cases[] = {
      {2500, 50, nullptr},
      {0, 50, nullptr},
      {-1500, 30, nullptr},
      {2500, 10000, nullptr},
      {1000000, 1, nullptr},
      {-1000000, 1, nullptr},
      {2500, 0, "the error must be above 0"},
      {2500, -5, "the error must be above 0"},
      {2500, 10000.5, "errors above 10000 years are not supported"},
      {2500, 2.1e9, "errors above 10000 years are not supported"},
      {1000001, 50, "the age must lie between -1000000 and 1000000 years BP"},
      {NAN, 50, "the age must lie between"},
      {2500, NAN, "the error must be above 0"},
      {2500, INFINITY, "errors above 10000 years are not supported"},
  };
  for (const auto& c : cases) {
    // The accepted ranges are an error in (0, 10000] and an age in [-1000000, 1000000].
    const auto checked = CheckMeasurement({c.age, c.error});
    EXPECT_EQ(checked.ok(), c.problem == nullptr) << c.age << " " << c.error;
    if (c.problem != nullptr) {
      // A position of 0 means the message begins with the expected text. A NaN error is refused as
      // not above 0, not as too large.
      EXPECT_EQ(checked.error().find(c.problem), 0u) << checked.error();
    }
  }
  EXPECT_TRUE(CheckReservoirOffset(-150, 30));
  // Unlike a measurement error, a reservoir offset's error may be exactly 0.
  EXPECT_TRUE(CheckReservoirOffset(0, 0));
  EXPECT_FALSE(CheckReservoirOffset(100, -1));
  EXPECT_FALSE(CheckReservoirOffset(2e6, 10));
  EXPECT_FALSE(CheckReservoirOffset(100, 20000));
}

TEST(Measurement, FractionsThatGiveNoAge) {
  const struct {
    double f14c, error;
    const char* problem;
  } cases[] = {
      {0, 0.1, "F14C must be above 0"},
      {-0.5, 0.1, "F14C must be above 0"},
      {0.5, 0, "the error of F14C must be above 0"},
      {NAN, 0.1, "F14C must be above 0"},
      // 1e-60 is some 1.1 million years BP, and its error too large.
      {1e-60, 1e-62, "F14C 0"},
      {0.5, 1, "F14C 0.5 ± 1 is 5568 ± 16066 BP: errors above 10000 years"},
  };
  for (const auto& c : cases) {
    // In the 0.5 ± 1 case the error is 8033 × 1 / 0.5 = 16066 years, which is above 10000, and the
    // message quotes both the fraction and the converted age.
    const auto read = MeasurementOfF14c(c.f14c, c.error);
    ASSERT_FALSE(read) << c.f14c;
    EXPECT_EQ(read.error().find(c.problem), 0u) << read.error();
  }
  // Here the whole message is compared, so a pMC refusal names pMC and not F14C.
  EXPECT_EQ(MeasurementOfPmc(0, 1).error(), "pMC must be above 0");
}

}  // namespace
}  // namespace kal
