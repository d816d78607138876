/*
 * Drives TForm1 through its controls, timer ticks and focus changes, with RecordingDrawing put in
 * for the plot through SetDrawing so each calculation's age and working width can be counted,
 * inspected or made to fail. WindowTest builds the form for a curve and installs the drawing
 * before anything runs. ShowStopped shows it with the sweep stopped and forgets what showing
 * calculated, so each test moves the age itself. Expected result texts come from ResultFor, which
 * runs the same calculation apart from the window, and ShCal20WindowTest repeats this with a
 * second curve.
 */
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/curves.h"
#include "named_curves.h"
#include "ui/error_display.h"
#include "ui/message_boxes.h"
#include "ui/shown_window.h"

namespace kal::ui {
namespace {

using testing::IntCal20;

// The result text a calculation gives, worked out apart from the window.
std::string ResultFor(const LoadedCurve& curve, int32_t age, int32_t error) {
  // The working width is the error plus five: an error of 50 calculates with Sigma 55, as the
  // recorded calculations below show.
  CalibrationState state = CalibrationStateFor(curve.table(), age, error + 5);
  return Calibrate(state).text;
}

// Stands in for the plot: records every calculation (age and working width)
// and can fail on demand or make the state forget its weight table.
class RecordingDrawing : public CalibrationDrawing {
 public:
  // Defaulted equality lets a whole calculation, such as {2501, 55}, be compared in one EXPECT_EQ.
  struct Calculation {
    int32_t age, sigma;
    bool operator==(const Calculation&) const = default;
  };

  // One call per calculation, so each call records one entry. It keeps the state for
  // ForgetWeightTable, runs on_calculation before any failure, and throws fail_with at most once,
  // because std::exchange leaves it empty.
  void DrawRuler(CalibrationState& state) override {
    calculations.push_back({state.SampleAge, state.Sigma});
    state_ = &state;
    if (on_calculation) on_calculation();
    if (!fail_with.empty()) throw std::runtime_error(std::exchange(fail_with, ""));
  }
  // Not recorded: DrawRuler alone marks that a calculation ran.
  void DrawDistribution(CalibrationState&) override {}

  // Empties the weight table the last calculation left: a calculation that
  // does not rebuild it finds no weight.
  void ForgetWeightTable() { state_->GaussTable.Empty(); }

  // The ages in the order they were calculated, for tests that care only about which dates typing
  // or the sweep visited.
  std::vector<int32_t> Ages() const {
    std::vector<int32_t> ages;
    for (const Calculation& c : calculations) ages.push_back(c.age);
    return ages;
  }

  std::vector<Calculation> calculations;
  // Non-empty makes the next DrawRuler throw this text; empty means no failure.
  std::string fail_with;
  // Runs inside DrawRuler, for example to stop the timer during the first tick's calculation.
  std::function<void()> on_calculation;

 private:
  // Null until the first calculation, so ForgetWeightTable needs one to have run.
  CalibrationState* state_ = nullptr;
};

// The drawing is declared before the form, so the form is destroyed first and never outlives the
// drawing it was given.
class WindowTest : public ::testing::Test {
 protected:
  explicit WindowTest(const LoadedCurve& curve = IntCal20())
      : form(std::make_unique<TForm1>(curve)) {
    form->SetDrawing(&drawing);
  }

  // Shown with the sweep stopped, so that only the test changes the age.
  void ShowStopped() {
    // An ASSERT inside this void helper ends only the helper, not the calling test.
    ASSERT_TRUE(testing::ShowStopped(*form));
    // Forgets what showing the window calculated, so each test counts only its own calculations.
    drawing.calculations.clear();
  }

  QString Label3() const { return form->Label3->Caption(); }

