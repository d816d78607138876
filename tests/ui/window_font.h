// The font the window's labels and inputs use, 24-pixel Arial (Liberation
// Sans on Debian), for the tests that draw or measure text as they do.
#ifndef KAL_TESTS_UI_WINDOW_FONT_H_
#define KAL_TESTS_UI_WINDOW_FONT_H_

#include <QFont>
#include <QString>

namespace kal::ui::testing {

inline QFont Arial24(bool underline = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(24);
  font.setUnderline(underline);
  return font;
}

}  // namespace kal::ui::testing

#endif  // KAL_TESTS_UI_WINDOW_FONT_H_
