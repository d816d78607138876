/*
 * Tests for SpinEdit, the integer box: how Value reads its text, how SetValue limits to the range,
 * when Changed fires, how keys and buttons step the value, typing filters and pasting does not,
 * what focus selects, and the range correction on leaving the focus. The fixture builds an age box
 * that starts at 2500 and stays within 10..45000, plus a second box to move the focus to. Each
 * Changed from the age box appends its text to `changes`, so the tests count events through that
 * list.
 */
#include "ui/spin_edit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>
#include <stdexcept>

#include "ui/error_display.h"
#include "ui/window_font.h"

namespace kal::ui {
namespace {

// An age box as the window has it, with a second box to move the focus to.
class SpinEditTest : public ::testing::Test {
 protected:
  SpinEditTest() {
    window.resize(300, 100);
    // From the cases below, the arguments act as minimum, maximum and starting value: text "2500",
    // fallback 10, upper limit 45000.
    age = new SpinEdit(10, 45000, 2500, &window);
    age->setGeometry(10, 10, 97, 37);
    other = new SpinEdit(10, 1000, 50, &window);
    other->setGeometry(150, 10, 61, 37);
    QObject::connect(age, &SpinEdit::Changed, &window, [this] { changes.push_back(age->Text()); });
  }

  // Keyboard and mouse tests call this first, since the focus needs an active window; a failed
  // wait ends only this helper, and the test goes on.
  void Show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  QWidget window;
  SpinEdit* age;
  SpinEdit* other;
  QStringList changes;
};

// Value accepts leading blanks, a sign and the hex forms "$", "0x" and "x" ("$1F" is 31). Anything
// else, or a number past int32 such as 2147483648, gives the minimum 10. The maximum is not
// applied here, so "50000" reads as 50000.
TEST_F(SpinEditTest, ValueReadsTheTextOrTheMinimum) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2500", 2500},
      {"  42", 42},
      {"+7", 7},
      {"-3", -3},
      {"50000", 50000},
      {"", 10},
      {"abc", 10},
      {"12a", 10},
      {"$1F", 31},
      {"0x10", 16},
      {"x10", 16},
      {"5,", 10},
      {"2147483647", 2147483647},
      {"2147483648", 10},
  };
  for (const auto& c : cases) {
    age->SetText(c.text);
    EXPECT_EQ(age->Value(), c.value) << c.text;
  }
}

// SetValue takes a 64-bit value and limits it to 10..45000 before writing decimal, so 2^40 becomes
// "45000" and -7 becomes "10".
TEST_F(SpinEditTest, SetValueLimitsToTheRangeAndWritesPlainDecimal) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {{5, "10"},
               {10, "10"},
               {2501, "2501"},
               {45000, "45000"},
               {45001, "45000"},
               {-7, "10"},
               {int64_t{1} << 40, "45000"}};
  for (const auto& c : cases) {
    age->SetValue(c.value);
    EXPECT_EQ(age->Text(), c.text) << c.value;
  }
}

// Changed fires only when the text differs. "+2501" after "2501" is a change although the value is
// the same, so three events arrive.
TEST_F(SpinEditTest, OneChangeEventPerActualChange) {
  age->SetText("2500");  // the text it has
  age->SetValue(2500);
  EXPECT_TRUE(changes.isEmpty());
  age->SetValue(2501);
  age->SetText("+2501");
  age->SetValue(2501);
  EXPECT_EQ(changes, QStringList({"2501", "+2501", "2501"}));
}

// The exception thrown inside the handler leaves through SetValue, with the text already set. A
// second SetValue(3000) changes nothing, so the handler does not run.
TEST_F(SpinEditTest, AnExceptionFromTheHandlerLeavesThroughTheSetter) {
  QObject::connect(age, &SpinEdit::Changed, &window,
                   [] { DispatchEvent([] { throw std::runtime_error("no"); }); });
  EXPECT_THROW(age->SetValue(3000), std::runtime_error);
  EXPECT_EQ(age->Text(), "3000");
  EXPECT_NO_THROW(age->SetValue(3000));  // no change, no handler
}

