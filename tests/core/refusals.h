// The core tests' tables of inputs a reader must refuse: each input with the
// start of the message it is refused with (the rest may name a file or add
// detail), and the one check that a result failed that way.
#ifndef KAL_TESTS_CORE_REFUSALS_H_
#define KAL_TESTS_CORE_REFUSALS_H_

#include <gtest/gtest.h>

#include <string_view>

namespace kal::testing {

struct Refusal {
  const char* input;
  const char* message_start;
};

// Expects `result` (a Result of any value) to be an error whose message
// starts with `message_start`; names the input when it was accepted.
template <typename R>
void ExpectRefused(const R& result, std::string_view input, std::string_view message_start) {
  if (result.ok()) {
    ADD_FAILURE() << "accepted: " << input;
    return;
  }
  EXPECT_EQ(std::string_view(result.error()).substr(0, message_start.size()), message_start)
      << result.error();
}

}  // namespace kal::testing

#endif  // KAL_TESTS_CORE_REFUSALS_H_
