// What the window tests share: IntCal20 loaded once for the window's method,
// and the window shown with its sweep stopped, so that only the test changes
// the age.
#ifndef KAL_TESTS_UI_SHOWN_WINDOW_H_
#define KAL_TESTS_UI_SHOWN_WINDOW_H_

#include <QTest>

#include "data/curves.h"
#include "ui/form1.h"

namespace kal::ui::testing {

inline const LoadedCurve& IntCal20() {
  static const LoadedCurve curve = DefaultCurve();
  return curve;
}

// Stops the sweep ("Stop"), shows the window and waits for it to become the
// active one: false when it does not.
inline bool ShowStopped(TForm1& form) {
  form.Button2->click();
  form.show();
  return QTest::qWaitForWindowActive(&form);
}

}  // namespace kal::ui::testing

#endif  // KAL_TESTS_UI_SHOWN_WINDOW_H_
