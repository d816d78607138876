/*
 * Runs a QGuiApplication on the offscreen platform and passes only critical and fatal Qt messages
 * to the previous handler, which is restored once the application is gone.
 */
#include "cli/headless_gui.h"

#include <cstdlib>

namespace kal::cli {

namespace {

QtMessageHandler qt_default_handler = nullptr;

void OnlySevereMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) qt_default_handler(type, context, message);
}

// QGuiApplication keeps references to argc and argv, so they live at namespace scope and outlast
// the application.
int argc = 1;
char name[] = "kalibracja-cli";
char* argv[] = {name, nullptr};

}  // namespace

HeadlessGui::HeadlessGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qt_default_handler = qInstallMessageHandler(OnlySevereMessages);
  application_ = std::make_unique<QGuiApplication>(argc, argv);
}

HeadlessGui::~HeadlessGui() {
  application_.reset();
  qInstallMessageHandler(qt_default_handler);
}

}  // namespace kal::cli
