// The Qt application the drawing commands need for their fonts. The command
// line draws without a display whatever the environment names (the
// offscreen platform), and Qt's own warnings (a missing runtime directory,
// say) stay off the command's standard error, which carries only the
// command's own messages.
#ifndef KAL_CLI_HEADLESS_GUI_H_
#define KAL_CLI_HEADLESS_GUI_H_

#include <QGuiApplication>
#include <memory>

namespace kal::cli {

class HeadlessGui {
 public:
  HeadlessGui();
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

 private:
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace kal::cli

#endif  // KAL_CLI_HEADLESS_GUI_H_
