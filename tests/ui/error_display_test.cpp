#include "ui/error_display.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ui/message_boxes.h"

namespace kal::ui {
namespace {

TEST(ErrorDisplay, FullStopOnlyAfterACharacterThatSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"File access denied", "File access denied."},
      {"I/O error 5", "I/O error 5."},
      {"Already stopped.", "Already stopped."},
      {"Stop!", "Stop!"},
      {"range -", "range -"},
      {"(see above)", "(see above)"},
      {"", ""},
      {"zażółć", "zażółć."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
  }
}

TEST(ErrorDisplay, TitleIsTheProgramFileName) { EXPECT_EQ(ApplicationTitle(), "kal_ui_tests"); }

TEST(ErrorDisplay, AnExceptionLeavingAHandlerIsShownInAStopBox) {
  testing::MessageBoxes boxes;
  bool after_throw = false;
  DispatchEvent([&] {
    throw std::runtime_error("Canvas does not allow drawing");
    after_throw = true;
  });
  EXPECT_FALSE(after_throw);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, "kal_ui_tests");
  EXPECT_EQ(boxes.seen[0].text, "Canvas does not allow drawing.");
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::Ok);

  DispatchEvent([] {});
  EXPECT_EQ(boxes.seen.size(), 1u);
}

}  // namespace
}  // namespace kal::ui

namespace kal::ui {
namespace {

// What leaves a RaiseEvents step running `handlers`: the text of the
// failure it throws, or "" when it throws nothing.
template <typename Handlers>
std::string FailureLeaving(Handlers&& handlers) {
  try {
    RaiseEvents(handlers);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// A handler run inside a step of another (a setter whose signal runs it at
// once): its failure is not shown there but leaves through the step, once the
// step has done the rest of what it does, so that the caller's remaining
// steps are skipped.
TEST(ErrorDisplay, AFailureInsideARaisingStepLeavesThroughTheStep) {
  testing::MessageBoxes boxes;
  bool step_went_on = false;
  EXPECT_EQ(FailureLeaving([&] {
              DispatchEvent([] { throw std::runtime_error("first"); });
              DispatchEvent([] { throw std::runtime_error("second"); });
              step_went_on = true;
            }),
            "first");
  EXPECT_TRUE(step_went_on);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_NO_THROW(RaiseEvents([] { DispatchEvent([] {}); }));

  // Within an event: the event's handler ends, and the failure is shown once,
  // where the event was dispatched.
  bool handler_went_on = false;
  DispatchEvent([&] {
    RaiseEvents([] { DispatchEvent([] { throw std::runtime_error("Out of system resources"); }); });
    handler_went_on = true;
  });
  EXPECT_FALSE(handler_went_on);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Out of system resources.");
}

TEST(ErrorDisplay, ARaisingStepInsideAnotherThrowsOnlyItsOwnFailure) {
  testing::MessageBoxes boxes;
  bool inner_finished = false;
  EXPECT_EQ(FailureLeaving([&] {
              DispatchEvent([] { throw std::runtime_error("outer"); });
              // A later handler of the same step sets a text of its own, cleanly.
              DispatchEvent([&] {
                RaiseEvents([] { DispatchEvent([] {}); });
                inner_finished = true;
              });
            }),
            "outer");
  EXPECT_TRUE(inner_finished);
  EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace kal::ui