// Typing drops letters and blanks and keeps digits and signs. In C a '.' is kept and ',' dropped;
// in pl_PL it is the other way round.
TEST_F(SpinEditTest, TypedCharactersAreFiltered) {
  Show();
  QLineEdit* field = age->LineEdit();
  field->setFocus();
  const struct {
    const char* locale;
    const char* typed;
    const char* text;
  } cases[] = {
      {"C", "12+-", "12+-"},
      {"C", "1a2 b3", "123"},
      {"C", "4.5,6", "4.56"},
      {"pl_PL", "4.5,6", "45,6"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(QLocale(c.locale));
    field->clear();
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(age->Text(), c.text) << c.typed << " in " << c.locale;
  }
  // Restores the C locale so later tests type and parse as before.
  QLocale::setDefault(QLocale::c());

  age->SetText("77");
  field->end(false);
  // Return and Enter leave the text alone, while Backspace still edits it.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Enter);
  EXPECT_EQ(age->Text(), "77");
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(age->Text(), "7");
}

TEST_F(SpinEditTest, PasteIsNotFiltered) {
  Show();
  QGuiApplication::clipboard()->setText("ab 1");
  age->LineEdit()->setFocus();
  age->LineEdit()->selectAll();
  QTest::keyClick(age->LineEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(age->Text(), "ab 1");
  EXPECT_EQ(changes.back(), "ab 1");
}

// Keys step by one from Value, so empty text reads as 10 and Up gives 11. At 45000, Up leaves the
// text as it is and emits no Changed.
TEST_F(SpinEditTest, UpAndDownKeysStepThroughValue) {
  Show();
  age->LineEdit()->setFocus();
  QTest::keyClick(age->LineEdit(), Qt::Key_Up);
  EXPECT_EQ(age->Text(), "2501");
  QTest::keyClick(age->LineEdit(), Qt::Key_Down);
  QTest::keyClick(age->LineEdit(), Qt::Key_Down);
  EXPECT_EQ(age->Text(), "2499");
  age->SetText("");
  QTest::keyClick(age->LineEdit(), Qt::Key_Up);
  EXPECT_EQ(age->Text(), "11");
  age->SetText("45000");
  changes.clear();
  QTest::keyClick(age->LineEdit(), Qt::Key_Up);
  EXPECT_EQ(age->Text(), "45000");
  EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SpinEditTest, ButtonsStepWhenReleasedOverThem) {
  Show();
  const QPoint up = age->UpButtonRect().center();
  const QPoint down = age->DownButtonRect().center();
  // The step happens on release over the button, not on press.
  QTest::mousePress(age, Qt::LeftButton, {}, up);
  EXPECT_EQ(age->Text(), "2500");
  QTest::mouseRelease(age, Qt::LeftButton, {}, up);
  EXPECT_EQ(age->Text(), "2501");
  QTest::mouseClick(age, Qt::LeftButton, {}, down);
  QTest::mouseClick(age, Qt::LeftButton, {}, down);
  EXPECT_EQ(age->Text(), "2499");

  // Released away from the button: no step.
  QTest::mousePress(age, Qt::LeftButton, {}, up);
  QTest::mouseRelease(age, Qt::LeftButton, {}, QPoint(5, 5));
  // Other mouse buttons do not step.
  QTest::mouseClick(age, Qt::RightButton, {}, up);
  EXPECT_EQ(age->Text(), "2499");
  // A click on the button gives the field the focus.
  EXPECT_TRUE(age->LineEdit()->hasFocus());

  age->SetText("");
  QTest::mouseClick(age, Qt::LeftButton, {}, up);
  EXPECT_EQ(age->Text(), "11");
}

// No step before 400 ms (checked at 250), then steps repeat while the button is held. The release
// adds exactly one step, and none follow it.
TEST_F(SpinEditTest, AHeldButtonRepeatsAfterAPause) {
  Show();
  const QPoint up = age->UpButtonRect().center();
  QTest::mousePress(age, Qt::LeftButton, {}, up);
  QTest::qWait(250);
  EXPECT_EQ(age->Text(), "2500");  // not before 400 ms
  QTRY_VERIFY_WITH_TIMEOUT(age->Value() >= 2502, 3000);
  const int32_t held = age->Value();
  QTest::mouseRelease(age, Qt::LeftButton, {}, up);
  EXPECT_EQ(age->Value(), held + 1);
  QTest::qWait(250);
  EXPECT_EQ(age->Value(), held + 1);  // the repeat ends with the release
}

// Focus from Backtab or another reason selects the whole text; a mouse click places the caret with
// nothing selected.
TEST_F(SpinEditTest, KeyboardFocusSelectsAllAndAClickPlacesTheCaret) {
  Show();
  other->LineEdit()->setFocus();
  QTest::keyClick(other->LineEdit(), Qt::Key_Backtab);
  ASSERT_TRUE(age->LineEdit()->hasFocus());
  EXPECT_EQ(age->LineEdit()->selectedText(), "2500");

  other->LineEdit()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(other->LineEdit()->selectedText(), "50");
  QTest::mouseClick(age->LineEdit(), Qt::LeftButton, {}, QPoint(5, 10));
  ASSERT_TRUE(age->LineEdit()->hasFocus());
  EXPECT_FALSE(age->LineEdit()->hasSelectedText());
}

// On losing the focus, a text that parses to an integer outside the range is replaced by the
// limited value: "$FFFF" is 65535, so it becomes 45000. Text that does not parse, or lies past
// int32, is left as typed. So is "+45000", since it is already in range.
TEST_F(SpinEditTest, LeavingTheFocusCorrectsAnIntegerOutsideTheRange) {
  Show();
  const struct {
    const char* text;
    const char* after;
  } cases[] = {{"50000", "45000"}, {"5", "10"},          {"-7", "10"},
               {"abc", "abc"},     {"+45000", "+45000"}, {"2147483648", "2147483648"},
               {"$FFFF", "45000"}};
  for (const auto& c : cases) {
    age->LineEdit()->setFocus();
    age->SetText(c.text);
    changes.clear();
    other->LineEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(age->Text(), c.after) << c.text;
    // Exactly one Changed arrives when the text was corrected, and none otherwise.
    EXPECT_EQ(changes.size(), QString(c.text) == c.after ? 0 : 1) << c.text;
  }
}

}  // namespace
}  // namespace kal::ui

namespace kal::ui {
namespace {

// The text field paints its whole rectangle, so the box's frame is not
// painted behind it: the box looks the same as when the frame is painted
// first, with and without the focus, with a selection and disabled.
TEST_F(SpinEditTest, TextFieldCoversTheBoxBehindIt) {
  Show();
  age->setFont(testing::Arial24());
  // Compares a grab with the field opaque against one with the box painted behind it, then
  // restores the opaque attribute for the next check.
  const auto looks = [this] {
    QImage covered = age->grab().toImage();
    age->LineEdit()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QImage painted_behind = age->grab().toImage();
    age->LineEdit()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    return covered == painted_behind;
  };
  EXPECT_TRUE(looks()) << "without focus";
  age->LineEdit()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(looks()) << "with focus and the text selected";
  age->LineEdit()->deselect();
  EXPECT_TRUE(looks()) << "with the caret";
  age->setEnabled(false);
  EXPECT_TRUE(looks()) << "disabled";
}

}  // namespace
}  // namespace kal::ui
