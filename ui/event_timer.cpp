#include "ui/event_timer.h"

#include <QAbstractEventDispatcher>
#include <QMetaMethod>
#include <QTimerEvent>
#include <stdexcept>
#include <utility>

namespace kal::ui {

EventTimer::EventTimer(int interval, bool enabled, QObject* parent)
    : QObject(parent), interval_(interval), enabled_(enabled) {
  Restart();
}

void EventTimer::SetInterval(int interval) {
  // A Qt timer restarts its period whenever it is started; the sweep sets the
  // same interval on every tick and must not be slowed by it.
  if (interval == interval_) return;
  interval_ = interval;
  Restart();
}

void EventTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

bool EventTimer::Running() const {
  return timer_id_ != 0 && isSignalConnected(QMetaMethod::fromSignal(&EventTimer::Tick));
}

int EventTimer::RemainingTime() const {
  if (timer_id_ == 0) return -1;
  return QAbstractEventDispatcher::instance(thread())->remainingTime(timer_id_);
}

void EventTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_id_) emit Tick();
}

void EventTimer::Restart() {
  if (timer_id_ != 0) killTimer(std::exchange(timer_id_, 0));
  if (!enabled_ || interval_ <= 0) return;
  timer_id_ = startTimer(interval_, Qt::PreciseTimer);
  if (timer_id_ == 0) throw std::runtime_error("Not enough timers available");
}

}  // namespace kal::ui
