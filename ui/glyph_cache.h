// A glyph cache for short captions in one font: the glyph and advance of each
// printable ASCII character met so far, and the kerning of each pair, so that
// a new caption is placed without being laid out. Laying a text out
// (itemizing and shaping it) costs more than the rest of drawing a short
// caption, and the result label gets a new caption on most ticks of the
// sweep.
//
// What it promises: Place() gives the same glyphs at the same positions as a
// QTextLayout of the whole text in the font, and Advance() the width
// QFontMetrics::horizontalAdvance gives. Where it cannot promise that (a
// character beyond printable ASCII or "&", a pair the font joins or
// reorders, a glyph from a fallback font, a font with lines or spacing of
// its own) both answer nullopt, and the caller lays the text out as usual.
// The cache owns what it has learnt; it needs a QGuiApplication.
#ifndef KAL_UI_GLYPH_CACHE_H_
#define KAL_UI_GLYPH_CACHE_H_

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace kal::ui {

// The glyph runs of `text` laid out whole on one line in `font`: what
// Place() must give, and what the cache learns from.
QList<QGlyphRun> WholeLayoutRuns(const QString& text, const QFont& font);

class GlyphCache {
 public:
  explicit GlyphCache(const QFont& font);

  // The glyphs of `text` placed as a layout of the whole text places them,
  // the first at x 0, baseline at `baseline`.
  std::optional<QGlyphRun> Place(const QString& text, qreal baseline);
  // The text's advance in whole pixels.
  std::optional<int> Advance(const QString& text);

 private:
  struct Glyph {
    quint32 index = 0;
    int advance = 0;  // 64ths of a pixel, as the font system lays text out
    bool known = false;
  };
  static constexpr int kFirst = 0x20;  // printable ASCII only
  static constexpr int kLast = 0x7E;

  // Advances of the text's glyphs with the kerning of each pair added to the
  // first; false when a character is not a single simple glyph. A caption is
  // measured when it is set and placed again when it is painted: the second
  // time the last lay serves.
  bool Lay(const QString& text);
  bool LayAnew(const QString& text);
  const Glyph* GlyphOf(char16_t c);
  int Kerning(char16_t first, char16_t second);

  QFont font_;
  QRawFont raw_font_;
  bool usable_;
  std::array<Glyph, kLast - kFirst + 1> glyphs_{};
  QHash<quint32, int> kerning_;  // first << 16 | second
  QVector<quint32> indexes_;     // of the last Lay
  QVector<int> advances_;
  std::optional<QString> laid_;  // the text of the last Lay
  bool laid_whole_ = false;      // what it returned
};

}  // namespace kal::ui

#endif  // KAL_UI_GLYPH_CACHE_H_
