// The large translucent fills of a figure (the curve band, the distribution,
// the measurement's Gaussian) and its background, drawn straight into the
// pixels when the painter paints a 32-bit image. Qt's raster engine spends
// most of a figure's drawing time on such fills: it splits every large fill
// across its GUI thread pool and waits for the threads, which on a loaded
// two-core machine costs more than the fill. Here each pixel column (or row)
// of the shape is one run, antialiased at its two ends, blended in place.
//
// On any other device (an SVG, a PDF, a widget), on an image shared with a
// copy, or under a transform, the same shapes go through QPainter as
// antialiased polygons, so every output shows the same geometry.
#ifndef KAL_FIGURE_RASTER_FILLS_H_
#define KAL_FIGURE_RASTER_FILLS_H_

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

class QImage;
class QPainter;

namespace kal {

// The image `painter` draws on when its pixels may be written directly: an
// image of format RGB32 or ARGB32_Premultiplied, not shared, at a device
// pixel ratio of 1, painted with no transform, full opacity and the normal
// composition. nullptr otherwise.
QImage* DirectImage(QPainter& painter);

// The rectangle (0, 0, size) of the device in one colour; the rest of a
// larger device is left as it is.
void FillBackground(QPainter& painter, QSizeF size, const QColor& colour);

// Fills between `upper` and `lower`, two lines sampled at the same x values
// (increasing), inside `clip`. `scratch` is working space for the polygon.
void FillBetween(QPainter& painter, const QPolygonF& upper, const QPolygonF& lower,
                 const QColor& colour, const QRectF& clip, QPolygonF& scratch);

// Fills between `upper` (x increasing) and the horizontal line y = baseline.
void FillDown(QPainter& painter, const QPolygonF& upper, double baseline, const QColor& colour,
              const QRectF& clip, QPolygonF& scratch);

// Fills between the vertical line x = left and `outline` (y increasing):
// a shape lying against the left edge.
void FillRight(QPainter& painter, double left, const QPolygonF& outline, const QColor& colour,
               const QRectF& clip, QPolygonF& scratch);

}  // namespace kal

#endif  // KAL_FIGURE_RASTER_FILLS_H_
