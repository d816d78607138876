#include "ui/figure_frames.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/calendar_years.h"
#include "figure/figure_parts.h"

namespace kal::ui {

namespace {

// The window shows the years as journals print them, as the figure's axis
// and legend do.
constexpr YearStyle kYears = YearStyle::kBcAd;

// Room round the line under the figure, in pixels.
constexpr double kLineMargin = 8;

QString IntervalsLine(const std::vector<HpdInterval>& intervals) {
  QString text;
  for (const HpdInterval& interval : intervals) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += QString::fromStdString(CalendarRangeText(interval.from, interval.to, kYears)) +
            QStringLiteral(" (") + ShareText(interval.probability) + u')';
  }
  return text;
}

QString CurveName(const LoadedCurve& curve) { return FigureText(curve.name()); }

// Why a date has no figure to show: the curve cannot give the standard
// method's form, or the error is not above 0. Empty when it has one.
QString WhyNoFigure(int32_t error, const LoadedCurve& curve) {
  if (const auto& annual = curve.annual_form(); !annual) {
    return QStringLiteral("krzywa nie nadaje się do wykresu: ") + FigureText(annual.error());
  }
  if (error <= 0) return QStringLiteral("błąd musi być większy od 0");
  return {};
}

}  // namespace

QString StandardResultLine(int32_t age, int32_t error, const LoadedCurve& curve,
                           StandardResult& result) {
  const QString date = DateFigureTitle({}, age, error, CurveName(curve)) + QStringLiteral(": ");
  if (const QString why = WhyNoFigure(error, curve); !why.isEmpty()) {
    return date + QStringLiteral("brak wyniku, ") + why;
  }
  CalibrateStandard(curve.annual(),
                    StandardInputs{static_cast<double>(age), static_cast<double>(error)}, result);
  if (!result.found) {
    return date + QStringLiteral("brak wyniku, żaden rok krzywej nie leży w zasięgu tego wieku");
  }
  return date + QStringLiteral("mediana ") +
         QString::fromStdString(CalendarYearText(result.median, kYears)) +
         QStringLiteral("; 68.3%: ") + IntervalsLine(result.hpd68) + QStringLiteral("; 95.4%: ") +
         IntervalsLine(result.hpd95);
}

FigureFrames::FigureFrames(LineStyle style, std::function<void()> ready)
    : style_(std::move(style)), ready_(std::move(ready)), thread_([this] { Run(); }) {}

FigureFrames::~FigureFrames() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void FigureFrames::Ask(int32_t age, int32_t error, const LoadedCurve& curve, QSize size,
                       double pixel_ratio) {
  {
    const std::lock_guard lock(mutex_);
    asked_.emplace(Request{age, error, curve, size, pixel_ratio});
  }
  wake_.notify_one();
}

std::optional<FigureFrames::Frame> FigureFrames::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(done_, std::nullopt);
}

void FigureFrames::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || asked_.has_value(); });
    if (stop_) return;
    const Request request = std::move(*asked_);
    asked_.reset();
    lock.unlock();
    Frame frame;
    try {
      frame = Draw(request);
    } catch (const std::exception& e) {
      // A frame that cannot be drawn (no memory for its image) says so in
      // its line; the window goes on with the next.
      frame = Frame{request.age, request.error, QImage(),
                    QStringLiteral("wykres nie powstał: ") + QString::fromUtf8(e.what())};
    }
    lock.lock();
    done_ = std::move(frame);
    lock.unlock();
    ready_();
    lock.lock();
  }
}

FigureFrames::Frame FigureFrames::Draw(const Request& request) {
  Frame frame{request.age, request.error, QImage(),
              StandardResultLine(request.age, request.error, request.curve, result_)};
  const QSize pixels = (QSizeF(request.size) * request.pixel_ratio).toSize();
  if (pixels.isEmpty()) return frame;

  // Two images in turn: the window keeps the last frame's until it takes
  // this one. An image it still shares is left to it, not painted over.
  QImage& image = images_[next_image_];
  next_image_ ^= 1;
  if (image.size() != pixels || !image.isDetached()) {
    image = QImage(pixels, QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
  }
  image.setDevicePixelRatio(request.pixel_ratio);

  QPainter painter(&image);
  const QSizeF whole(request.size);
  // The line first: the figure takes what it leaves, at least two lines'
  // room being kept for it so that the figure stays put as the line changes.
  // A range's years stay on one row: no break beside its dash.
  QString shown_line = frame.line;
  shown_line.replace(QStringLiteral("\u2013"), QStringLiteral("\u2060\u2013\u2060"));
  QTextLayout line(shown_line, style_.font, &image);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  line.setTextOption(wrap);
  line.beginLayout();
  double text_height = 0;
  for (QTextLine row = line.createLine(); row.isValid(); row = line.createLine()) {
    row.setLineWidth(std::max(1.0, whole.width() - 2 * kLineMargin));
    row.setPosition(QPointF(0, text_height));
    text_height += row.height();
  }
  line.endLayout();
  const double spacing = QFontMetricsF(style_.font, &image).lineSpacing();
  const double line_height = std::ceil(std::max(text_height, 2 * spacing) + 1.5 * kLineMargin);
  const QSizeF size(whole.width(), std::max(0.0, whole.height() - line_height));
  if (size.height() < 1) {
    // No room for a figure.
  } else if (const QString why = WhyNoFigure(request.error, request.curve); !why.isEmpty()) {
    // No figure: the reason, centred on white.
    const FigureMetrics metrics = MetricsFor(size);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setPen(QColor(20, 20, 20));
    DrawCentredText(painter, metrics.text, why, size.width() / 2, size.height() / 2,
                    size.width() - 2 * metrics.pad);
  } else {
    const StandardInputs inputs{static_cast<double>(request.age),
                                static_cast<double>(request.error)};
    const AnnualCurve& annual = request.curve.annual();
    DateFigureData data = DateFigureDataFor(annual, inputs, result_, kYears);
    data.title = DateFigureTitle({}, request.age, request.error, CurveName(request.curve));
    data.credit = CurveCredit(CurveName(request.curve), FigureText(request.curve.reference()));
    figure_.Paint(painter, size, data);
  }
  painter.fillRect(QRectF(0, size.height(), whole.width(), whole.height() - size.height()),
                   style_.background);
  painter.setPen(style_.ink);
  line.draw(&painter, QPointF(kLineMargin, size.height() + kLineMargin / 2));
  painter.end();
  frame.image = image;
  return frame;
}

}  // namespace kal::ui
