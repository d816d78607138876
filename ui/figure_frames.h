// The figure window's frames, drawn on a thread of their own: the standard
// calculation of one date, its calibration figure and under it the line of
// its result, painted into an image the thread owns, so that the sweep's
// ticks go on while a frame is drawn and the window only copies the image
// (laying out the line of text costs the window as much as the rest).
// One frame is drawn at a time, always of the date asked for last: a date
// asked for while a frame is drawn replaces any date still waiting, and a
// finished frame not yet taken is replaced by the next one.
//
// The thread only reads the curve (a LoadedCurve shares its forms, each made
// once whatever the threads) and writes its own image; the frame handed over
// shares that image until the thread paints the other of its two images.
#ifndef KAL_UI_FIGURE_FRAMES_H_
#define KAL_UI_FIGURE_FRAMES_H_

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/standard_calibration.h"
#include "data/curves.h"
#include "figure/date_figure.h"

namespace kal::ui {

// The line under the figure: the date, then the standard method's median and
// every 68.3% and 95.4% interval with its share, years as the figure writes
// them ("2501 ± 50 BP, IntCal20: mediana 630 BC; 68.3%: 771–726 BC (15.8%),
// …; 95.4%: …"), or why there is no result. Calculates into `result`.
QString StandardResultLine(int32_t age, int32_t error, const LoadedCurve& curve,
                           StandardResult& result);

class FigureFrames {
 public:
  struct Frame {
    int32_t age = 0;
    int32_t error = 0;
    QImage image;  // of the size asked for, at its device pixel ratio
    QString line;  // StandardResultLine
  };

  // How the line under the figure looks: the window's font and colours.
  struct LineStyle {
    QFont font;
    QColor background;
    QColor ink;
  };

  // `ready` runs on the drawing thread after each frame; it must only pass
  // the news on (to take the frame on the thread that asked for it).
  FigureFrames(LineStyle style, std::function<void()> ready);
  // Waits for a frame being drawn, then ends the thread.
  ~FigureFrames();
  FigureFrames(const FigureFrames&) = delete;
  FigureFrames& operator=(const FigureFrames&) = delete;

  // Asks for the frame of `age` and `error` on `curve`, `size` pixels at
  // `pixel_ratio` device pixels each.
  void Ask(int32_t age, int32_t error, const LoadedCurve& curve, QSize size, double pixel_ratio);
  // The latest finished frame not yet taken.
  std::optional<Frame> Take();

 private:
  struct Request {
    int32_t age;
    int32_t error;
    LoadedCurve curve;
    QSize size;
    double pixel_ratio;
  };
  void Run();
  Frame Draw(const Request& request);

  const LineStyle style_;
  std::function<void()> ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> asked_;  // guarded by mutex_
  std::optional<Frame> done_;     // guarded by mutex_
  bool stop_ = false;             // guarded by mutex_

  // The drawing thread's own.
  DateFigure figure_;
  StandardResult result_;
  QImage images_[2];
  int next_image_ = 0;

  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace kal::ui

#endif  // KAL_UI_FIGURE_FRAMES_H_
