/*
 * Checks EventTimer from outside. It runs only when enabled, with a non-zero interval and a
 * connected Tick handler. Setting a value it already has keeps the current period, while a change
 * restarts it. A handler slower than the interval gets one tick per run, and a failure raised
 * through DispatchEvent inside a tick is shown once while ticks go on.
 */
#include "ui/event_timer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>
#include <thread>

#include "ui/error_display.h"
#include "ui/message_boxes.h"

namespace kal::ui {
namespace {

TEST(EventTimer, SettingTheValueItHasKeepsThePeriod) {
  EventTimer timer(10000, true);
  QObject::connect(&timer, &EventTimer::Tick, [] {});
  // After 60 ms of a 10000 ms period at most 9940 ms remain, so the 9950 bound holds only if
  // neither setter below restarts the period.
  QTest::qWait(60);
  timer.SetInterval(10000);
  timer.SetEnabled(true);
  EXPECT_LE(timer.RemainingTime(), 9950);

  timer.SetInterval(20000);  // a change starts a new period
  EXPECT_GT(timer.RemainingTime(), 15000);
}

TEST(EventTimer, RunsWhenEnabledWithAnIntervalAndAHandler) {
  EventTimer timer(100, true);
  EXPECT_FALSE(timer.Running());  // no handler yet
  QObject::connect(&timer, &EventTimer::Tick, [] {});
  EXPECT_TRUE(timer.Running());
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Running());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Running());
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
}

TEST(EventTimer, SlowTicksDoNotPileUp) {
  EventTimer timer(1, true);
  int ticks = 0;
  QObject::connect(&timer, &EventTimer::Tick, [&] {
    ++ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  });
  // Each tick blocks the event loop for 30 ms, so 200 ms allows about seven runs, well under the
  // bound of ten.
  QTest::qWait(200);
  timer.SetEnabled(false);
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, 10);  // one per handler run, not one per millisecond
}

TEST(EventTimer, AFailingTickIsShownAndTheTimerRunsOn) {
  testing::MessageBoxes boxes;
  EventTimer timer(1, true);
  int ticks = 0;
  QObject::connect(&timer, &EventTimer::Tick, [&] {
    DispatchEvent([&] {
      if (++ticks == 1) throw std::runtime_error("Not enough timers available");
    });
  });
  // Only the first tick throws; reaching a third tick shows the timer kept going after the box.
  QTRY_VERIFY(ticks >= 3);
  timer.SetEnabled(false);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Not enough timers available.");
}

}  // namespace
}  // namespace kal::ui
