// The platform's default error display. An exception that leaves an event
// handler ends that handler's remaining steps; it is caught where the event
// was dispatched and shown in a message box with a stop icon and an OK button,
// captioned with the application's title, and the window goes on with the
// next event.
//
// Every entry from Qt into the window's handlers (an overridden event, the
// slot of a connection) goes through DispatchEvent, so no exception ever
// crosses Qt's own frames. A handler can also run nested inside a step of
// another one: the sweep's tick sets the age's text, whose change handler
// calculates before the tick goes on. Such a step emits its signal through
// RaiseEvents; a failure of a handler it raised is carried past Qt's frames
// and leaves that step, so that the outer handler's remaining steps are
// skipped as well, and it is shown where the outermost event was dispatched.
#ifndef KAL_UI_ERROR_DISPLAY_H_
#define KAL_UI_ERROR_DISPLAY_H_

#include <QString>
#include <exception>
#include <utility>

namespace kal::ui {

// The program file's name without folder and extension ("kalibracja").
QString ApplicationTitle();

// The box's text for an exception's message: a full stop is added when the
// last character sorts after "." (so "x" gets one, "!" and "." do not).
QString ErrorBoxText(const QString& message);

// Shows the box for a message and returns when the user has closed it.
void ShowErrorBox(const QString& message);

// Shows the box for a caught exception (its what(), or a generic text).
void ShowException(std::exception_ptr error);

namespace internal {
// Shows the failure of a handler, or keeps it for the RaiseEvents step the
// handler runs in.
void HandlerFailed(std::exception_ptr error);

// One RaiseEvents step: from its start to Finish(), the failure of a handler
// is kept for it; an outer step's kept failure waits meanwhile.
class RaisingStep {
 public:
  RaisingStep();
  ~RaisingStep();
  RaisingStep(const RaisingStep&) = delete;
  RaisingStep& operator=(const RaisingStep&) = delete;
  // Ends the step; throws the failure kept during it, if any.
  void Finish();

 private:
  void End();
  std::exception_ptr outer_failure_;
  bool ended_ = false;
};
}  // namespace internal

// Runs the handler of one event; an exception leaving it ends the handler.
template <class Handler>
void DispatchEvent(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    internal::HandlerFailed(std::current_exception());
  }
}

// Runs a step whose events are handled at once, nested in it (a setter that
// emits a signal): a failure of such a handler leaves through here.
template <class Step>
void RaiseEvents(Step&& step) {
  internal::RaisingStep raising;
  std::forward<Step>(step)();
  raising.Finish();
}

}  // namespace kal::ui

#endif  // KAL_UI_ERROR_DISPLAY_H_