  RecordingDrawing drawing;
  std::unique_ptr<TForm1> form;
};

TEST_F(WindowTest, ControlsSitWhereTheLayoutPutsThem) {
  const struct {
    QWidget* control;
    QRect geometry;
    QString text;
    int font_pixels;  // 0: the window's font
    bool shown;
  } cases[] = {
      {form->Label1, {376, 8, 14, 27}, "+", 24, true},
      {form->Label2, {464, 14, 32, 27}, "BP", 24, true},
      {form->Image2, {8, 352, 777, 49}, "", 0, true},
      {form->Image3, {272, 56, 101, 20}, "", 0, true},
      {form->Image1, {8, 104, 777, 249}, "", 0, true},
      {form->Label3, {520, 48, 72, 27}, "Label3", 24, true},
      {form->Label4, {600, 16, 47, 27}, "95%", 24, true},
      {form->Button1, {352, 328, 81, 25}, "Button1", 0, false},
      {form->SpinEditData, {272, 9, 97, 37}, "2500", 24, true},
      {form->SpinEditBlad, {396, 9, 61, 37}, "50", 24, true},
      {form->Button2, {16, 8, 129, 33}, "Stop", 21, true},
      {form->ScrollBar1, {16, 48, 129, 17}, "", 0, true},
      {form->CheckBox1, {16, 72, 81, 25}, QString::fromUtf8("BP rośnie"), 0, true},
      {form->ButtonEx, {704, 8, 73, 17}, "do Schowka", 0, false},
      {form->Memo1, {600, 72, 177, 305}, "", 13, false},
      {form->Edit1, {704, 32, 49, 21}, "", 0, false},
  };
  // Shown first, because isVisible is false for every child of a hidden window.
  form->show();
  for (const auto& c : cases) {
    const QString name = c.text.isEmpty() ? c.control->metaObject()->className() : c.text;
    EXPECT_EQ(c.control->parentWidget(), form->ClientArea()) << name.toStdString();
    EXPECT_EQ(c.control->geometry(), c.geometry) << name.toStdString();
    EXPECT_EQ(c.control->isVisible(), c.shown) << name.toStdString();
    // A control without a font of its own is expected to have the window's font of 11 pixels.
    const int pixels = c.font_pixels == 0 ? 11 : c.font_pixels;
    EXPECT_EQ(c.control->font().pixelSize(), pixels) << name.toStdString();
    if (c.font_pixels != 0) {
      // QFontInfo reports the family actually matched, not only the one asked for.
      EXPECT_EQ(QFontInfo(c.control->font()).family(), "Liberation Sans") << name.toStdString();
    }
  }
  EXPECT_EQ(form->Label1->Caption(), "+");
  EXPECT_TRUE(form->Label1->font().underline());
  // These ranges are the limits that leaving a box applies in
  // OutOfRangeTextsAreCorrectedWhenTheFocusLeaves.
  EXPECT_EQ(form->SpinEditData->MinValue(), 10);
  EXPECT_EQ(form->SpinEditData->MaxValue(), 45000);
  EXPECT_EQ(form->SpinEditBlad->MinValue(), 10);
  EXPECT_EQ(form->SpinEditBlad->MaxValue(), 1000);
  EXPECT_EQ(form->ScrollBar1->orientation(), Qt::Horizontal);
  EXPECT_EQ(form->ScrollBar1->minimum(), 0);
  EXPECT_EQ(form->ScrollBar1->maximum(), 100);
  EXPECT_EQ(form->ScrollBar1->value(), 0);
  EXPECT_EQ(form->ScrollBar1->singleStep(), 1);
  EXPECT_EQ(form->ScrollBar1->pageStep(), 1);
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_EQ(form->Timer1->Interval(), 1);
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(form->Memo1->tabChangesFocus());

  // Image1 lies over Image2, and every windowed control over the pictures.
  const QObjectList& order = form->ClientArea()->children();
  // A later sibling is painted above an earlier one, so this child order puts Image1 over Image2
  // and the age box over Label4.
  EXPECT_LT(order.indexOf(form->Image2), order.indexOf(form->Image1));
  EXPECT_LT(order.indexOf(form->Label4), order.indexOf(form->SpinEditData));

  EXPECT_EQ(form->windowTitle(), "Kalibracja 14C");
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  EXPECT_EQ(form->size(), QSize(800, 445));  // no frame offscreen: all of it is client area
  EXPECT_EQ(form->ClientArea()->palette().color(QPalette::Window),
            form->palette().color(QPalette::Button));
}

TEST_F(WindowTest, TabVisitsTheVisibleControlsInOrder) {
  ShowStopped();
  // From the age box the cycle comes back to it after CheckBox1, passing over the hidden export
  // controls.
  const QWidget* expected[] = {form->SpinEditBlad->LineEdit(),
                               form->Button2,
                               form->ScrollBar1,
                               form->CheckBox1,
                               form->SpinEditData->LineEdit(),
                               form->SpinEditBlad->LineEdit()};
  ASSERT_EQ(QApplication::focusWidget(), form->SpinEditData->LineEdit());
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(WindowTest, NothingIsCalculatedBeforeTheFirstTick) {
  form->show();  // no event has been delivered yet
  EXPECT_EQ(form->State().SampleAge, 0);
  EXPECT_EQ(form->State().Sigma, 0);
  // No weight table exists until a calculation builds one.
  EXPECT_FALSE(form->State().GaussReady);
  EXPECT_EQ(form->State().CalCurve, &form->Curve().table());
  EXPECT_EQ(Label3(), "Label3");
  EXPECT_TRUE(drawing.calculations.empty());

  // The first tick calculates 2501 and 50; stop there to look at it.
  drawing.on_calculation = [this] { form->Timer1->SetEnabled(false); };
  // on_calculation stops the timer within the first calculation, so exactly one should be
  // recorded.
  QTRY_VERIFY(!drawing.calculations.empty());
  // A short wait gives any further tick time to show up before counting.
  QTest::qWait(20);
  ASSERT_EQ(drawing.calculations.size(), 1u);
  // The first tick raises the shown 2500 by one, and the error of 50 gives the width 55.
  EXPECT_EQ(drawing.calculations[0], (RecordingDrawing::Calculation{2501, 55}));
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 2501, 50));
  EXPECT_EQ(form->SpinEditData->Text(), "2501");
}

TEST_F(WindowTest, StartsWithTheAgeFocusedAndSelected) {
  ShowStopped();
  EXPECT_EQ(QApplication::focusWidget(), form->SpinEditData->LineEdit());
  EXPECT_EQ(form->SpinEditData->LineEdit()->selectedText(), "2500");
}

TEST_F(WindowTest, TypingOverTheSelectedAgeCalculatesEveryKeystroke) {
  ShowStopped();
  form->SpinEditData->LineEdit()->selectAll();
  // Each keystroke changes the text and calculates, so typing 3000 over the selection gives the
  // ages 3, 30, 300 and 3000.
  QTest::keyClicks(form->SpinEditData->LineEdit(), "3000");
  EXPECT_EQ(drawing.Ages(), (std::vector<int32_t>{3, 30, 300, 3000}));
  // The error box did not change, so the width stays at 50 plus five.
  EXPECT_EQ(drawing.calculations.back().sigma, 55);
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 3000, 50));
  // The result label takes the width of its text.
  const QFontMetrics metrics(form->Label3->font());
  EXPECT_EQ(form->Label3->size(), QSize(metrics.horizontalAdvance(Label3()), 27));
}

