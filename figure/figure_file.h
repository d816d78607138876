// A figure as a file: PNG (an image), SVG (vector, its text kept as text) or
// PDF (vector, one page of the figure's size), the format chosen by the
// file's extension. The figure is painted whole into memory first and the
// file written through ReplacingFile, so a failure leaves any earlier file of
// that name as it was.
//
// SVG and PDF are painted at 96 pixels per inch: a figure of 1000 x 600
// pixels is an SVG of 1000 x 600 px and a PDF page of 750 x 450 points.
#ifndef KAL_FIGURE_FIGURE_FILE_H_
#define KAL_FIGURE_FIGURE_FILE_H_

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "export/export_files.h"
#include "export/in_out_error.h"

class QPainter;

namespace kal {

enum class FigureFormat { kPng, kSvg, kPdf };

// The format a file name asks for: ".png", ".svg" or ".pdf" in any letter
// case; nullopt for any other name.
std::optional<FigureFormat> FigureFormatOf(std::string_view path);

// Paints the figure at a size, in the device's units.
using FigurePainter = std::function<void(QPainter& painter, QSizeF size)>;

// The file's bytes of a figure of `size` pixels. The title and description go
// into the SVG's and the PDF's own title and description. Fails when the
// image cannot be allocated or a device refuses painting.
Result<QByteArray> RenderFigure(FigureFormat format, QSize size, const FigurePainter& paint,
                                const QString& title, const QString& description);

// Writes `bytes` as the file `path`, replacing an earlier file only when the
// new one is complete.
std::optional<InOutError> WriteFigureFile(const std::string& path, const QByteArray& bytes,
                                          ExportFiles& files = SystemExportFiles());

}  // namespace kal

#endif  // KAL_FIGURE_FIGURE_FILE_H_
