/*
 * A top-level scroll area holds a client widget on which controls sit at fixed positions.
 * SetOuterSize first resizes the area itself to the wanted size. FitOuterSizeToFrame then takes
 * off the frame once the window manager reports one, and does so only once per requested size.
 * Move, resize and activation events, and a posted retry after the first show, drive that
 * correction.
 */
#include "ui/scrolling_form.h"

#include <QEvent>
#include <QPalette>
#include <QTimer>

namespace kal::ui {

ScrollingForm::ScrollingForm(QWidget* parent) : QScrollArea(parent), client_(new QWidget) {
  QPalette palette = this->palette();
  // The window colour becomes the button face colour.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  client_->setAutoFillBackground(true);
  setWidget(client_);
  setWidgetResizable(true);
}

void ScrollingForm::SetOuterSize(QSize outer) {
  outer_ = outer;
  // Clearing framed_ lets the new size be fitted to the frame again.
  framed_ = false;
  resize(outer_.expandedTo(ContentsExtent()));
  FitOuterSizeToFrame();
}

QSize ScrollingForm::ContentsExtent() const {
  QRect extent;
  for (const QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisibleTo(client_)) extent |= child->geometry();
  }
  // With no visible child, the empty rectangle's right and bottom are -1, so the extent is 0 x 0.
  return QSize(extent.right() + 1, extent.bottom() + 1).expandedTo(QSize(0, 0));
}

void ScrollingForm::FitOuterSizeToFrame() {
  if (framed_ || outer_.isEmpty() || !isVisible()) return;
  // The frame is the outer geometry minus the client geometry, and it stays empty until the window
  // is framed.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isEmpty()) return;
  framed_ = true;
  resize((outer_ - frame).expandedTo(ContentsExtent()));
}

void ScrollingForm::FocusFirstControl() {
  // The walk covers the whole focus chain and stops when it comes back round to the form.
  for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
    if (w->focusProxy() == nullptr && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
        w->isVisibleTo(this) && isAncestorOf(w)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool ScrollingForm::event(QEvent* event) {
  const bool handled = QScrollArea::event(event);
  // A window manager reports the frame after mapping, with a move or resize.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
      event->type() == QEvent::WindowActivate) {
    FitOuterSizeToFrame();
  }
  return handled;
}

void ScrollingForm::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // This minimum makes a window smaller than its controls scroll them instead of shrinking the
  // client.
  client_->setMinimumSize(ContentsExtent());
  if (focusWidget() == nullptr) FocusFirstControl();
  // The posted call runs after the events that showing queues, in case the frame arrived with none
  // of them.
  QTimer::singleShot(0, this, [this] { FitOuterSizeToFrame(); });
}

void ScrollingForm::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  emit Resized();
}

}  // namespace kal::ui
