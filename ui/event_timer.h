// A timer with the semantics the sweep relies on: an interval in milliseconds
// and an enabled state, where setting either to the value it already has does
// nothing and changing either restarts the period (or stops the timer). It
// runs while it is enabled and has an interval above 0; each tick emits Tick.
// Ticks are events of the user-interface thread (a QTimerEvent to this
// object, delivered by the message loop) and never pile up: a tick that falls
// due while a handler runs waits for it, and at most one waits. So a handler
// connected right after construction misses no tick. The timer is precise,
// so a 1 ms interval is served at the shortest period.
#ifndef KAL_UI_EVENT_TIMER_H_
#define KAL_UI_EVENT_TIMER_H_

#include <QObject>

namespace kal::ui {

class EventTimer : public QObject {
  Q_OBJECT

 public:
  // Throws "Not enough timers available", as SetInterval and SetEnabled do,
  // when the system gives no timer.
  EventTimer(int interval, bool enabled, QObject* parent = nullptr);

  int Interval() const { return interval_; }
  void SetInterval(int interval);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Whether ticks are due and reach a handler (for tests: the period
  // restarts only on a change).
  bool Running() const;
  int RemainingTime() const;

 signals:
  void Tick();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void Restart();

  int interval_;
  bool enabled_;
  int timer_id_ = 0;  // 0: stopped
};

}  // namespace kal::ui

#endif  // KAL_UI_EVENT_TIMER_H_
