// The sweep probe of tools/measure-sweep: counters that tell whether the
// pictures keep up with the age sweep (ticks, pictures drawn and shown, ticks
// that came before the last picture was shown, and the process's CPU time
// from the first tick, and the frames the figure window showed when it is
// open), attached to the window from outside. With
// KALIBRACJA_SWEEP_STATS naming a file, the window sweeps for
// KALIBRACJA_SWEEP_SECONDS (5 when unset or not a whole number above 0), then
// the counters are written to the file and the window closes. Without the
// variable nothing is watched and the window behaves the same either way.
#ifndef KAL_UI_SWEEP_PROBE_H_
#define KAL_UI_SWEEP_PROBE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kal::ui {

class TForm1;

class SweepStats {
 public:
  // From KALIBRACJA_SWEEP_STATS and KALIBRACJA_SWEEP_SECONDS; nullopt when
  // the first is unset or empty.
  static std::optional<SweepStats> FromEnvironment();

  SweepStats(std::string path, int seconds) : path_(std::move(path)), seconds_(seconds) {}

  const std::string& Path() const { return path_; }
  int Seconds() const { return seconds_; }
  // At the start of every tick, with the plot's drawing count so far.
  void TickStarted(uint64_t plots_drawn);
  // Whenever the plot is painted on screen, with the drawing count it shows.
  void PlotPainted(uint64_t plots_drawn);
  // Writes "name value" lines: seconds, ticks, plots_drawn, rulers_drawn,
  // pictures_shown, late_ticks, cpu_seconds (seconds and CPU time from the
  // first tick to now), figure_frames. False when the file cannot be written.
  bool Write(uint64_t plots_drawn, uint64_t rulers_drawn, uint64_t figure_frames = 0) const;

 private:
  std::string path_;
  int seconds_;
  uint64_t ticks_ = 0;
  uint64_t late_ticks_ = 0;
  uint64_t pictures_shown_ = 0;
  uint64_t last_painted_ = 0;
  std::chrono::steady_clock::time_point first_tick_;
  double first_tick_cpu_ = 0;
};

// Watches `form`'s sweep when KALIBRACJA_SWEEP_STATS is set: a tick starts
// with each timer event of Timer1, a picture is shown with each paint of
// Image1 (or at once, by a calculation that changed no pixel of the plot).
// The watch belongs to the window.
void WatchSweep(TForm1* form);

}  // namespace kal::ui

#endif  // KAL_UI_SWEEP_PROBE_H_
