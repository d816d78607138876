/*
 * Tests for SweepStats, counters of a sweep written as name–value lines, and its setup from
 * KALIBRACJA_SWEEP_STATS and KALIBRACJA_SWEEP_SECONDS. Also tests WatchSweep, which attaches the
 * counters to a window, lets the sweep run, writes the file and closes the window. ReadStats reads
 * the file back into a map, so each check picks a counter by name.
 */
#include "ui/sweep_probe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "data/curves.h"
#include "ui/form1.h"

namespace kal::ui {
namespace {

// Reads "name value" pairs until the first failure; a missing file gives an empty map, on which
// `at` throws std::out_of_range.
std::map<std::string, double> ReadStats(const std::string& path) {
  std::map<std::string, double> values;
  std::ifstream in(path);
  std::string name;
  double value;
  while (in >> name >> value) values[name] = value;
  return values;
}

TEST(SweepStats, CountsTicksPicturesAndLateTicks) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "kal_sweep_stats_test.txt").string();
  SweepStats stats(path, 5);
  // Tick 1 draws plot 1, which is shown; tick 2 draws plot 2, which is not
  // shown before tick 3 (late); tick 3 draws plot 3, shown twice.
  stats.TickStarted(0);
  stats.PlotPainted(1);
  stats.TickStarted(1);
  stats.TickStarted(2);
  stats.PlotPainted(3);
  stats.PlotPainted(3);
  // The plot and ruler drawing counts (3 and 1) are passed to Write. pictures_shown is 2 because
  // the second paint of plot 3 is not counted again.
  ASSERT_TRUE(stats.Write(3, 1));
  const auto values = ReadStats(path);
  EXPECT_EQ(values.at("ticks"), 3);
  EXPECT_EQ(values.at("plots_drawn"), 3);
  EXPECT_EQ(values.at("rulers_drawn"), 1);
  EXPECT_EQ(values.at("pictures_shown"), 2);
  EXPECT_EQ(values.at("late_ticks"), 1);
  EXPECT_GE(values.at("seconds"), 0);
  EXPECT_GE(values.at("cpu_seconds"), 0);
  std::filesystem::remove(path);
  // Write returns false when the file cannot be created.
  EXPECT_FALSE(SweepStats("/no/such/folder/stats.txt", 5).Write(0, 0));
}

// FromEnvironment gives nothing without the stats variable. Seconds default to 5 unless a positive
// integer is given, so "0", "x" and "-3" all give 5.
TEST(SweepStats, OnlyWhenAskedFor) {
  unsetenv("KALIBRACJA_SWEEP_STATS");
  EXPECT_FALSE(SweepStats::FromEnvironment().has_value());
  setenv("KALIBRACJA_SWEEP_STATS", "/tmp/stats.txt", 1);
  const struct {
    const char* seconds;  // nullptr: unset
    int expected;
  } cases[] = {{nullptr, 5}, {"12", 12}, {"0", 5}, {"x", 5}, {"-3", 5}};
  for (const auto& c : cases) {
    if (c.seconds == nullptr)
      unsetenv("KALIBRACJA_SWEEP_SECONDS");
    else
      setenv("KALIBRACJA_SWEEP_SECONDS", c.seconds, 1);
    const auto stats = SweepStats::FromEnvironment();
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->Seconds(), c.expected) << (c.seconds ? c.seconds : "unset");
  }
  unsetenv("KALIBRACJA_SWEEP_STATS");
  unsetenv("KALIBRACJA_SWEEP_SECONDS");
}

TEST(WatchSweep, CountsTheWindowsSweepThenWritesTheCountersAndCloses) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("stats"));
  qputenv("KALIBRACJA_SWEEP_STATS", path.toUtf8());
  qputenv("KALIBRACJA_SWEEP_SECONDS", "1");
  TForm1 form(DefaultCurve());
  WatchSweep(&form);
  // The variables are already read by WatchSweep, so unsetting them here does not change this
  // watch.
  qunsetenv("KALIBRACJA_SWEEP_STATS");
  qunsetenv("KALIBRACJA_SWEEP_SECONDS");
  form.show();
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
  EXPECT_FALSE(form.isVisible());

  // The counts of the moment the window closed (its timer runs on here, where
  // closing it ends no program).
  const auto values = ReadStats(path.toStdString());
  EXPECT_GE(values.at("ticks"), 1);
  EXPECT_GE(values.at("plots_drawn"), 1);
  // The form's totals keep growing after the close, so they only bound the written counts from
  // above.
  EXPECT_LE(values.at("plots_drawn"), form.Pictures().PlotDrawings());
  EXPECT_GE(values.at("rulers_drawn"), 1);
  EXPECT_LE(values.at("rulers_drawn"), form.Pictures().RulerDrawings());
  // Every tick of the sweep changes the age and draws one plot.
  EXPECT_EQ(values.at("plots_drawn"), values.at("ticks"));
  EXPECT_GE(values.at("pictures_shown"), 1);
  EXPECT_LE(values.at("pictures_shown"), values.at("plots_drawn"));
  EXPECT_LE(values.at("late_ticks"), values.at("ticks"));
  // With a one-second sweep, more than half a second must have passed before the write.
  EXPECT_GT(values.at("seconds"), 0.5);
}

TEST(WatchSweep, WatchesNothingWithoutTheVariable) {
  qunsetenv("KALIBRACJA_SWEEP_STATS");
  TForm1 form(DefaultCurve());
  const QObjectList before = form.children();
  WatchSweep(&form);
  // Without the variable, WatchSweep adds no child object to the form.
  EXPECT_EQ(form.children(), before);
}

}  // namespace
}  // namespace kal::ui