// An age the curve does not reach is said, not shown as "0AD - 0AD"; the
// plot and the ruler are drawn all the same.
TEST_F(WindowTest, AnAgeBeyondTheCurveIsSaid) {
  ShowStopped();
  form->SpinEditBlad->SetText("10");
  drawing.calculations.clear();
  // With an error of 10, age 10 gives the out-of-range text, yet one calculation still runs.
  form->SpinEditData->SetText("10");
  EXPECT_EQ(drawing.calculations.size(), 1u);
  EXPECT_EQ(Label3(), "poza zakresem krzywej");
  EXPECT_EQ(form->State().RangeFirst, 1943);
  const QFontMetrics metrics(form->Label3->font());
  EXPECT_EQ(form->Label3->size(), QSize(metrics.horizontalAdvance(Label3()), 27));
  // A reachable age afterwards shows an ordinary result again.
  form->SpinEditData->SetText("600");
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 600, 10));
}

TEST_F(WindowTest, UnusableInputsRunNoCalculation) {
  ShowStopped();
  // When the error is an integer, Sigma is the error plus five: -3 gives 2 and calculates, while
  // -5 gives 0 and does not. "5," and "" give 5, as an error of 0 would. Ages of 0 (from "", "-"
  // and "+"), -100 and one near the int32 limit are stored but not calculated.
  const struct {
    const char* age;
    const char* error;
    int32_t sample_age, sigma;
    bool calculates;
  } cases[] = {
      {"", "50", 0, 55, false},
      {"-", "50", 0, 55, false},
      {"+", "50", 0, 55, false},
      {"-100", "50", -100, 55, false},
      {"2500", "-5", 2500, 0, false},
      {"2500", "-3", 2500, 2, true},
      {"2500", "5,", 2500, 5, true},
      {"2500", "", 2500, 5, true},
      {"2500", "10001", 2500, 10006, false},   // beyond the widest weight table
      {"2500", "2147483647", 2500, 0, false},  // the width would overflow
      {"2147483600", "50", 2147483600, 55, false},
  };
  for (const auto& c : cases) {
    // Each case starts from a calculable pair. Setting the error to 10 first makes the error text
    // change in every case, even when c.error repeats the previous case's text.
    form->SpinEditData->SetText("1000");
    form->SpinEditBlad->SetText("10");
    form->SpinEditBlad->SetText(c.error);
    // Kept to check that a case which calculates nothing leaves the result text as it was.
    const QString before = Label3();
    drawing.calculations.clear();
    form->SpinEditData->SetText(c.age);
    // The state takes what it reads even when no calculation follows.
    EXPECT_EQ(form->State().SampleAge, c.sample_age) << c.age << " " << c.error;
    EXPECT_EQ(form->State().Sigma, c.sigma) << c.age << " " << c.error;
    EXPECT_EQ(drawing.calculations.size(), c.calculates ? 1u : 0u) << c.age << " " << c.error;
    if (!c.calculates) {
      EXPECT_EQ(Label3(), before) << c.age << " " << c.error;
    }
  }
}

