#include "ui/figure_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kal::ui {

namespace {

constexpr QSize kFirstSize(760, 520);
constexpr QSize kSmallestSize(400, 300);
constexpr double kUsualRefreshHz = 60;

}  // namespace

// Shows the latest frame: copied as it is when it has the canvas's size,
// stretched while a frame of a new size is on its way.
class FigureWindow::Canvas : public QWidget {
 public:
  explicit Canvas(FigureWindow* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const std::optional<Shown>& shown = owner_->shown_;
    if (!shown || shown->image.isNull()) {
      painter.fillRect(rect(), Qt::white);
      return;
    }
    const QImage& image = shown->image;
    if (image.deviceIndependentSize().toSize() == size()) {
      painter.drawImage(QPoint(0, 0), image);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRectF(rect()), image);
    }
  }

  void resizeEvent(QResizeEvent*) override {
    owner_->stale_ = true;
    owner_->AskForFrame();
  }

 private:
  FigureWindow* owner_;
};

FigureWindow::FigureWindow(const LoadedCurve& curve, QWidget* owner)
    : QWidget(owner, Qt::Window), curve_(curve) {
  setWindowTitle(QStringLiteral("Kalibracja 14C \u2014 wykres"));
  // It follows the main window, where the user types: showing it must not
  // take the keyboard away from there.
  setAttribute(Qt::WA_ShowWithoutActivating);
  canvas_ = new Canvas(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(canvas_);
  setMinimumSize(kSmallestSize);
  resize(kFirstSize);

  next_frame_.setSingleShot(true);
  next_frame_.setTimerType(Qt::PreciseTimer);
  connect(&next_frame_, &QTimer::timeout, this, [this] { AskForFrame(); });
  // The news of a frame comes from the drawing thread; the frame is taken
  // here, on this window's thread.
  QFont line_font = font();
  line_font.setPixelSize(12);
  frames_ = std::make_unique<FigureFrames>(
      FigureFrames::LineStyle{line_font, palette().color(QPalette::Window),
                              palette().color(QPalette::WindowText)},
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { TakeFrame(); }, Qt::QueuedConnection);
      });
}

FigureWindow::~FigureWindow() = default;

void FigureWindow::SetCurve(const LoadedCurve& curve) {
  curve_ = curve;
  stale_ = true;
  AskForFrame();
}

void FigureWindow::Follow(int32_t age, int32_t error) {
  date_ = Date{age, error};
  stale_ = true;
  AskForFrame();
}

QString FigureWindow::ResultLine() {
  if (!date_) return {};
  return StandardResultLine(date_->age, date_->error, curve_, line_result_);
}

int FigureWindow::FrameIntervalMs() const {
  const double hz = screen() != nullptr ? screen()->refreshRate() : 0;
  const double usable = hz >= 1 ? hz : kUsualRefreshHz;
  return std::max(1, static_cast<int>(std::ceil(1000 / usable)));
}

// Asks for the frame of the latest date when nothing is being drawn and a
// screen refresh has passed since the last one was asked for; otherwise the
// frame in hand or the timer comes back here.
void FigureWindow::AskForFrame() {
  if (!stale_ || drawing_ || !date_ || !isVisible()) return;
  if (last_ask_.isValid()) {
    const qint64 wait = FrameIntervalMs() - last_ask_.elapsed();
    if (wait > 0) {
      if (!next_frame_.isActive()) next_frame_.start(static_cast<int>(wait));
      return;
    }
  }
  stale_ = false;
  drawing_ = true;
  last_ask_.start();
  frames_->Ask(date_->age, date_->error, curve_, canvas_->size(), devicePixelRatioF());
}

void FigureWindow::TakeFrame() {
  std::optional<FigureFrames::Frame> frame = frames_->Take();
  if (!frame) return;
  drawing_ = false;
  shown_ = Shown{frame->age, frame->error, std::move(frame->line), std::move(frame->image)};
  canvas_->update();
  ++frames_shown_;
  emit FrameShown();
  AskForFrame();
}

void FigureWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  stale_ = true;
  AskForFrame();
}

}  // namespace kal::ui
