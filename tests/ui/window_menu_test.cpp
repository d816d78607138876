// The window's context menu, its shortcuts from every control, the figure
// window following the calculations, and curves chosen from the menu.
#include "ui/window_menu.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>

#include "core/calibration.h"
#include "core/standard_calibration.h"
#include "data/curves.h"
#include "named_curves.h"
#include "ui/figure_frames.h"
#include "ui/figure_window.h"
#include "ui/form1.h"
#include "ui/message_boxes.h"
#include "ui/shown_window.h"

// QStrings in the failure messages.
static void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace kal::ui {
namespace {

using kal::testing::WindowShCal20;
using testing::IntCal20;

std::string ResultFor(const LoadedCurve& curve, int32_t age, int32_t error) {
  CalibrationState state = CalibrationStateFor(curve.table(), age, error + 5);
  return Calibrate(state).text;
}

QString LineFor(const LoadedCurve& curve, int32_t age, int32_t error) {
  StandardResult result;
  return StandardResultLine(age, error, curve, result);
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// On X11 a focused text field claims Ctrl+E (end of line) and Ctrl+K
// (delete to the end) before any shortcut is looked up. The offscreen
// platform's key bindings claim neither, so the tests make the fields claim
// them as X11's do.
class ClaimsEditingKeys : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::ControlModifier ||
        (key->key() != Qt::Key_E && key->key() != Qt::Key_K)) {
      return false;
    }
    event->accept();
    return true;
  }
};

// The claim above does take a shortcut away from a plain window: what the
// window's filter must undo.
TEST(ClaimsEditingKeys, KeepsAPlainShortcutFromFiring) {
  QWidget window;
  auto* field = new QLineEdit(&window);
  ClaimsEditingKeys claims;
  field->installEventFilter(&claims);
  int fired = 0;
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+E")), &window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired, 0);
  field->removeEventFilter(&claims);
  QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
}

class WindowMenuTest : public ::testing::Test {
 protected:
  // Shown with the sweep stopped, so that only the test changes the age; the
  // text fields claim their editing keys as on X11.
  WindowMenuTest() : form(std::make_unique<TForm1>(IntCal20())) {
    EXPECT_TRUE(testing::ShowStopped(*form));
    for (QWidget* field :
         {static_cast<QWidget*>(form->SpinEditData->LineEdit()),
          static_cast<QWidget*>(form->SpinEditBlad->LineEdit()), static_cast<QWidget*>(form->Edit1),
          static_cast<QWidget*>(form->Memo1)}) {
      field->installEventFilter(&claims);
    }
  }

  WindowMenu* Menu() const { return form->Menu(); }
  QString Label3() const { return form->Label3->Caption(); }

  void Activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  // The frame on screen once its line is `line`, or the last one shown.
  FigureWindow::Shown FrameWith(const QString& line) {
    const FigureWindow* figure = Menu()->Figure();
    if (figure == nullptr) {
      ADD_FAILURE() << "no figure window";
      return {};
    }
    const bool shown = QTest::qWaitFor(
        [&] { return figure->ShownFrame().has_value() && figure->ShownFrame()->line == line; });
    EXPECT_TRUE(shown) << "waited for " << line.toStdString();
    return figure->ShownFrame().value_or(FigureWindow::Shown{});
  }

  ClaimsEditingKeys claims;
  std::unique_ptr<TForm1> form;
};

TEST_F(WindowMenuTest, CtrlKAndCtrlEActWithTheFocusInEveryControl) {
  form->ShowExport(true);  // so that its name field and memo can take the focus
  QWidget* const controls[] = {form->SpinEditData->LineEdit(),
                               form->SpinEditBlad->LineEdit(),
                               form->Button2,
                               form->ScrollBar1,
                               form->CheckBox1,
                               form->Edit1,
                               form->Memo1,
                               form->ButtonEx,
                               nullptr};  // no control: the window itself
  for (QWidget* control : controls) {
    const char* name = control != nullptr ? control->metaObject()->className() : "(window)";
    Activate(form.get());
    if (control != nullptr) {
      control->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), control) << name;
    } else {
      QApplication::focusWidget()->clearFocus();
      ASSERT_EQ(QApplication::focusWidget(), nullptr);
    }
    QWidget* target = control != nullptr ? control : form.get();

    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Menu()->FigureShown()) << name;
    // The figure window leaves the keyboard where it was.
    EXPECT_EQ(QApplication::focusWidget(), control) << name;
    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(Menu()->FigureShown()) << name;

    const QString text = control != nullptr ? control->property("text").toString() : QString();
    QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(form->ExportShown()) << name;
    form->ShowExport(true);
    // The field did not take the key as its own.
    if (control != nullptr) {
      EXPECT_EQ(control->property("text").toString(), text) << name;
    }
  }
}

