/*
 * Checks the window program's front end: how its command line is parsed, when a display is judged
 * able to show the window, what the help text lists, and how a curve's name becomes the window
 * caption or an error box. Each table-driven test feeds every row to the function under test and
 * uses the row's first argument or platform as the failure label. The curve test runs under
 * testing::MessageBoxes, which collects the boxes that would be shown so the test can count and
 * inspect them.
 */
#include "ui/window_program.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "ui/form1.h"
#include "ui/message_boxes.h"

namespace kal::ui {
namespace {

TEST(WindowProgram, Options) {
  const struct {
    std::vector<std::string> args;
    // A null curve means the arguments must be refused; otherwise it is the curve that parsing
    // must give, with intcal20 when no --curve is given.
    const char* curve;  // nullptr: refused
    bool help;
  } cases[] = {
      {{}, "intcal20", false},
      {{"--curve", "shcal20"}, "shcal20", false},
      {{"--curve=/data/my.14c"}, "/data/my.14c", false},
      {{"--help"}, "intcal20", true},
      {{"-h", "--curve", "marine20"}, "marine20", true},
      {{"--curve"}, nullptr, false},
      {{"--curve="}, nullptr, false},
      {{"--frobnicate"}, nullptr, false},
      {{"2500"}, nullptr, false},
      // Qt's own options are Qt's.
      {{"-style", "fusion", "--curve", "shcal20"}, "shcal20", false},
      {{"-reverse", "-platform", "offscreen"}, "intcal20", false},
      {{"-platform"}, nullptr, false},
  };
  // Qt's own options are accepted along with their values and do not disturb --curve, but a bare
  // "-platform" with no value is refused like a bare "--curve".
  for (const auto& c : cases) {
    const auto options = ParseWindowOptions(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args.front();
    ASSERT_EQ(options.ok(), c.curve != nullptr) << label;
    if (!options.ok()) {
      // A refusal must always carry a message, so the user is never shown an empty error.
      EXPECT_FALSE(options.error().empty());
      continue;
    }
    EXPECT_EQ(options->curve, c.curve) << label;
    EXPECT_EQ(options->help, c.help) << label;
  }
}

TEST(WindowProgram, VersionAndPlatform) {
  // The -platform value is kept in the options even though it is one of Qt's options.
  const auto options = ParseWindowOptions({"-platform", "xcb", "--version"});
  ASSERT_TRUE(options.ok());
  EXPECT_TRUE(options->version);
  EXPECT_EQ(options->platform, "xcb");
}

// Whether a window can open, from the platform asked for and the environment.
TEST(WindowProgram, DisplayChecks) {
  const struct {
    std::optional<std::string> platform;
    std::map<std::string, std::string> environment;
    // Null means CheckDisplay must succeed; otherwise the text must appear somewhere in its error,
    // so a row can match just the parenthesised reason.
    const char* problem;  // nullptr: a display to open on
  } cases[] = {
      {{}, {}, "no display to open the window on (DISPLAY is not set)"},
      {{}, {{"DISPLAY", ""}}, "(DISPLAY is not set)"},
      {{}, {{"DISPLAY", ":0"}}, nullptr},
      {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, nullptr},
      {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "(DISPLAY is not set)"},
      {{}, {{"QT_QPA_PLATFORM", "wayland"}}, "(WAYLAND_DISPLAY is not set)"},
      {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, "(neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, nullptr},
      {{}, {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, nullptr},
      {"offscreen", {}, nullptr},
      {"xcb", {{"QT_QPA_PLATFORM", "offscreen"}}, "(DISPLAY is not set)"},
      {"vnc", {}, nullptr},
  };
  for (const auto& c : cases) {
    // Names missing from the row's map come back as nullopt, which the checks treat differently
    // from a name set to "" (see the DISPLAY "" row).
    const auto environment = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    const auto display = CheckDisplay(c.platform, environment);
    // The label shows the asked platform and the list PlatformList derives, so a failure shows
    // which platform list was checked.
    const std::string label = c.platform.value_or("") + " " + PlatformList(c.platform, environment);
    ASSERT_EQ(display.ok(), c.problem == nullptr) << label;
    if (c.problem != nullptr) {
      EXPECT_NE(display.error().find(c.problem), std::string::npos) << display.error();
    }
  }
}

TEST(WindowProgram, FigureOption) {
  EXPECT_FALSE(ParseWindowOptions({})->figure);
  const auto options = ParseWindowOptions({"--figure", "--curve", "shcal20"});
  ASSERT_TRUE(options.ok());
  EXPECT_TRUE(options->figure);
  EXPECT_EQ(options->curve, "shcal20");
  EXPECT_NE(WindowHelp().find("--figure"), std::string::npos);
}

TEST(WindowProgram, HelpListsTheCurvesWithTheirReferences) {
  const std::string help = WindowHelp();
  // The references are wrapped: read as one line of words.
  std::string words;
  // Each run of spaces and newlines collapses to one space: "Reimer\n   et al." becomes "Reimer et
  // al.", so a reference wrapped across lines still matches.
  for (char c : help) {
    if (c == '\n' || c == ' ') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    EXPECT_NE(help.find(curve.key), std::string::npos) << curve.key;
    EXPECT_NE(words.find(curve.reference), std::string::npos) << curve.key;
  }
}

TEST(WindowProgram, CurveChoice) {
  testing::MessageBoxes boxes;
  const auto shcal = OpenCurveOrReport("SHCal20");
  ASSERT_TRUE(shcal.has_value());
  // The caption spells the curve as the curve itself names it: "SHCal20" and "marine20" both get
  // their own capitalised name after the dash.
  EXPECT_EQ(WindowCaption(*shcal), QString::fromUtf8("Kalibracja 14C — SHCal20"));
  const auto marine = OpenCurveOrReport("marine20");
  ASSERT_TRUE(marine.has_value());
  EXPECT_EQ(WindowCaption(*marine), QString::fromUtf8("Kalibracja 14C — Marine20"));
  const auto intcal = OpenCurveOrReport("intcal20");
  ASSERT_TRUE(intcal.has_value());
  // The intcal20 curve gets the bare title, with no curve name.
  EXPECT_EQ(WindowCaption(*intcal), "Kalibracja 14C");
  // Opening a curve that exists must show no box at all.
  EXPECT_TRUE(boxes.seen.empty());

  EXPECT_FALSE(OpenCurveOrReport("/no/such/curve.14c").has_value());
  // A missing file gives exactly one critical box, and its text names the path.
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen[0].text.contains("/no/such/curve.14c"))
      << boxes.seen[0].text.toStdString();
}

}  // namespace
}  // namespace kal::ui
