// The window program's entry: kalibracja [--curve CURVE] [--figure]
// [--help] [--version], besides Qt's own options (-platform, -style, ...).
// The arguments are read and the curve loaded before anything of the GUI
// starts, so that a wrong argument or an unusable curve is reported even
// where no window can open; then the display is checked, and only then does
// Qt start. A curve that cannot be used is reported in the error box (and on
// stderr) and the program ends with status 2, without a window; so does a
// start without a display, with a message instead of Qt's abort.
#ifndef KAL_UI_WINDOW_PROGRAM_H_
#define KAL_UI_WINDOW_PROGRAM_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "data/curves.h"

namespace kal::ui {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // --help or --version could not be written
inline constexpr int kExitUsage = 2;   // bad arguments, an unusable curve or no display

struct WindowOptions {
  std::string curve = "intcal20";
  bool figure = false;  // the figure window opens with the main window
  bool help = false;
  bool version = false;
  std::optional<std::string> platform;  // Qt's -platform option, when given
};

// The arguments after the program name: "--curve KEY", "--curve=KEY",
// "--figure", "--help", "-h" and "--version", and Qt's own options, which are
// left to Qt.
Result<WindowOptions> ParseWindowOptions(const std::vector<std::string>& args);

// The help text, with the curves and their references.
std::string WindowHelp();

// The platforms Qt is to try, as a list "a;b": `platform` (Qt's -platform),
// else the environment's QT_QPA_PLATFORM, else the ones Qt picks for the
// session (xcb; wayland first where XDG_SESSION_TYPE says so).
// `environment` gives a variable's value, or nullopt when unset.
std::string PlatformList(const std::optional<std::string>& platform,
                         const std::function<std::optional<std::string>(const char*)>& environment);

// Whether the window has a display to open on, or the message that says why
// not: "no display to open the window on (DISPLAY is not set)". Of the
// PlatformList any one will do: xcb needs DISPLAY and wayland
// WAYLAND_DISPLAY; platforms without a display (offscreen, vnc, ...) always
// have what they need.
Result<void> CheckDisplay(
    const std::optional<std::string>& platform,
    const std::function<std::optional<std::string>(const char*)>& environment);

// The curve, or nullopt after the error box has said why there is none.
std::optional<LoadedCurve> CurveOrReport(Result<LoadedCurve> curve);
std::optional<LoadedCurve> OpenCurveOrReport(const std::string& key_or_path);

// The whole program: options, curve, display, window, message loop; the exit
// status.
int RunWindowProgram(int argc, char** argv);

}  // namespace kal::ui

#endif  // KAL_UI_WINDOW_PROGRAM_H_