TEST_F(WindowMenuTest, CtrlKClosesTheFigureWindowFromItselfToo) {
  Menu()->ShowFigure(true);
  FigureWindow* figure = Menu()->Figure();
  Activate(figure);
  QTest::keyClick(figure, Qt::Key_K, Qt::ControlModifier);
  EXPECT_FALSE(Menu()->FigureShown());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowMenuTest, TheRightButtonOpensTheMenuOutsideTheInputsAndTheJogStrip) {
  struct Place {
    const char* name;
    QWidget* control;
    QPoint at;  // in the control
    bool window_menu;
  };
  const Place places[] = {
      {"background", form->ClientArea(), {700, 425}, true},
      {"plot", form->Image1, {300, 100}, true},
      {"ruler", form->Image2, {300, 20}, true},
      {"result", form->Label3, {5, 5}, true},
      {"Stop", form->Button2, {10, 10}, true},
      {"scroll bar", form->ScrollBar1, {60, 8}, true},
      {"check box", form->CheckBox1, {5, 5}, true},
      {"age text", form->SpinEditData->LineEdit(), {10, 10}, false},
      {"error buttons", form->SpinEditBlad, form->SpinEditBlad->UpButtonRect().center(), false},
      {"jog strip", form->Image3, {60, 10}, false},
  };
  for (const Place& place : places) {
    form->SpinEditData->SetText("2500");
    const QPoint at = place.control->mapTo(form.get(), place.at);
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, at);
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup == Menu()->Menu(), place.window_menu) << place.name;
    if (popup != nullptr) popup->close();
  }
  // The strip jogged (10 columns right of its centre: 7 years); the age box
  // showed its own editing menu.
  EXPECT_EQ(form->SpinEditData->Text(), "2507");

  // From the keyboard, wherever the focus is.
  for (QWidget* focus : {static_cast<QWidget*>(form->SpinEditData->LineEdit()),
                         static_cast<QWidget*>(form->CheckBox1)}) {
    focus->setFocus();
    QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                               focus->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(focus, &menu_key);
    ASSERT_EQ(QApplication::activePopupWidget(), Menu()->Menu());
    Menu()->Menu()->close();
    QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), Menu()->Menu());
    Menu()->Menu()->close();
  }
}

TEST_F(WindowMenuTest, TheMenuShowsTheStateItActsOn) {
  const QMenu* menu = Menu()->Menu();
  QStringList texts;
  for (const QAction* action : menu->actions()) texts.push_back(action->text());
  EXPECT_EQ(texts, QStringList({"Wykres", "Krzywa", "Eksport", "Kopiuj wynik"}));
  QStringList curves;
  for (const QAction* action : Menu()->CurveActions()) curves.push_back(action->text());
  EXPECT_EQ(curves,
            QStringList({"IntCal20", "SHCal20", "Marine20", QString::fromUtf8("Z pliku…")}));

  Menu()->Menu()->popup(QPoint(10, 10));
  EXPECT_FALSE(Menu()->FigureAction()->isChecked());
  EXPECT_FALSE(Menu()->ExportAction()->isChecked());
  EXPECT_FALSE(Menu()->CopyAction()->isEnabled());  // nothing calculated yet
  EXPECT_TRUE(Menu()->CurveActions()[0]->isChecked());
  Menu()->Menu()->close();

  Menu()->ExportAction()->trigger();
  Menu()->FigureAction()->trigger();
  Menu()->CurveActions()[2]->trigger();
  Menu()->Menu()->popup(QPoint(10, 10));
  EXPECT_TRUE(form->ExportShown());
  EXPECT_TRUE(Menu()->FigureShown());
  EXPECT_TRUE(Menu()->FigureAction()->isChecked());
  EXPECT_TRUE(Menu()->ExportAction()->isChecked());
  EXPECT_TRUE(Menu()->CopyAction()->isEnabled());
  EXPECT_TRUE(Menu()->CurveActions()[2]->isChecked());
  Menu()->Menu()->close();
}

