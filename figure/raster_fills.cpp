#include "figure/raster_fills.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kal {

namespace {

struct Pixels {
  uint32_t* bits = nullptr;
  qsizetype stride = 0;  // in pixels
  int width = 0;
  int height = 0;
  bool opaque = false;  // RGB32: the alpha byte stays 0xFF
};

Pixels PixelsOf(QImage& image) {
  return Pixels{reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, image.width(),
                image.height(), image.format() == QImage::Format_RGB32};
}

// Each channel of a premultiplied pixel times a / 256 (a from 0 to 256).
inline uint32_t Scaled(uint32_t pixel, uint32_t a) {
  const uint32_t rb = (((pixel & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu;
  const uint32_t ag = (((pixel >> 8) & 0x00ff00ffu) * a) & 0xff00ff00u;
  return rb | ag;
}

// `source` (premultiplied) over the pixel. 256 - alpha, rounded up below
// the middle, keeps every channel within 255.
inline void Over(uint32_t& pixel, uint32_t source, bool opaque) {
  uint32_t rest = 255 - (source >> 24);
  rest += rest >> 7;
  pixel = source + Scaled(pixel, rest);
  if (opaque) pixel |= 0xff000000u;
}

inline uint32_t Coverage(double share) {
  return static_cast<uint32_t>(std::lround(std::clamp(share, 0.0, 1.0) * 256));
}

// Rows top..bottom (fractions of pixels, top < bottom, both inside the
// image) of column x.
void BlendColumn(const Pixels& px, int x, double top, double bottom, uint32_t source) {
  const int first = static_cast<int>(std::floor(top));
  const int end = std::min(px.height, static_cast<int>(std::ceil(bottom)));
  uint32_t* pixel = px.bits + first * px.stride + x;
  if (end - first <= 1) {
    Over(*pixel, Scaled(source, Coverage(bottom - top)), px.opaque);
    return;
  }
  Over(*pixel, Scaled(source, Coverage(first + 1 - top)), px.opaque);
  for (int y = first + 1; y < end - 1; ++y) {
    pixel += px.stride;
    Over(*pixel, source, px.opaque);
  }
  pixel += px.stride;
  Over(*pixel, Scaled(source, Coverage(bottom - (end - 1))), px.opaque);
}

// Columns left..right (fractions, left < right, inside the image) of row y.
void BlendRow(const Pixels& px, int y, double left, double right, uint32_t source) {
  const int first = static_cast<int>(std::floor(left));
  const int end = std::min(px.width, static_cast<int>(std::ceil(right)));
  uint32_t* row = px.bits + y * px.stride;
  if (end - first <= 1) {
    Over(row[first], Scaled(source, Coverage(right - left)), px.opaque);
    return;
  }
  Over(row[first], Scaled(source, Coverage(first + 1 - left)), px.opaque);
  for (int x = first + 1; x < end - 1; ++x) Over(row[x], source, px.opaque);
  Over(row[end - 1], Scaled(source, Coverage(right - (end - 1))), px.opaque);
}

uint32_t PremultipliedOf(const QColor& colour) { return qPremultiply(colour.rgba()); }

// The clip inside the image, or an empty rectangle.
QRectF Inside(const Pixels& px, const QRectF& clip) {
  return clip.intersected(QRectF(0, 0, px.width, px.height));
}

bool Finite(double v) { return std::isfinite(v); }

// Where along the samples `points` (increasing in one coordinate, read by
// `along`) each pixel centre from `begin` falls: calls visit(centre index,
// segment k, fraction t) for every pixel whose centre lies from the first
// sample's to the last's and inside [low, high].
template <class Along, class Visit>
void Walk(const QPolygonF& points, Along along, double low, double high, Visit visit) {
  const qsizetype n = points.size();
  if (n < 2) return;
  const double first = along(points[0]), last = along(points[n - 1]);
  const double from = std::max(first, low), to = std::min(last, high);
  if (!Finite(from) || !Finite(to) || !(from <= to)) return;
  qsizetype k = 0;
  for (auto i = static_cast<int>(std::ceil(from - 0.5)); i + 0.5 <= to; ++i) {
    const double centre = i + 0.5;
    while (k + 2 < n && along(points[k + 1]) < centre) ++k;
    const double a = along(points[k]), b = along(points[k + 1]);
    const double t = b > a ? std::clamp((centre - a) / (b - a), 0.0, 1.0) : 0.0;
    visit(i, k, t);
  }
}

double Between(double a, double b, double t) { return a + (b - a) * t; }

// The span between a and b (in either order) cut to low..high: blend(from,
// to) when something finite is left.
template <class Blend>
void Cut(double a, double b, double low, double high, Blend blend) {
  if (a > b) std::swap(a, b);
  a = std::max(a, low);
  b = std::min(b, high);
  if (Finite(a) && Finite(b) && a < b) blend(a, b);
}

// Every pixel column under `upper` (increasing in x) inside the clip,
// filled from the line to bottom_at(segment k, fraction t).
template <class Bottom>
void FillColumns(QImage& image, const QPolygonF& upper, const QColor& colour, const QRectF& clip,
                 Bottom bottom_at) {
  const Pixels px = PixelsOf(image);
  const QRectF area = Inside(px, clip);
  const uint32_t source = PremultipliedOf(colour);
  Walk(
      upper, [](QPointF p) { return p.x(); }, area.left(), area.right(),
      [&](int x, qsizetype k, double t) {
        Cut(Between(upper[k].y(), upper[k + 1].y(), t), bottom_at(k, t), area.top(), area.bottom(),
            [&](double top, double bottom) { BlendColumn(px, x, top, bottom, source); });
      });
}

// The polygon way, for devices whose pixels are not ours: the shape with its
// coordinates kept inside the clip (an SVG does not clip).
void FillPolygon(QPainter& painter, const QPolygonF& polygon, const QColor& colour) {
  const QPen pen = painter.pen();
  const QBrush brush = painter.brush();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPolygon(polygon);
  painter.setPen(pen);
  painter.setBrush(brush);
}

QPointF Kept(QPointF p, const QRectF& clip) {
  return QPointF(std::clamp(p.x(), clip.left(), clip.right()),
                 std::clamp(p.y(), clip.top(), clip.bottom()));
}

}  // namespace

QImage* DirectImage(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
    return nullptr;
  }
  // Writing into an image shared with a copy would detach it from the
  // painter's buffer.
  if (!image->isDetached() || image->devicePixelRatio() != 1) return nullptr;
  if (!painter.worldTransform().isIdentity() || painter.opacity() != 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return nullptr;
  }
  return image;
}

void FillBackground(QPainter& painter, QSizeF size, const QColor& colour) {
  if (QImage* image = DirectImage(painter); image != nullptr && colour.alpha() == 255) {
    // Only the figure's rectangle: a smaller figure leaves the rest of its
    // device alone.
    const Pixels px = PixelsOf(*image);
    const int width = std::min(px.width, static_cast<int>(std::ceil(size.width())));
    const int height = std::min(px.height, static_cast<int>(std::ceil(size.height())));
    const uint32_t value = colour.rgba();
    for (int y = 0; y < height; ++y) std::fill_n(px.bits + y * px.stride, width, value);
    return;
  }
  painter.fillRect(QRectF(QPointF(0, 0), size), colour);
}

void FillBetween(QPainter& painter, const QPolygonF& upper, const QPolygonF& lower,
                 const QColor& colour, const QRectF& clip, QPolygonF& scratch) {
  if (upper.size() != lower.size() || upper.size() < 2) return;
  if (QImage* image = DirectImage(painter)) {
    FillColumns(*image, upper, colour, clip,
                [&](qsizetype k, double t) { return Between(lower[k].y(), lower[k + 1].y(), t); });
    return;
  }
  scratch.clear();
  for (const QPointF& p : upper) scratch.append(Kept(p, clip));
  for (qsizetype i = lower.size(); i-- > 0;) scratch.append(Kept(lower[i], clip));
  FillPolygon(painter, scratch, colour);
}

void FillDown(QPainter& painter, const QPolygonF& upper, double baseline, const QColor& colour,
              const QRectF& clip, QPolygonF& scratch) {
  if (upper.size() < 2) return;
  if (QImage* image = DirectImage(painter)) {
    FillColumns(*image, upper, colour, clip, [&](qsizetype, double) { return baseline; });
    return;
  }
  scratch.clear();
  scratch.append(Kept(QPointF(upper.front().x(), baseline), clip));
  for (const QPointF& p : upper) scratch.append(Kept(p, clip));
  scratch.append(Kept(QPointF(upper.back().x(), baseline), clip));
  FillPolygon(painter, scratch, colour);
}

void FillRight(QPainter& painter, double left, const QPolygonF& outline, const QColor& colour,
               const QRectF& clip, QPolygonF& scratch) {
  if (outline.size() < 2) return;
  if (QImage* image = DirectImage(painter)) {
    const Pixels px = PixelsOf(*image);
    const QRectF area = Inside(px, clip);
    const uint32_t source = PremultipliedOf(colour);
    Walk(
        outline, [](QPointF p) { return p.y(); }, area.top(), area.bottom(),
        [&](int y, qsizetype k, double t) {
          Cut(left, Between(outline[k].x(), outline[k + 1].x(), t), area.left(), area.right(),
              [&](double from, double to) { BlendRow(px, y, from, to, source); });
        });
    return;
  }
  scratch.clear();
  scratch.append(Kept(QPointF(left, outline.front().y()), clip));
  for (const QPointF& p : outline) scratch.append(Kept(p, clip));
  scratch.append(Kept(QPointF(left, outline.back().y()), clip));
  FillPolygon(painter, scratch, colour);
}

}  // namespace kal
