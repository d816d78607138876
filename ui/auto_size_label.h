// A label whose size follows its caption: a new caption makes it as wide as
// the text's advance and as high as the font's line. The text is drawn from
// the top-left corner over the window's background colour; the first caption
// keeps the size the layout gives.
//
// The result label changes its caption on most ticks of the sweep, so a new
// caption is measured and drawn from a glyph cache (ui/glyph_cache.h) rather
// than laid out; captions the cache cannot place are drawn as a plain label
// draws them. Either way the pixels are a plain label's.
#ifndef KAL_UI_AUTO_SIZE_LABEL_H_
#define KAL_UI_AUTO_SIZE_LABEL_H_

#include <QFont>
#include <QLabel>
#include <QString>
#include <optional>

#include "ui/glyph_cache.h"

namespace kal::ui {

class AutoSizeLabel : public QLabel {
 public:
  AutoSizeLabel(const QString& caption, const QFont& font, QRect geometry, QWidget* parent);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  GlyphCache& Glyphs();

  std::optional<GlyphCache> glyphs_;  // for the current font
};

}  // namespace kal::ui

#endif  // KAL_UI_AUTO_SIZE_LABEL_H_
