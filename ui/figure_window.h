// The second window, "Kalibracja 14C — wykres": the calibration figure of
// the main window's latest calculation, by the standard method, and under it
// a line with the median and every 68.3% and 95.4% interval with its share.
// It follows every calculation it is given, but draws at most one frame per
// screen refresh, always of the latest date: during the sweep most dates are
// never drawn, and none waits for a frame. The frames, the line included, are
// drawn on a thread of their own (FigureFrames) and copied to the screen here. The window is
// resizable and the figure fills it; closing it only hides it.
//
// The window knows nothing of the main window: whoever owns it gives it the
// curve (SetCurve) and each calculated date (Follow).
#ifndef KAL_UI_FIGURE_WINDOW_H_
#define KAL_UI_FIGURE_WINDOW_H_

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/standard_calibration.h"
#include "data/curves.h"
#include "ui/figure_frames.h"

namespace kal::ui {

class FigureWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, kept above `owner` and deleted with it.
  FigureWindow(const LoadedCurve& curve, QWidget* owner);
  ~FigureWindow() override;

  // The curve of the dates from now on.
  void SetCurve(const LoadedCurve& curve);
  // A calculated date: age and error as the main window's boxes hold them.
  void Follow(int32_t age, int32_t error);
  // Whether a date has been followed.
  bool HasDate() const { return date_.has_value(); }

  // The line under the figure for the latest date, worked out now (the one
  // on screen may be a frame behind).
  QString ResultLine();

  // What is on screen: the date of the frame shown, its line and picture.
  struct Shown {
    int32_t age = 0;
    int32_t error = 0;
    QString line;
    QImage image;
  };
  const std::optional<Shown>& ShownFrame() const { return shown_; }
  uint64_t FramesShown() const { return frames_shown_; }

 signals:
  // A new frame is on its way to the screen.
  void FrameShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Canvas;
  struct Date {
    int32_t age;
    int32_t error;
  };

  void AskForFrame();
  void TakeFrame();
  int FrameIntervalMs() const;

  LoadedCurve curve_;
  std::optional<Date> date_;
  bool stale_ = false;    // the latest date or size is not yet asked for
  bool drawing_ = false;  // a frame is asked for and not yet taken
  QElapsedTimer last_ask_;
  QTimer next_frame_;
  std::optional<Shown> shown_;
  uint64_t frames_shown_ = 0;
  StandardResult line_result_;

  Canvas* canvas_;
  // Last: the drawing thread ends before anything it reports to.
  std::unique_ptr<FigureFrames> frames_;
};

}  // namespace kal::ui

#endif  // KAL_UI_FIGURE_WINDOW_H_