TEST_F(WindowMenuTest, TheFigureWindowFollowsTheAge) {
  form->SpinEditData->SetText("3000");
  Menu()->FigureAction()->trigger();
  FigureWindow* figure = Menu()->Figure();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->windowTitle(), QString::fromUtf8("Kalibracja 14C — wykres"));

  // The date of the last calculation, then each new one; with an error the
  // window calculates but the standard method refuses, the reason.
  for (const auto& [age, error] :
       {std::pair{3000, 50}, {3100, 50}, {3100, -3}, {3100, 35}, {12345, 80}}) {
    form->SpinEditData->SetText(QString::number(age));
    form->SpinEditBlad->SetText(QString::number(error));
    const FigureWindow::Shown shown = FrameWith(LineFor(IntCal20(), age, error));
    EXPECT_EQ(shown.age, age);
    EXPECT_EQ(shown.error, error);
    EXPECT_FALSE(shown.image.isNull());
  }
  EXPECT_TRUE(figure->ShownFrame()->line.startsWith(
      QString::fromUtf8("12345 ± 80 BP, IntCal20: mediana ")));

  // A calculation that does not run (no age) leaves the figure as it was.
  form->SpinEditData->SetText("");
  QTest::qWait(50);
  EXPECT_EQ(figure->ShownFrame()->age, 12345);

  // The figure fills the window at any size.
  figure->resize(1000, 700);
  QTRY_VERIFY(figure->ShownFrame()->image.width() >= 1000);
  figure->resize(500, 400);
  QTRY_COMPARE(figure->ShownFrame()->image.width(), 500);
}

TEST_F(WindowMenuTest, DuringTheSweepTheFigureDrawsAtMostAFramePerRefreshAndEndsOnTheLast) {
  Menu()->ShowFigure(true);
  FigureWindow* figure = Menu()->Figure();
  const uint64_t frames_before = figure->FramesShown();
  QElapsedTimer clock;
  clock.start();
  int ticks = 0;
  QObject::connect(form->Timer1, &EventTimer::Tick, [&] { ++ticks; });
  form->Button2->click();  // Start
  QTest::qWait(400);
  form->Button2->click();  // Stop
  const qint64 elapsed = clock.elapsed();
  const uint64_t frames = figure->FramesShown() - frames_before;
  const double refresh = figure->screen()->refreshRate() > 0 ? figure->screen()->refreshRate() : 60;
  EXPECT_GE(frames, 1u);
  EXPECT_LE(frames, static_cast<uint64_t>(elapsed * refresh / 1000) + 2);
  EXPECT_GT(ticks, static_cast<int>(frames));

  // Once the sweep stops, the last calculation is on screen.
  const int32_t age = form->State().SampleAge;
  EXPECT_EQ(FrameWith(LineFor(IntCal20(), age, 50)).age, age);
}

TEST_F(WindowMenuTest, ClosingTheFigureWindowLeavesTheSweepRunning) {
  form->Button2->click();  // Start
  Menu()->ShowFigure(true);
  Menu()->Figure()->close();
  EXPECT_FALSE(Menu()->FigureShown());
  EXPECT_TRUE(form->isVisible());
  const QString age = form->SpinEditData->Text();
  QTRY_VERIFY(form->SpinEditData->Text() != age);
  EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(WindowMenuTest, ACurveFromTheMenuNamesItselfAndTheNextResultUsesIt) {
  form->SpinEditData->SetText("2501");
  ASSERT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 2501, 50));
  ASSERT_TRUE(form->State().GaussReady);

  // Stopped: the result is calculated again at once, the table kept.
  Menu()->CurveActions()[1]->trigger();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Kalibracja 14C — SHCal20"));
  EXPECT_EQ(form->Curve().name(), "SHCal20");
  EXPECT_EQ(form->State().CalCurve, &form->Curve().table());
  EXPECT_EQ(Label3().toStdString(), ResultFor(WindowShCal20(), 2501, 50));
  EXPECT_NE(Label3().toStdString(), ResultFor(IntCal20(), 2501, 50));
  EXPECT_TRUE(form->State().GaussReady);

  // The next tick calculates on it too.
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(Label3().toStdString(), ResultFor(WindowShCal20(), 2502, 50));

  // Without an age there is nothing to calculate: the caption names the
  // new curve, and the last result, pictures and export keep the old one
  // until the next calculation.
  form->SpinEditData->SetText("");
  Menu()->CurveActions()[0]->trigger();
  EXPECT_EQ(form->windowTitle(), "Kalibracja 14C");
  EXPECT_EQ(form->Curve().name(), "SHCal20");
  EXPECT_EQ(form->ChosenCurve().name(), "IntCal20");
  form->SpinEditData->SetText("2600");
  EXPECT_EQ(form->Curve().name(), "IntCal20");
  EXPECT_EQ(form->State().CalCurve, &form->Curve().table());
  EXPECT_EQ(Label3().toStdString(), ResultFor(IntCal20(), 2600, 50));

  // The figure window draws on the curve of the calculations.
  Menu()->ShowFigure(true);
  Menu()->CurveActions()[2]->trigger();
  const LoadedCurve marine = ResolveCurve("marine20", CurveUse::kStandardMethod).value();
  EXPECT_TRUE(FrameWith(LineFor(marine, 2600, 50)).line.startsWith("2600 ± 50 BP, Marine20: "));
}

