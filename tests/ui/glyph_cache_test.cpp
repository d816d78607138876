#include "ui/glyph_cache.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTextLayout>

#include "ui/window_font.h"

namespace kal::ui {
namespace {

using testing::Arial24;

TEST(GlyphCache, PlacesAndMeasuresAsAWholeLayoutDoes) {
  // Result texts of every shape, and pairs the font kerns ("AV", "To", a
  // blank after "A"), each met after its glyphs were learnt from others.
  const char* const texts[] = {"234BC - 130AD",
                               "12300BC - 11950BC",
                               "0AD - 0AD",
                               "1AD - 1944AD",
                               "95%",
                               "AVATAR To",
                               "A A - AD",
                               "Label3",
                               "9",
                               "12300BC - 11950BC"};
  const QFont font = Arial24();
  const qreal baseline = QFontMetricsF(font).ascent();
  GlyphCache cache(font);
  for (const char* text : texts) {
    const QString caption = QString::fromLatin1(text);
    const QList<QGlyphRun> whole = WholeLayoutRuns(caption, font);
    ASSERT_EQ(whole.size(), 1) << text;
    const std::optional<QGlyphRun> placed = cache.Place(caption, baseline);
    ASSERT_TRUE(placed.has_value()) << text;
    EXPECT_EQ(placed->glyphIndexes(), whole.front().glyphIndexes()) << text;
    EXPECT_EQ(placed->positions(), whole.front().positions()) << text;
    EXPECT_EQ(placed->rawFont(), whole.front().rawFont()) << text;
    EXPECT_EQ(cache.Advance(caption), QFontMetrics(font).horizontalAdvance(caption)) << text;
  }
}

TEST(GlyphCache, AnswersNothingWhereItCannotPromiseTheLayout) {
  GlyphCache cache(Arial24());
  // Beyond printable ASCII, a tab, a possible mnemonic, nothing at all.
  for (const char* text : {"BP rośnie", "±", "a\tb", "R&D", ""}) {
    const QString caption = QString::fromUtf8(text);
    EXPECT_FALSE(cache.Place(caption, 22).has_value()) << text;
    EXPECT_FALSE(cache.Advance(caption).has_value()) << text;
  }
  // A font that draws lines of its own.
  GlyphCache underlined(Arial24(true));
  EXPECT_FALSE(underlined.Place(QStringLiteral("95%"), 22).has_value());
  EXPECT_FALSE(underlined.Advance(QStringLiteral("95%")).has_value());
  // What it could not place once does not spoil what it can.
  EXPECT_TRUE(cache.Place(QStringLiteral("2500BC - 2200BC"), 22).has_value());
}

}  // namespace
}  // namespace kal::ui
