/*
 * Turns a painting callback into the bytes of a PNG, SVG or PDF file, then writes those bytes to
 * disk. FigureFormatOf picks the format from the path's ending. RenderFigure paints once into an
 * in-memory buffer, using the device that format needs. WriteFigureFile then opens, writes and
 * closes a ReplacingFile in that order and returns the first failure. Because the whole figure is
 * rendered before any file is opened, a painting failure never touches the file on disk.
 */
#include "figure/figure_file.h"

#include <QBuffer>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>

#include "export/replacing_file.h"

namespace kal {

namespace {

// SVG and PDF are laid out in pixels of 1/96 inch, as CSS and SVG count them.
constexpr int kPixelsPerInch = 96;

// Compares only the last end.size() characters, folding each to lower case, so ".PNG" and ".png"
// both match; a text shorter than the ending fails before any comparison.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      // The cast to unsigned char keeps bytes above 127 from reaching tolower as
                      // negative values, which it does not accept.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

Error PaintingRefused(std::string_view what) {
  return Error{"cannot draw the " + std::string(what) + " figure"};
}

}  // namespace

std::optional<FigureFormat> FigureFormatOf(std::string_view path) {
  if (EndsWithIgnoringCase(path, ".png")) return FigureFormat::kPng;
  if (EndsWithIgnoringCase(path, ".svg")) return FigureFormat::kSvg;
  if (EndsWithIgnoringCase(path, ".pdf")) return FigureFormat::kPdf;
  return std::nullopt;
}

Result<QByteArray> RenderFigure(FigureFormat format, QSize size, const FigurePainter& paint,
                                const QString& title, const QString& description) {
  // A size with a zero or negative side is refused before any device is made.
  if (size.isEmpty()) return Error{"the figure has no area"};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QSizeF area(size);
  switch (format) {
    case FigureFormat::kPng: {
      QImage image(size, QImage::Format_RGB32);
      // A QImage that cannot allocate its pixels comes back null, which is how a size too large
      // for memory shows up here.
      if (image.isNull()) return Error{"not enough memory for a figure of that size"};
      // 96 / 0.0254 is about 3779.5, rounded to 3780 dots per metre, so the PNG records the same
      // 96 per inch as the SVG and PDF.
      const int dots_per_metre = static_cast<int>(std::lround(kPixelsPerInch / 0.0254));
      image.setDotsPerMeterX(dots_per_metre);
      image.setDotsPerMeterY(dots_per_metre);
      {
        // The painter lives in this inner scope so that it is destroyed, and so ends painting,
        // before save reads the image's pixels.
        QPainter painter;
        if (!painter.begin(&image)) return PaintingRefused("PNG");
        paint(painter, area);
      }
      if (!image.save(&buffer, "PNG")) return Error{"cannot encode the figure as PNG"};
      break;
    }
    case FigureFormat::kSvg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setResolution(kPixelsPerInch);
      // The generator writes its title and description as they are, unlike
      // its text: escape them, or a "<" or "&" would break the file.
      svg.setTitle(title.toHtmlEscaped());
      svg.setDescription(description.toHtmlEscaped());
      QPainter painter;
      if (!painter.begin(&svg)) return PaintingRefused("SVG");
      paint(painter, area);
      // end() is what finishes the SVG document in the buffer; a failure there is reported like a
      // refused begin().
      if (!painter.end()) return PaintingRefused("SVG");
      break;
    }
    case FigureFormat::kPdf: {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(kPixelsPerInch);
      const QSizeF points = area * 72.0 / kPixelsPerInch;
      // ExactMatch keeps the page at exactly the figure's size rather than the nearest standard
      // size, and zero margins put the painter's origin at the page's corner.
      pdf.setPageLayout(
          QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      pdf.setTitle(title);
      pdf.setCreator(QStringLiteral("Kalibracja 14C"));
      QPainter painter;
      if (!painter.begin(&pdf)) return PaintingRefused("PDF");
      paint(painter, area);
      if (!painter.end()) return PaintingRefused("PDF");
      break;
    }
  }
  // By now the buffer holds the whole file, so the returned bytes are complete.
  buffer.close();
  return bytes;
}

std::optional<InOutError> WriteFigureFile(const std::string& path, const QByteArray& bytes,
                                          ExportFiles& files) {
  // Each step returns its first failure at once; Close's own result is returned as it is, nullopt
  // when every step succeeded.
  ReplacingFile file(files);
  if (auto failed = file.Open(path)) return failed;
  if (auto failed = file.Write(reinterpret_cast<const unsigned char*>(bytes.constData()),
                               static_cast<size_t>(bytes.size()))) {
    return failed;
  }
  return file.Close();
}

}  // namespace kal
