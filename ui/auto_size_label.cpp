#include "ui/auto_size_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace kal::ui {

AutoSizeLabel::AutoSizeLabel(const QString& caption, const QFont& font, QRect geometry,
                             QWidget* parent)
    : QLabel(caption, parent) {
  setFont(font);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMargin(0);
  setIndent(0);
  setTextFormat(Qt::PlainText);
  // The label paints its own background in the window's colour, so that a
  // new caption repaints the label alone and not the window behind it too.
  setAutoFillBackground(true);
  // The layout's sizes were measured with the original fonts; the metric
  // twins used here may differ by a pixel, which must not move anything.
  setGeometry(geometry);
}

GlyphCache& AutoSizeLabel::Glyphs() {
  if (!glyphs_) glyphs_.emplace(font());
  return *glyphs_;
}

void AutoSizeLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  const std::optional<int> advance = Glyphs().Advance(caption);
  const QFontMetrics metrics(font());
  resize(advance ? *advance : metrics.horizontalAdvance(caption), metrics.height());
}

void AutoSizeLabel::paintEvent(QPaintEvent* event) {
  // Drawn as the plain label draws it: the text's top-left corner at the
  // label's, in the palette's text colour.
  const std::optional<QGlyphRun> run = Glyphs().Place(text(), QFontMetricsF(font()).ascent());
  if (!run || !isEnabled() || frameWidth() != 0) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(QPen(palette().brush(foregroundRole()), 1));
  painter.drawGlyphRun(QPointF(0, 0), *run);
}

void AutoSizeLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) glyphs_.reset();
  QLabel::changeEvent(event);
}

}  // namespace kal::ui
