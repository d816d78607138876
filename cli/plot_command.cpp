/*
 * Runs the plot command. It checks the arguments and that --png ends in .png, reads the date as
 * the window's method does, and calibrates it while DistributionPictures collects the window's
 * plot and ruler. The two pictures are stacked, encoded as PNG in memory and written to the file.
 * The age is checked against the curve only after the file is written, so an age beyond the curve
 * still leaves a picture but exits with 1.
 */
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <iostream>
#include <optional>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/headless_gui.h"
#include "core/calibration.h"
#include "data/curves.h"
#include "figure/figure_file.h"
#include "plot/distribution_pictures.h"

namespace kal::cli {

const std::string_view kPlotUsage =
    "kalibracja-cli plot AGE ERROR --png FILE [--curve CURVE]\n"
    "  Draws the window's picture of one calibration into a PNG file of 777 x 297\n"
    "  pixels: the distribution plot (one pixel column per calendar year, the bar as\n"
    "  high as the year's weight) over the year ruler, as the window shows them after\n"
    "  its calculation, by the window's method. AGE and ERROR are read as for calibrate\n"
    "  (\"2501 50\", \"2501±50\"). Needs no display.\n"
    "  --png FILE     the picture to write, a name ending in .png; an existing file is\n"
    "                 replaced only by a complete new one; exit status 1 when it cannot\n"
    "                 be written\n"
    "  --curve CURVE  a curve name below (intcal20 by default) or a .14c file\n";

int RunPlot(const std::vector<std::string>& raw) {
  const Arguments args(raw, {"--curve", "--png"}, {});
  if (!args.problem().empty()) return UsageError(args.problem());
  if (args.positionals().empty()) return UsageError("plot needs AGE and ERROR");
  const std::optional<std::string> png = args.Value("--png");
  // An empty --png= is refused like a missing one.
  if (!png || png->empty()) return UsageError("plot needs --png FILE");
  // The picture is always a PNG; a name promising another format would mislead.
  if (FigureFormatOf(*png) != FigureFormat::kPng) {
    return UsageError("the picture \"" + *png + "\" is a PNG: its name must end in .png");
  }
  const auto date = ReadWindowDate(args);
  if (!date) return UsageError(date.error());

  // The application has to exist before the pictures are drawn, and it lasts until the command
  // returns.
  const HeadlessGui gui;

  CalibrationState state =
      CalibrationStateFor(date->curve.table(), date->inputs.age, date->inputs.sigma);
  DistributionPictures pictures;
  // Passing &pictures lets the calculation draw the window's plot and ruler while it runs.
  const CalibrationResult result = Calibrate(state, &pictures);

  const QImage picture = ShownTogether(pictures.Plot(), pictures.Ruler());
  // Encoding into memory first means an encoding failure leaves the target file untouched, and
  // WriteFigureFile receives the complete bytes in one piece.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) {
    std::cerr << "kalibracja-cli: cannot encode the picture as PNG\n";
    return kExitFailed;
  }
  // A value here means the write failed; its error is reported with the file's name, and the
  // command exits with 1.
  if (const auto failed = WriteFigureFile(*png, bytes)) {
    return Failure(WriteFailure(*png, *failed));
  }
  // The picture is the window's even for an age beyond the curve; the
  // command still says that it has no range.
  if (auto weight = WindowWeightOf(*date, state, result); !weight) {
    return Failure(weight.error());
  }
  return kExitOk;
}

}  // namespace kal::cli