TEST_F(WindowTest, AnyErrorTextChangeRebuildsTheWeightTable) {
  ShowStopped();
  form->SpinEditData->SetValue(2501);
  ASSERT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 2501, 50));

  // An age change keeps the table: without one, no year has weight.
  drawing.ForgetWeightTable();
  // A changed age reuses the emptied table, so no year has weight and the result reads "0AD -
  // 0AD".
  form->SpinEditData->SetValue(2502);
  EXPECT_EQ(Label3(), "0AD - 0AD");

  // "050" in place of "50" is the same error, yet the table is rebuilt.
  drawing.ForgetWeightTable();
  QLineEdit* error = form->SpinEditBlad->LineEdit();
  error->setFocus();
  error->selectAll();
  // The value stays 50, but the text changed, so the table is rebuilt and the correct result
  // returns.
  error->insert("050");
  EXPECT_EQ(drawing.calculations.back(), (RecordingDrawing::Calculation{2502, 55}));
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 2502, 50));

  // Cleared also when no calculation follows.
  form->SpinEditData->SetText("");
  // The error text changes from "050" to "50" while the age is unusable, so nothing is calculated,
  // yet the table is marked not ready.
  form->SpinEditBlad->SetText("50");
  EXPECT_FALSE(form->State().GaussReady);
}

