#include "ui/window_program.h"

#include <unistd.h>

#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <span>
#include <string_view>

#include "ui/error_display.h"
#include "ui/form1.h"
#include "ui/startup_probe.h"
#include "ui/sweep_probe.h"
#include "ui/window_menu.h"

namespace kal::ui {

namespace {

// Qt's own options (QGuiApplication's and QApplication's, and the X11
// aliases), which Qt takes out of the arguments itself: those that take the
// next argument as their value, and those that take none.
constexpr std::string_view kQtValueOptions[] = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-geometry",
    "-style",       "-stylesheet",         "-title",         "-name",    "-visual"};
constexpr std::string_view kQtFlagOptions[] = {"-reverse", "-widgetcount", "-nograb", "-dograb",
                                               "-sync"};

bool OneOf(std::string_view arg, std::span<const std::string_view> list) {
  for (std::string_view option : list) {
    if (arg == option) return true;
  }
  return false;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t semicolon = list.find(';', from);
    parts.push_back(list.substr(from, semicolon - from));
    if (semicolon == std::string::npos) return parts;
    from = semicolon + 1;
  }
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Qt's complaints while it looks for a display that is not there are the
// program's to say in its own words.
QtMessageHandler qt_default_handler = nullptr;
void OnlyFatalMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) qt_default_handler(type, context, message);
}

// Writes `text` whole to standard output and closes it: 0, or 1 after saying
// why the text could not be written (a full disk, a closed descriptor).
int PrintOrSay(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::cerr << "kalibracja: writing standard output failed: "
                << std::strerror(n < 0 ? errno : ENOSPC) << "\n";
      return kExitFailed;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    std::cerr << "kalibracja: writing standard output failed: " << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

Result<WindowOptions> ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--figure") {
      options.figure = true;
    } else if (arg == "--curve") {
      if (i + 1 == args.size()) return Error{"--curve needs a curve name or a file path"};
      options.curve = args[++i];
    } else if (arg.starts_with("--curve=")) {
      options.curve = arg.substr(8);
    } else if (OneOf(arg, kQtValueOptions)) {
      if (i + 1 == args.size()) return Error{arg + " needs a value"};
      if (arg == "-platform") options.platform = args[i + 1];
      ++i;
    } else if (OneOf(arg, kQtFlagOptions) || arg.starts_with("-style=") ||
               arg.starts_with("-qmljsdebugger=")) {
      // Qt's own.
    } else {
      return Error{"unknown argument \"" + arg + "\"; see kalibracja --help"};
    }
  }
  if (options.curve.empty()) return Error{"--curve needs a curve name or a file path"};
  return options;
}

std::string WindowHelp() {
  return "Usage: kalibracja [--curve CURVE] [--figure] [--help] [--version]\n"
         "Opens the calibration window: a radiocarbon age and its error give the calendar\n"
         "distribution and its 95% range, while the age sweeps by itself. Needs a display\n"
         "(DISPLAY, or WAYLAND_DISPLAY on Wayland).\n"
         "  --figure  opens the figure window beside it (Ctrl+K opens and closes it): the\n"
         "            calibration figure of the window's date by the standard method\n\n" +
         CurveHelp();
}

std::string PlatformList(
    const std::optional<std::string>& platform,
    const std::function<std::optional<std::string>(const char*)>& environment) {
  if (platform) return *platform;
  if (const auto chosen = environment("QT_QPA_PLATFORM"); chosen && !chosen->empty()) {
    return *chosen;
  }
  return environment("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
}

Result<void> CheckDisplay(
    const std::optional<std::string>& platform,
    const std::function<std::optional<std::string>(const char*)>& environment) {
  const std::string list = PlatformList(platform, environment);
  auto set = [&](const char* name) {
    const auto value = environment(name);
    return value && !value->empty();
  };
  bool wants_x = false, wants_wayland = false;
  for (const std::string& name : Split(list)) {
    if (name.starts_with("xcb")) {
      if (set("DISPLAY")) return {};
      wants_x = true;
    } else if (name.starts_with("wayland")) {
      if (set("WAYLAND_DISPLAY")) return {};
      wants_wayland = true;
    } else if (!name.empty()) {
      return {};  // a platform that needs no display of ours
    }
  }
  const std::string why = wants_x && wants_wayland ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                          : wants_wayland          ? "WAYLAND_DISPLAY is not set"
                                                   : "DISPLAY is not set";
  return Error{"no display to open the window on (" + why + ")"};
}

std::optional<LoadedCurve> CurveOrReport(Result<LoadedCurve> curve) {
  if (curve.ok()) return std::move(curve).value();
  std::cerr << "kalibracja: " << curve.error() << "\n";
  ShowErrorBox(QString::fromStdString(curve.error()));
  return std::nullopt;
}

std::optional<LoadedCurve> OpenCurveOrReport(const std::string& key_or_path) {
  return CurveOrReport(ResolveCurve(key_or_path, CurveUse::kWindowMethod));
}

int RunWindowProgram(int argc, char** argv) {
  // A write beyond a file-size limit fails (EFBIG) and the export says so,
  // instead of the signal ending the program with a file half made.
  std::signal(SIGXFSZ, SIG_IGN);
  // Everything that needs no display comes before Qt starts.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Result<WindowOptions> options = ParseWindowOptions(args);
  if (options.ok() && options->help) return PrintOrSay(WindowHelp());
  if (options.ok() && options->version) {
    return PrintOrSay(std::string("kalibracja ") + KAL_VERSION + "\n");
  }
  if (!options.ok()) {
    std::cerr << "kalibracja: " << options.error() << "\n";
    return kExitUsage;
  }
  Result<LoadedCurve> curve = ResolveCurve(options->curve, CurveUse::kWindowMethod);
  if (const auto display = CheckDisplay(options->platform, Environment); !display) {
    if (!curve) std::cerr << "kalibracja: " << curve.error() << "\n";
    std::cerr << "kalibracja: " << display.error() << "\n";
    return kExitUsage;
  }

  // A display named but not reachable would make Qt abort. With the
  // offscreen platform after the ones asked for, Qt starts instead, and the
  // program says what happened.
  const std::string platforms = PlatformList(options->platform, Environment);
  if (!options->platform)
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platforms + ";offscreen"));
  qt_default_handler = qInstallMessageHandler(OnlyFatalMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(qt_default_handler);
  const std::vector<std::string> asked = Split(platforms);
  if (QGuiApplication::platformName() == "offscreen" &&
      std::find(asked.begin(), asked.end(), "offscreen") == asked.end()) {
    const std::string display =
        Environment("DISPLAY").value_or(Environment("WAYLAND_DISPLAY").value_or(""));
    std::cerr << "kalibracja: no display to open the window on (cannot connect to " << display
              << ")\n";
    return kExitUsage;
  }

  std::optional<LoadedCurve> loaded = CurveOrReport(std::move(curve));
  if (!loaded) return kExitUsage;
  TForm1 form(std::move(*loaded));
  // The probes of tools/measure-startup and tools/measure-sweep, when asked.
  WatchFirstPlotPaint(form.Image1);
  WatchSweep(&form);
  form.show();
  if (options->figure) form.Menu()->ShowFigure(true);
  QApplication::exec();
  return kExitOk;
}

}  // namespace kal::ui
