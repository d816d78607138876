/*
 * Places short printable-ASCII captions without laying them out again, by reusing what whole-text
 * QTextLayout runs of the same font have already shown: each character's glyph index and advance,
 * and each adjacent pair's kerning. Place and Advance both go through Lay, which reuses the last
 * laid text or calls LayAnew. LayAnew asks GlyphOf for each character and Kerning for each
 * neighbouring pair, and adds each kerning to the first glyph's advance. All advances are kept in
 * 64ths of a pixel. Any refusal, including a font the constructor marked unusable, makes both
 * callers answer nullopt.
 */
#include "ui/glyph_cache.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <cstdint>

namespace kal::ui {
namespace {

// A kerning that marks a pair the font joins or reorders (a ligature).
constexpr int kNotAPair = INT32_MIN;

// Rounds to the nearest 64th, so 7.51 px gives 480.64 and then 481.
int Sixty4ths(qreal pixels) { return static_cast<int>(std::lround(pixels * 64)); }

}  // namespace

QList<QGlyphRun> WholeLayoutRuns(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

GlyphCache::GlyphCache(const QFont& font) : font_(font) {
  usable_ = !font.underline() && !font.overline() && !font.strikeOut() &&
            font.letterSpacing() == 0 && font.wordSpacing() == 0 &&
            font.capitalization() == QFont::MixedCase;
  if (!usable_) return;
  // The raw font that shapes "0" is the font's own. GlyphOf compares each glyph's raw font with it
  // to reject glyphs from a fallback font.
  const QList<QGlyphRun> runs = WholeLayoutRuns(QStringLiteral("0"), font_);
  usable_ = runs.size() == 1;
  if (usable_) raw_font_ = runs.front().rawFont();
}

const GlyphCache::Glyph* GlyphCache::GlyphOf(char16_t c) {
  if (c < kFirst || c > kLast || c == u'&') return nullptr;  // & may mark a mnemonic
  Glyph& glyph = glyphs_[c - kFirst];
  // Each character is laid out at most once. A failure is remembered as advance kNotAPair, so it
  // is neither retried nor returned.
  if (!glyph.known) {
    glyph.known = true;
    const QString text(QChar{c});
    const QList<QGlyphRun> runs = WholeLayoutRuns(text, font_);
    // One glyph of the label's own font, not a fallback font's.
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1 &&
        runs.front().rawFont() == raw_font_) {
      glyph.index = runs.front().glyphIndexes().front();
      glyph.advance = Sixty4ths(QFontMetricsF(font_).horizontalAdvance(text));
    } else {
      glyph.advance = kNotAPair;
    }
  }
  return glyph.advance == kNotAPair ? nullptr : &glyph;
}

int GlyphCache::Kerning(char16_t first, char16_t second) {
  // 'A' (0x41) followed by 'V' (0x56) gives the key 0x00410056.
  const quint32 key = quint32{first} << 16 | second;
  if (const auto known = kerning_.constFind(key); known != kerning_.cend()) return *known;
  int kerning = kNotAPair;
  const QString pair = QString(QChar{first}) + QChar{second};
  const QList<QGlyphRun> runs = WholeLayoutRuns(pair, font_);
  const Glyph* a = GlyphOf(first);
  const Glyph* b = GlyphOf(second);
  if (runs.size() == 1 && runs.front().glyphIndexes().size() == 2 &&
      runs.front().glyphIndexes()[0] == a->index && runs.front().glyphIndexes()[1] == b->index) {
    const QList<QPointF> at = runs.front().positions();
    // The kerning is the gap between the two pen positions less the first glyph's own advance.
    // With the second glyph at 7.0 px (448) and an advance of 460, the kerning is -12.
    kerning = Sixty4ths(at[1].x() - at[0].x()) - a->advance;
    // The pair's advance must be the sum of its parts with the kerning.
    const int whole = Sixty4ths(QFontMetricsF(font_).horizontalAdvance(pair));
    // Rounded parts can miss the whole by a 64th. The pair is then refused rather than placed off
    // the layout.
    if (whole != a->advance + kerning + b->advance || at[0].y() != at[1].y()) kerning = kNotAPair;
  }
  // Refused pairs are stored too, so each pair is shaped only once.
  kerning_.insert(key, kerning);
  return kerning;
}

bool GlyphCache::Lay(const QString& text) {
  // laid_ starts empty, so the first call always lays.
  if (laid_ != text) {
    laid_ = text;
    laid_whole_ = LayAnew(text);
  }
  return laid_whole_;
}

bool GlyphCache::LayAnew(const QString& text) {
  if (!usable_ || text.isEmpty()) return false;
  indexes_.resize(text.size());
  advances_.resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphOf(text[i].unicode());
    if (glyph == nullptr) return false;
    indexes_[i] = glyph->index;
    advances_[i] = glyph->advance;
    if (i > 0) {
      const int kerning = Kerning(text[i - 1].unicode(), text[i].unicode());
      if (kerning == kNotAPair) return false;
      advances_[i - 1] += kerning;
    }
  }
  return true;
}

std::optional<QGlyphRun> GlyphCache::Place(const QString& text, qreal baseline) {
  if (!Lay(text)) return std::nullopt;
  QList<QPointF> positions(text.size());
  int x = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    positions[i] = QPointF(x / 64.0, baseline);
    x += advances_[i];
  }
  QGlyphRun run;
  run.setRawFont(raw_font_);
  run.setGlyphIndexes(indexes_);
  run.setPositions(positions);
  return run;
}

std::optional<int> GlyphCache::Advance(const QString& text) {
  if (!Lay(text)) return std::nullopt;
  int sum = 0;
  for (const int advance : advances_) sum += advance;
  // 1000 64ths is 15.625 px; (1000 + 32) >> 6 gives 16.
  return (sum + 32) >> 6;  // to the nearest pixel, halves up, as the metrics round
}

}  // namespace kal::ui