TEST_F(WindowTest, OutOfRangeTextsAreCorrectedWhenTheFocusLeaves) {
  ShowStopped();
  const struct {
    SpinEdit* box;
    const char* typed;
    const char* corrected;
    int32_t age, sigma;  // of the calculation the correction runs
  } cases[] = {
      {form->SpinEditData, "50000", "45000", 45000, 55},
      {form->SpinEditData, "5", "10", 10, 55},
      {form->SpinEditBlad, "2000", "1000", 10, 1005},
      {form->SpinEditBlad, "0", "10", 10, 15},
  };
  for (const auto& c : cases) {
    QLineEdit* field = c.box->LineEdit();
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(c.box->Text(), c.typed);  // calculated as typed
    drawing.calculations.clear();
    // Leaving by Tab clamps the text to the box's range and runs one calculation with the clamped
    // value. The error cases use the age 10 left by the second case and a width of the clamped
    // error plus five: 1005 and 15.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(c.box->Text(), c.corrected) << c.typed;
    ASSERT_EQ(drawing.calculations.size(), 1u) << c.typed;
    EXPECT_EQ(drawing.calculations[0], (RecordingDrawing::Calculation{c.age, c.sigma}));
  }
}

TEST_F(WindowTest, JogStripClicks) {
  ShowStopped();
  form->SpinEditBlad->LineEdit()->setFocus();
  const struct {
    const char* before;
    int x;
    Qt::MouseButton button;
    const char* after;
    bool calculates;
  } cases[] = {
      {"2500", 50, Qt::LeftButton, "2500", false},   {"+2500", 50, Qt::LeftButton, "2500", true},
      {"0100", 50, Qt::LeftButton, "300", true},     {"abc", 50, Qt::RightButton, "300", true},
      {"2500", 100, Qt::LeftButton, "22450", true},  {"2500", 0, Qt::MiddleButton, "300", true},
      {"45000", 60, Qt::LeftButton, "45000", false}, {"300", 40, Qt::LeftButton, "300", false},
      {"2500", 53, Qt::RightButton, "2502", true},   {"2500", 47, Qt::LeftButton, "2498", true},
  };
  // The table alone fixes the mapping from x to a change of age: x 50 leaves it, 47 and 53 move it
  // by two, and 100 takes 2500 to 22450. Results stay within 300 and 45000, and a click that
  // leaves the text unchanged calculates nothing.
  for (const auto& c : cases) {
    form->SpinEditData->SetText(c.before);
    drawing.calculations.clear();
    QTest::mouseClick(form->Image3, c.button, Qt::ShiftModifier, QPoint(c.x, 10));
    EXPECT_EQ(form->SpinEditData->Text(), c.after) << c.before << " at " << c.x;
    EXPECT_EQ(drawing.calculations.size(), c.calculates ? 1u : 0u) << c.before << " at " << c.x;
  }
  // The click leaves the focus where it was.
  EXPECT_EQ(QApplication::focusWidget(), form->SpinEditBlad->LineEdit());
  // The second press of a double-click jogs again (sent through the window,
  // as the platform delivers it).
  form->SpinEditData->SetText("2500");
  // The two presses each move the age by two, the same as a single click at x 53 does: 2500
  // becomes 2504.
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                     form->Image3->mapTo(form.get(), QPoint(53, 10)));
  EXPECT_EQ(form->SpinEditData->Text(), "2504");
}

