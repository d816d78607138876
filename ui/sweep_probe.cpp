#include "ui/sweep_probe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/numbers.h"
#include "plot/distribution_pictures.h"
#include "ui/figure_window.h"
#include "ui/form1.h"
#include "ui/window_menu.h"

namespace kal::ui {
namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Counts what the window does during the sweep, without the window knowing:
// the timer's events and the plot's paints pass its filter, and the window
// says when a calculation has finished.
class SweepWatch final : public QObject {
 public:
  SweepWatch(TForm1* form, SweepStats stats)
      : QObject(form),
        form_(form),
        timer_(form->Timer1),
        plot_(form->Image1),
        pictures_(form->Pictures()),
        stats_(std::move(stats)) {
    form->Timer1->installEventFilter(this);
    form->Image1->installEventFilter(this);
    QObject::connect(form, &TForm1::Calculated, this, [this] { Calculated(); });
    QTimer::singleShot(stats_.Seconds() * 1000, this, [this] { Finish(); });
  }

  // Events also come while the window is being destroyed (its controls are
  // told of it): only the watched objects' addresses are compared, and the
  // window is read only at a tick or a paint.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == timer_ && event->type() == QEvent::Timer) {
      stats_.TickStarted(pictures_.PlotDrawings());
    } else if (watched == plot_ && event->type() == QEvent::Paint) {
      stats_.PlotPainted(pictures_.PlotDrawings());
    }
    return false;
  }

 private:
  // A drawing that changed no pixel is on screen already: nothing repaints.
  void Calculated() {
    if (pictures_.HasPlot() && pictures_.PlotChangedParts().empty()) {
      stats_.PlotPainted(pictures_.PlotDrawings());
    }
  }

  void Finish() {
    const FigureWindow* figure = form_->Menu()->Figure();
    const uint64_t figure_frames = figure != nullptr ? figure->FramesShown() : 0;
    if (!stats_.Write(pictures_.PlotDrawings(), pictures_.RulerDrawings(), figure_frames)) {
      std::fprintf(stderr, "kalibracja: cannot write the sweep's counters to %s\n",
                   stats_.Path().c_str());
    }
    form_->close();
  }

  TForm1* form_;
  const QObject* timer_;
  const QObject* plot_;
  const DistributionPictures& pictures_;
  SweepStats stats_;
};

}  // namespace

std::optional<SweepStats> SweepStats::FromEnvironment() {
  const char* path = std::getenv("KALIBRACJA_SWEEP_STATS");
  if (path == nullptr || *path == '\0') return std::nullopt;
  const char* seconds_text = std::getenv("KALIBRACJA_SWEEP_SECONDS");
  const std::optional<int32_t> seconds =
      seconds_text == nullptr ? std::nullopt : StrictDecimal(seconds_text);
  return SweepStats(path, seconds && *seconds > 0 ? *seconds : 5);
}

void SweepStats::TickStarted(uint64_t plots_drawn) {
  if (ticks_++ == 0) {
    first_tick_ = std::chrono::steady_clock::now();
    first_tick_cpu_ = ProcessCpuSeconds();
  }
  if (plots_drawn != last_painted_) ++late_ticks_;
}

void SweepStats::PlotPainted(uint64_t plots_drawn) {
  if (plots_drawn == last_painted_) return;
  last_painted_ = plots_drawn;
  ++pictures_shown_;
}

bool SweepStats::Write(uint64_t plots_drawn, uint64_t rulers_drawn, uint64_t figure_frames) const {
  const double seconds =
      ticks_ == 0
          ? 0.0
          : std::chrono::duration<double>(std::chrono::steady_clock::now() - first_tick_).count();
  const double cpu = ticks_ == 0 ? 0.0 : ProcessCpuSeconds() - first_tick_cpu_;
  std::FILE* file = std::fopen(path_.c_str(), "w");
  if (file == nullptr) return false;
  const int written = std::fprintf(
      file,
      "seconds %.6f\nticks %llu\nplots_drawn %llu\nrulers_drawn %llu\npictures_shown %llu\n"
      "late_ticks %llu\ncpu_seconds %.6f\nfigure_frames %llu\n",
      seconds, static_cast<unsigned long long>(ticks_),
      static_cast<unsigned long long>(plots_drawn), static_cast<unsigned long long>(rulers_drawn),
      static_cast<unsigned long long>(pictures_shown_),
      static_cast<unsigned long long>(late_ticks_), cpu,
      static_cast<unsigned long long>(figure_frames));
  return (std::fclose(file) == 0) && written > 0;
}

void WatchSweep(TForm1* form) {
  if (std::optional<SweepStats> stats = SweepStats::FromEnvironment()) {
    new SweepWatch(form, std::move(*stats));  // owned by the window
  }
}

}  // namespace kal::ui
