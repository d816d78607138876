/*
 * Shows errors to the user in a modal critical box titled with the program's name, and routes
 * handler failures either to that box or to the enclosing RaiseEvents step. HandlerFailed checks a
 * per-thread step count: with no step open, the failure is shown at once, and inside a step, the
 * first failure is kept for it. RaisingStep sets aside the outer step's kept failure on entry and
 * puts it back at End, so nested steps each see only their own.
 */
#include "ui/error_display.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <stdexcept>

namespace kal::ui {

QString ApplicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void ShowErrorBox(const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                  QMessageBox::Ok);
  box.exec();
}

void ShowException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unknown error"));
  }
}

namespace internal {
namespace {

// The running RaiseEvents steps of the user-interface thread, where all
// handlers run, and the failure kept for the innermost.
struct RaisedEvents {
  int steps = 0;
  std::exception_ptr failure;
};

RaisedEvents& Raised() {
  // Each thread gets its own count and failure; every handler runs on the user-interface thread.
  thread_local RaisedEvents raised;
  return raised;
}

}  // namespace

void HandlerFailed(std::exception_ptr error) {
  RaisedEvents& raised = Raised();
  if (raised.steps == 0) {
    ShowException(std::move(error));
  } else if (!raised.failure) {
    // Later failures in the same step are dropped, since the step is already failing.
    raised.failure = std::move(error);  // the first is the one the step throws
  }
}

// The outer step's failure is moved aside, so this step starts with none and cannot rethrow its
// parent's failure.
RaisingStep::RaisingStep() : outer_failure_(std::exchange(Raised().failure, nullptr)) {
  ++Raised().steps;
}

RaisingStep::~RaisingStep() { End(); }

void RaisingStep::End() {
  // End runs at most once. Finish calls it, and the destructor calls it again, which also restores
  // the count when the step itself throws.
  if (std::exchange(ended_, true)) return;
  RaisedEvents& raised = Raised();
  --raised.steps;
  raised.failure = std::move(outer_failure_);
}

void RaisingStep::Finish() {
  // The failure is taken before End, because End overwrites the slot with the outer step's
  // failure.
  std::exception_ptr failure = std::exchange(Raised().failure, nullptr);
  End();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace internal

}  // namespace kal::ui