TEST_F(WindowTest, UpwardSweepWrapsTo500AboveTenThousand) {
  ShowStopped();
  form->SpinEditData->SetText("9999");
  drawing.calculations.clear();
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->SpinEditData->Text(), "10000");
  // This tick calculates 10001, finds it above ten thousand and sets 500, which calculates again:
  // three ages from two ticks.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->SpinEditData->Text(), "500");
  EXPECT_EQ(drawing.Ages(), (std::vector<int32_t>{10000, 10001, 500}));

  // Position 100 sets a step of 55 and an interval of 100 ms, so 9990 becomes 10045 before the
  // wrap.
  form->ScrollBar1->setValue(100);
  form->SpinEditData->SetText("9990");
  drawing.calculations.clear();
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(drawing.Ages(), (std::vector<int32_t>{10045, 500}));
  EXPECT_EQ(form->Timer1->Interval(), 100);

  // An age above the range: the limit leaves 45000 unchanged, then the wrap.
  form->SpinEditData->SetText("45000");
  drawing.calculations.clear();
  // 45000 plus 55 is held at 45000, an unchanged text that calculates nothing; only the wrap to
  // 500 calculates.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(drawing.Ages(), (std::vector<int32_t>{500}));
}

TEST_F(WindowTest, DownwardSweepStopsAtTen) {
  ShowStopped();
  form->CheckBox1->setChecked(false);
  form->ScrollBar1->setValue(50);  // step 7
  form->SpinEditData->SetText("15");
  drawing.calculations.clear();
  // 15 minus the step of 7 is 8, which is held at 10. Later ticks stay at 10 and calculate
  // nothing.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->SpinEditData->Text(), "10");
  form->Timer1Timer(form->Timer1);
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(drawing.Ages(), (std::vector<int32_t>{10}));

  // A non-integer age reads as 10.
  form->SpinEditData->SetText("");
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->SpinEditData->Text(), "10");
  form->CheckBox1->setChecked(true);
  form->SpinEditData->SetText("");
  // Going upward, the empty text also reads as 10, and 10 plus the step of 7 gives 17.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(form->SpinEditData->Text(), "17");
}

TEST_F(WindowTest, ScrollBarSetsStepAndInterval) {
  ShowStopped();
  const struct {
    int position, step, interval;
  } cases[] = {{0, 1, 1}, {1, 1, 100}, {11, 2, 100}, {75, 20, 100}, {100, 55, 100}, {0, 1, 1}};
  // Position 0 alone keeps the 1 ms interval, and any other position sets 100 ms. The step grows
  // with the position: 1, 2, 20 and 55 at 1, 11, 75 and 100. The last case checks that returning
  // to 0 restores both.
  for (const auto& c : cases) {
    form->ScrollBar1->setValue(c.position);
    form->SpinEditData->SetText("2000");
    form->Timer1Timer(form->Timer1);
    EXPECT_EQ(form->SpinEditData->Value(), 2000 + c.step) << c.position;
    EXPECT_EQ(form->Timer1->Interval(), c.interval) << c.position;
  }
}

TEST_F(WindowTest, StopAndStartButton) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_EQ(form->Button2->text(), "Start");
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(form->Timer1->Running());
  drawing.calculations.clear();
  // At a 1 ms interval, 30 ms would give many ticks if the timer still ran.
  QTest::qWait(30);
  EXPECT_TRUE(drawing.calculations.empty());  // no tick after Stop

  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_EQ(form->Button2->text(), "Stop");
  EXPECT_TRUE(form->Timer1->Running());
  QTRY_VERIFY(!drawing.calculations.empty());
}

TEST_F(WindowTest, AFailingCalculationIsShownAndTheWindowGoesOn) {
  ShowStopped();
  testing::MessageBoxes boxes;
  form->SpinEditData->LineEdit()->selectAll();
  drawing.fail_with = "Canvas does not allow drawing";
  // DrawRuler throws during this keystroke's calculation, so one box appears and the handler stops
  // before it sets the result.
  QTest::keyClicks(form->SpinEditData->LineEdit(), "3");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, ApplicationTitle());
  EXPECT_EQ(boxes.seen[0].text, "Canvas does not allow drawing.");
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(Label3(), "Label3");  // the failing handler's later steps did not run
  // The throw emptied fail_with, so this keystroke calculates age 30 normally.
  QTest::keyClicks(form->SpinEditData->LineEdit(), "0");
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 30, 50));

  // A failure inside a tick ends the tick: no wrap to 500.
  form->SpinEditData->SetText("10000");
  drawing.fail_with = "Out of system resources";
  // Called directly, outside any dispatched event, the failure leaves the tick: 10000 + 1 stays
  // 10001 and is never wrapped.
  EXPECT_THROW(form->Timer1Timer(form->Timer1), std::runtime_error);
  EXPECT_EQ(form->SpinEditData->Text(), "10001");

  // From the running timer it is shown, and the sweep goes on.
  drawing.fail_with = "Out of system resources";
  drawing.calculations.clear();
  // The window was shown stopped, so this click starts the timer. The first tick's failure becomes
  // a second box, and later ticks still calculate.
  form->Button2->click();
  QTRY_VERIFY(drawing.calculations.size() >= 3);
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text, "Out of system resources.");
}

