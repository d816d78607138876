// kal-curve-list: writes the annual lists of a published .14c curve for every
// calendar year the curve covers, back to 55,000 cal BP and forward to the
// year given by --until (the pre-bomb curves stop at 1950, cal BP 0, where
// the post-bomb zones take over). The first list, "age,sigma" per line
// unrounded, serves the standard method and the older curves' window method;
// the second, optional, one whole radiocarbon age per line, is the window's
// fast list of the current curves. The lists under data/ are made with it
// (see tools/make-curve-lists).
//   kal-curve-list [--until YEAR] CURVE.14c AGE_SIGMA.txt [AGES.txt]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/annual_curve.h"
#include "core/cal_curve.h"
#include "core/curve_file.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "kal-curve-list: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int32_t until = kal::AnnualCurve::kYoungestYear;
  if (args.size() >= 2 && args[0] == "--until") {
    until = static_cast<int32_t>(std::stol(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2 && args.size() != 3) {
    std::cerr << "usage: kal-curve-list [--until YEAR] CURVE.14c AGE_SIGMA.txt [AGES.txt]\n";
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "kal-curve-list: cannot read " << args[0] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto nodes = kal::ParseCurveText(text.str());
  if (!nodes) {
    std::cerr << "kal-curve-list: " << args[0] << ": " << nodes.error() << "\n";
    return 1;
  }

  const kal::AnnualScaledList scaled =
      kal::AnnualScaledValues(*nodes, kal::AnnualCurve::kOldestYear, until);
  std::string lines;
  for (size_t i = 0; i < scaled.ages.size(); ++i) {
    lines += kal::AnnualCurveLine(scaled.ages[i], scaled.sigmas[i]) + '\n';
  }
  if (!WriteFile(args[1], lines)) return 1;
  std::cout << args[1] << ": " << scaled.ages.size() << " years from " << scaled.start_year << "\n";
  if (args.size() == 2) return 0;

  const kal::AnnualList list = kal::AnnualAges(*nodes, kal::CurveTable::kOldestYear,
                                               std::min(until, kal::CurveTable::kYoungestYear));
  std::string ages;
  for (int32_t value : list.values) ages += std::to_string(value) + '\n';
  if (!WriteFile(args[2], ages)) return 1;
  std::cout << args[2] << ": " << list.values.size() << " years from " << list.start_year << "\n";
  return 0;
}
