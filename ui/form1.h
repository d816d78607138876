// The main window: every control of the program at its fixed position, and
// the nine event handlers that are the whole of its behaviour. The window
// owns the calibration state and the loaded curve it points to; the plot and
// the export work on that state through State().
//
// Start-up: the constructor creates the controls with their values (the
// spin edits' values before their change handlers are bound, so nothing is
// calculated while building) and runs FormCreate; the sweep timer runs from
// then on, and its first tick in the message loop makes the first
// calculation, for age 2501 and error 50.
//
// Calculated() follows every calculation that has finished, its result text
// and pictures in place: what follows the window (a figure, a probe) attaches
// there and to the controls' own signals.
//
// Beside the controls the window has its context menu and shortcuts
// (WindowMenu): the figure window, the choice of curve, the export controls
// and the result on the clipboard.
#ifndef KAL_UI_FORM1_H_
#define KAL_UI_FORM1_H_

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <optional>

#include "core/calibration.h"
#include "data/curves.h"
#include "plot/distribution_pictures.h"
#include "ui/auto_size_label.h"
#include "ui/event_timer.h"
#include "ui/image_control.h"
#include "ui/scrolling_form.h"
#include "ui/spin_edit.h"

namespace kal::ui {

class WindowMenu;

// "Kalibracja 14C", with the curve's name after a dash unless it is the default.
QString WindowCaption(const LoadedCurve& curve);

class TForm1 : public ScrollingForm {
  Q_OBJECT

 public:
  explicit TForm1(LoadedCurve curve, QWidget* parent = nullptr);

  // The controls, owned by the window. Button1, ButtonEx, Memo1 and Edit1
  // stay hidden; the curve is compiled in, so no memos hold its lists.
  QPushButton* Button1;
  QPlainTextEdit* Memo1;
  SpinEdit* SpinEditData;  // the radiocarbon age, years BP
  SpinEdit* SpinEditBlad;  // its one-sigma error, years
  AutoSizeLabel* Label1;
  AutoSizeLabel* Label2;
  EventTimer* Timer1;
  QPushButton* Button2;
  ImageControl* Image2;  // the year ruler
  ImageControl* Image3;  // the jog strip
  QScrollBar* ScrollBar1;
  QCheckBox* CheckBox1;
  ImageControl* Image1;  // the distribution plot
  AutoSizeLabel* Label3;
  AutoSizeLabel* Label4;
  QPushButton* ButtonEx;
  QLineEdit* Edit1;

  void FormCreate(QObject* Sender);
  void Button1Click(QObject* Sender);
  void SpinEditBladChange(QObject* Sender);
  void SpinEditDataChange(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  void Button2Click(QObject* Sender);
  void FormResize(QObject* Sender);
  void Image3MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
  void ButtonExClick(QObject* Sender);

  const CalibrationState& State() const { return state_; }
  // The curve of the last calculation (before the first, the one to start
  // with).
  const LoadedCurve& Curve() const { return curve_; }

  // Another curve for the calculations. The caption names it at once; the
  // next calculation, which runs at once when the inputs allow, takes it up,
  // so that the pictures, the result and the export always belong to one
  // curve. The weight table stays: it depends on the error alone.
  void SetCurve(LoadedCurve curve);
  // The curve named in the caption: the one the next calculation uses.
  const LoadedCurve& ChosenCurve() const { return next_curve_ ? *next_curve_ : curve_; }

  // The export's controls (ButtonEx, Edit1, Memo1), hidden at start; the
  // name field's tooltip names the folder the file goes to.
  bool ExportShown() const { return !ButtonEx->isHidden(); }
  void ShowExport(bool shown);

  WindowMenu* Menu() const { return menu_; }

  // Steps 3 and 4 of every calculation: by default the ruler and the plot
  // drawn into the pictures Image2 and Image1 show; nullptr draws nothing.
  // Not owned.
  void SetDrawing(CalibrationDrawing* drawing) { drawing_ = drawing; }
  const DistributionPictures& Pictures() const { return pictures_; }

 signals:
  void Calculated();
  // A calculation has taken up the curve chosen before it; Curve() is new.
  void CurveChanged();

 private:
  LoadedCurve curve_;
  std::optional<LoadedCurve> next_curve_;
  CalibrationState state_;
  DistributionPictures pictures_;
  CalibrationDrawing* drawing_ = &pictures_;
  uint64_t rulers_shown_ = 0;
  QImage jog_strip_;
  WindowMenu* menu_;
  // The context of every handler's connection. It goes first when the window
  // is destroyed, before the state the handlers work on and before the base
  // class deletes the controls, so that Qt ends the connections before any
  // of them could run a handler on the way.
  QObject handlers_;
};

}  // namespace kal::ui

#endif  // KAL_UI_FORM1_H_