TEST_F(WindowTest, ResizingMovesNothingAndASmallWindowScrolls) {
  ShowStopped();
  const QRect plot = form->Image1->geometry();
  form->resize(1200, 700);
  QTest::qWait(10);
  EXPECT_EQ(form->Image1->geometry(), plot);
  EXPECT_FALSE(form->horizontalScrollBar()->isVisible());
  form->resize(400, 200);
  QTest::qWait(10);
  EXPECT_EQ(form->Image1->geometry(), plot);
  EXPECT_TRUE(form->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(form->verticalScrollBar()->isVisible());
  // The content is 785 wide (Image1 at x 8 plus its 777), so the scroll range is whatever the
  // viewport cannot show.
  EXPECT_EQ(form->horizontalScrollBar()->maximum(), 785 - form->viewport()->width());
}

TEST_F(WindowTest, CalculatedFollowsEveryFinishedCalculation) {
  ShowStopped();
  QStringList results;  // the result text as each signal finds it
  QObject::connect(form.get(), &TForm1::Calculated, [&] { results.push_back(Label3()); });
  form->SpinEditData->LineEdit()->selectAll();
  // Two keystrokes give two finished calculations, and each signal already finds its own result in
  // Label3.
  QTest::keyClicks(form->SpinEditData->LineEdit(), "30");
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results.back().toStdString(), ResultFor(IntCal20(), 30, 50));

  // Not after one that failed, nor when nothing was calculated.
  drawing.fail_with = "Out of system resources";
  // Outside a dispatched event the failure leaves SetText itself, and no signal follows it.
  EXPECT_THROW(form->SpinEditData->SetText("40"), std::runtime_error);
  form->SpinEditData->SetText("");
  EXPECT_EQ(results.size(), 2);
}

TEST_F(WindowTest, ClosingAndDestroyingTheWindowRunNoHandler) {
  // The age box has the focus with a text that leaving it would correct.
  ShowStopped();
  form->SpinEditData->LineEdit()->setFocus(Qt::TabFocusReason);
  form->SpinEditData->SetText("50000");
  drawing.calculations.clear();
  // The age box still has the focus with "50000", which leaving it would clamp; destroying the
  // window must not run that calculation.
  form.reset();
  EXPECT_TRUE(drawing.calculations.empty());
}

class ShCal20WindowTest : public WindowTest {
 protected:
  ShCal20WindowTest() : WindowTest(kal::testing::WindowShCal20()) {}
};

TEST_F(ShCal20WindowTest, CaptionNamesTheCurveAndCalculationsUseIt) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Kalibracja 14C — SHCal20"));
  ShowStopped();
  form->SpinEditData->SetValue(2501);
  EXPECT_EQ(Label3().toStdString(), ResultFor(kal::testing::WindowShCal20(), 2501, 50));
  // The two curves give different results here, so a match with ResultFor proves the window used
  // the curve it was given.
  EXPECT_NE(ResultFor(kal::testing::WindowShCal20(), 2501, 50), ResultFor(IntCal20(), 2501, 50));
}

}  // namespace
}  // namespace kal::ui
