// The figure window's drawing thread: only the latest date asked for is
// drawn, each frame carries its date, and the thread ends cleanly whatever
// it is doing.
#include "ui/figure_frames.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <optional>

#include "data/curves.h"
#include "ui/shown_window.h"

namespace kal::ui {
namespace {

using testing::IntCal20;

FigureFrames::LineStyle Style() { return {QFont(), Qt::lightGray, Qt::black}; }

// Takes frames until one of `age` comes (or 10 s pass).
std::optional<FigureFrames::Frame> FrameOf(FigureFrames& frames, int32_t age) {
  std::optional<FigureFrames::Frame> frame;
  const bool came = QTest::qWaitFor([&] {
    if (auto taken = frames.Take()) frame = std::move(taken);
    return frame && frame->age == age;
  });
  return came ? frame : std::nullopt;
}

TEST(FigureFrames, DrawsTheLatestDateAskedFor) {
  std::atomic<int> drawn = 0;
  FigureFrames frames(Style(), [&] { ++drawn; });
  // Asked far faster than a frame is drawn: most dates are never drawn.
  for (int32_t age = 2000; age < 2400; ++age) {
    frames.Ask(age, 50, IntCal20(), QSize(640, 400), 1);
  }
  const auto frame = FrameOf(frames, 2399);
  ASSERT_TRUE(frame.has_value());
  EXPECT_LT(drawn.load(), 400);
  EXPECT_EQ(frame->error, 50);
  StandardResult result;
  EXPECT_EQ(frame->line, StandardResultLine(2399, 50, IntCal20(), result));
  EXPECT_EQ(frame->image.size(), QSize(640, 400));
  EXPECT_EQ(frame->image.format(), QImage::Format_RGB32);
  // Nothing more comes once the last date is drawn.
  QTest::qWait(50);
  EXPECT_FALSE(frames.Take().has_value());
}

TEST(FigureFrames, ImagesAtTheDevicePixelRatioAndNoneForAnEmptySize) {
  FigureFrames frames(Style(), [] {});
  frames.Ask(3000, 40, IntCal20(), QSize(400, 300), 2);
  auto frame = FrameOf(frames, 3000);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->image.size(), QSize(800, 600));
  EXPECT_EQ(frame->image.devicePixelRatio(), 2);

  frames.Ask(3001, 40, IntCal20(), QSize(0, 300), 1);
  frame = FrameOf(frames, 3001);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(frame->image.isNull());
  EXPECT_FALSE(frame->line.isEmpty());
}

TEST(FigureFrames, AFrameKeptByTheWindowIsNotPaintedOver) {
  FigureFrames frames(Style(), [] {});
  frames.Ask(2500, 50, IntCal20(), QSize(500, 300), 1);
  const auto kept = FrameOf(frames, 2500);
  ASSERT_TRUE(kept.has_value());
  const QImage before = kept->image.copy();
  for (int32_t age = 6000; age < 6004; ++age) {
    frames.Ask(age, 50, IntCal20(), QSize(500, 300), 1);
    ASSERT_TRUE(FrameOf(frames, age).has_value());
  }
  EXPECT_TRUE(kept->image == before);
}

TEST(FigureFrames, EndsWhileDrawingAndWithADateWaiting) {
  for (int run = 0; run < 5; ++run) {
    FigureFrames frames(Style(), [] {});
    frames.Ask(2500 + run, 50, IntCal20(), QSize(1000, 600), 1);
    frames.Ask(2600 + run, 50, IntCal20(), QSize(1000, 600), 1);
  }
}

}  // namespace
}  // namespace kal::ui