TEST_F(WindowMenuTest, ACurveFileFromTheDialog) {
  const std::string line =
      WriteFile("menu_line.14c", "# a straight line\n0,0,30\n51950,51950,30\n");
  const std::string broken = WriteFile("menu_broken.14c", "0,0,30\nabc\n");
  form->SpinEditData->SetText("2501");
  Menu()->ShowFigure(true);

  // Answers the next file dialog with `path` (or cancels it).
  auto answer_dialog = [](const std::string& path) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, path] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      if (path.empty()) {
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
      }
      poll->deleteLater();
    });
    poll->start(5);
  };
  testing::MessageBoxes boxes;
  const QString caption = form->windowTitle();

  answer_dialog(broken);
  Menu()->CurveActions()[3]->trigger();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_TRUE(boxes.seen[0].text.contains(QString::fromStdString(broken + ": line 2")))
      << boxes.seen[0].text.toStdString();
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(form->windowTitle(), caption);
  EXPECT_EQ(form->ChosenCurve().name(), "IntCal20");

  answer_dialog("");
  Menu()->CurveActions()[3]->trigger();
  EXPECT_EQ(form->ChosenCurve().name(), "IntCal20");

  answer_dialog(line);
  Menu()->CurveActions()[3]->trigger();
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(form->windowTitle(),
            QString::fromUtf8("Kalibracja 14C — ") + QString::fromStdString(line));
  const auto expected = ResolveCurve(line, CurveUse::kWindowMethod);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(Label3().toStdString(), ResultFor(*expected, 2501, 50));
  // Age = 1950 - year, sigma 30: the standard method's combined sigma is
  // sqrt(50² + 30²) = 58.3 years about year -551, that is 552 BC.
  FrameWith(QString::fromUtf8("2501 ± 50 BP, %1: mediana 552 BC; 68.3%: 610–494 BC (68.4%); "
                              "95.4%: 668–436 BC (95.4%)")
                .arg(QString::fromStdString(line)));
}

TEST_F(WindowMenuTest, CopyPutsTheResultAndWithTheFigureTheStandardResultOnTheClipboard) {
  form->SpinEditData->SetText("2501");
  Menu()->CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ResultFor(IntCal20(), 2501, 50));

  Menu()->ShowFigure(true);
  Menu()->CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), Label3() + "\n" + LineFor(IntCal20(), 2501, 50));
}

TEST(StandardResultLine, SaysTheDateAndEveryIntervalOrWhyNot) {
  const struct {
    int32_t age, error;
    const char* line;
  } cases[] = {
      {2500, 50,
       "2500 ± 50 BP, IntCal20: mediana 630 BC; 68.3%: 771–726 BC (15.8%), 705–703 BC (0.9%), "
       "697–663 BC (12.7%), 650–545 BC (39.2%); 95.4%: 789–465 BC (93.7%), 435–422 BC (1.7%)"},
      {2500, 0, "2500 ± 0 BP, IntCal20: brak wyniku, błąd musi być większy od 0"},
      {2500, -3, "2500 ± -3 BP, IntCal20: brak wyniku, błąd musi być większy od 0"},
      {70000, 50,
       "70000 ± 50 BP, IntCal20: brak wyniku, żaden rok krzywej nie leży w zasięgu tego wieku"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineFor(IntCal20(), c.age, c.error), QString::fromUtf8(c.line)) << c.age;
  }
}

}  // namespace
}  // namespace kal::ui
