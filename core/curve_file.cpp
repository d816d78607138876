#include "core/curve_file.h"

#include <algorithm>

#include "core/numbers.h"

namespace kal {
namespace {

constexpr int64_t kMaxMagnitude = 1'000'000'000;  // in whole years
constexpr int kMaxDecimals = 6;                   // kCurveScale = 10^6

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number scaled by kCurveScale; nullopt for anything else.
std::optional<int64_t> ParseScaled(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int64_t whole = 0;
  int whole_digits = 0;
  while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    whole = whole * 10 + (s[0] - '0');
    if (whole > kMaxMagnitude) return std::nullopt;
    ++whole_digits;
    s.remove_prefix(1);
  }
  int64_t fraction = 0;
  int fraction_digits = 0;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
      if (fraction_digits == kMaxDecimals) return std::nullopt;
      fraction = fraction * 10 + (s[0] - '0');
      ++fraction_digits;
      s.remove_prefix(1);
    }
  }
  if (!s.empty() || whole_digits + fraction_digits == 0) return std::nullopt;
  for (int i = fraction_digits; i < kMaxDecimals; ++i) fraction *= 10;
  const int64_t scaled = whole * kCurveScale + fraction;
  return negative ? -scaled : scaled;
}

// Digits with an optional sign: a field that could be the whole part of a
// number written with a decimal comma.
bool IsWhole(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first three fields of a data line, and what its other fields tell
// about it. Fields are looked at one by one and never collected: a line of a
// million separators costs no more memory than its text.
struct DataFields {
  std::string_view first[3];
  size_t count = 0;           // fields looked at: all of them, until Settled
  bool all_whole = true;      // every field is digits with an optional sign
  bool blank_inside = false;  // one of the first three has a blank between its characters
  bool comma_inside = false;  // one of the first three holds a comma
};

void AddField(DataFields& fields, std::string_view field) {
  field = Trim(field);
  if (fields.count < 3) {
    fields.first[fields.count] = field;
    if (std::any_of(field.begin(), field.end(), IsBlank)) fields.blank_inside = true;
    if (field.find(',') != std::string_view::npos) fields.comma_inside = true;
  }
  if (fields.all_whole && !IsWhole(field)) fields.all_whole = false;
  ++fields.count;
}

// Once a line has a fourth field and one that is not whole, its further
// fields change nothing that is asked of it.
bool Settled(const DataFields& fields) { return fields.count > 3 && !fields.all_whole; }

DataFields SplitOn(std::string_view line, char separator) {
  DataFields fields;
  size_t start = 0;
  while (!Settled(fields)) {
    const size_t end = line.find(separator, start);
    AddField(fields, line.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

DataFields SplitOnBlanks(std::string_view line) {
  DataFields fields;
  size_t i = 0;
  while (i < line.size() && !Settled(fields)) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) AddField(fields, line.substr(start, i - start));
  }
  return fields;
}

Error LineError(size_t line_number, std::string_view what) {
  return Error{"line " + std::to_string(line_number) + ": " + std::string(what)};
}

// The three numbers of a data line (trimmed, not empty, not a comment), or
// why it has none.
Result<CurveNode> ReadDataLine(std::string_view line, size_t line_number) {
  const bool semicolons = line.find(';') != std::string_view::npos;
  const bool commas = line.find(',') != std::string_view::npos;
  const DataFields fields = semicolons ? SplitOn(line, ';')
                            : commas   ? SplitOn(line, ',')
                                       : SplitOnBlanks(line);
  // A comma inside a field separated by semicolons or blanks is a decimal
  // comma ("55000;50100,5;1024,3", "55000 50100,5 1024,3"); so are commas
  // that cut a line into more than three whole numbers: the published files'
  // further columns carry decimal points, while "55000,50100,5,1024,3" would
  // otherwise read as age 50100 with sigma 5.
  const bool decimal_comma = (semicolons && fields.comma_inside) ||
                             (!semicolons && commas && fields.blank_inside) ||
                             (!semicolons && commas && fields.count > 3 && fields.all_whole);
  if (decimal_comma) return LineError(line_number, "a decimal comma: use a point");
  if (fields.count < 3) {
    return LineError(line_number,
                     "expected cal BP, 14C age and sigma separated by commas or blanks");
  }
  constexpr int64_t kLimit = kMaxCurveMagnitude * kCurveScale;
  const auto cal_bp = ParseScaled(fields.first[0]);
  if (!cal_bp) return LineError(line_number, "cal BP is not a number");
  if (*cal_bp < -kLimit || *cal_bp > kLimit) {
    return LineError(line_number, "cal BP lies beyond +-1000000 years");
  }
  const auto age = ParseScaled(fields.first[1]);
  if (!age) return LineError(line_number, "14C age is not a number");
  if (*age < -kLimit || *age > kLimit) {
    return LineError(line_number, "the 14C age lies beyond +-1000000 years");
  }
  const auto sigma = ParseScaled(fields.first[2]);
  if (!sigma || *sigma < 0) return LineError(line_number, "sigma is not a number of 0 or more");
  if (*sigma > kLimit) return LineError(line_number, "sigma lies beyond 1000000 years");
  return CurveNode{*cal_bp, *age, *sigma};
}

std::string CalBpText(int64_t cal_bp_scaled) { return ScaledDecimalText(cal_bp_scaled); }

}  // namespace

Result<std::vector<CurveNode>> ParseCurveText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CurveNode> nodes;
  std::vector<uint32_t> line_of_node;
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    // CR LF is one line end; CR or LF alone is one too.
    pos = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    auto node = ReadDataLine(line, line_number);
    if (!node) return Error{node.error()};
    if (nodes.size() == kMaxCurveNodes) {
      return LineError(line_number, "more than " + std::to_string(kMaxCurveNodes) +
                                        " data lines: no calibration curve has so many");
    }
    nodes.push_back(*node);
    line_of_node.push_back(static_cast<uint32_t>(line_number));
  }
  if (nodes.size() < 2) return Error{"the curve has fewer than two data lines"};

  // Published files come sorted, one way or the other; only others need a sort.
  const auto younger = [](const CurveNode& a, const CurveNode& b) {
    return a.cal_bp_scaled < b.cal_bp_scaled;
  };
  if (std::is_sorted(nodes.rbegin(), nodes.rend(), younger)) {
    std::reverse(nodes.begin(), nodes.end());
    std::reverse(line_of_node.begin(), line_of_node.end());
  }
  if (!std::is_sorted(nodes.begin(), nodes.end(), younger)) {
    // Sorted by cal BP and then by line, so that of two nodes at the same cal
    // BP the later line is the one named.
    std::vector<uint32_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (nodes[a].cal_bp_scaled != nodes[b].cal_bp_scaled) {
        return nodes[a].cal_bp_scaled < nodes[b].cal_bp_scaled;
      }
      return line_of_node[a] < line_of_node[b];
    });
    std::vector<CurveNode> sorted(nodes.size());
    std::vector<uint32_t> sorted_lines(nodes.size());
    for (size_t i = 0; i < order.size(); ++i) {
      sorted[i] = nodes[order[i]];
      sorted_lines[i] = line_of_node[order[i]];
    }
    nodes = std::move(sorted);
    line_of_node = std::move(sorted_lines);
  }
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i].cal_bp_scaled == nodes[i - 1].cal_bp_scaled) {
      const size_t later = std::max(line_of_node[i], line_of_node[i - 1]);
      return LineError(later, "a second node at cal BP " + CalBpText(nodes[i].cal_bp_scaled));
    }
  }
  return nodes;
}

namespace {

int64_t Field(const CurveNode& n, CurveField field) {
  return field == CurveField::kAge ? n.age_scaled : n.sigma_scaled;
}

// The value of `field` at the scaled cal BP t, for the node `upper` at or
// older than t and the one before it, rounded half to even to a whole `unit`
// of the scaled values: kCurveScale gives whole years, 1 keeps the scale of
// the file. This is the one interpolation rule of every curve list, whatever
// the nodes' spacing: a half-year node is one more node.
int64_t ValueAt(const std::vector<CurveNode>& nodes, size_t upper, int64_t t, CurveField field,
                int64_t unit) {
  const CurveNode& b = nodes[upper];
  if (b.cal_bp_scaled == t || upper == 0) {
    return static_cast<int64_t>(DivideHalfEven(Field(b, field), unit));
  }
  const CurveNode& a = nodes[upper - 1];  // a.cal_bp < t < b.cal_bp
  const Int128 span = Int128{b.cal_bp_scaled} - a.cal_bp_scaled;
  const Int128 num = Int128{Field(a, field)} * span +
                     (Int128{Field(b, field)} - Field(a, field)) * (t - a.cal_bp_scaled);
  return static_cast<int64_t>(DivideHalfEven(num, span * unit));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Calls visit(upper, t) for every calendar year whose whole cal BP t the
// nodes cover within [first_year, last_year], oldest first, with the index
// of the node at or older than t (t scaled); returns the first such year.
template <class Visit>
int32_t ForEachCoveredYear(const std::vector<CurveNode>& nodes, int32_t first_year,
                           int32_t last_year, Visit visit) {
  // Year y is cal BP 1950 - y; the nodes cover cal BP front..back, and the
  // whole years within it run from ceil(front) to floor(back).
  const int64_t oldest_bp = FloorDiv(nodes.back().cal_bp_scaled, kCurveScale);
  const int64_t youngest_bp = -FloorDiv(-nodes.front().cal_bp_scaled, kCurveScale);
  const int64_t oldest = std::max<int64_t>(first_year, 1950 - oldest_bp);
  const int64_t youngest = std::min<int64_t>(last_year, 1950 - youngest_bp);
  size_t upper = nodes.size() - 1;
  for (int64_t year = oldest; year <= youngest; ++year) {
    const int64_t t = (1950 - year) * kCurveScale;
    while (upper > 0 && nodes[upper - 1].cal_bp_scaled >= t) --upper;
    visit(upper, t);
  }
  return static_cast<int32_t>(oldest);
}

}  // namespace

int64_t InterpolateRounded(const std::vector<CurveNode>& nodes, int32_t cal_bp, CurveField field) {
  const int64_t t = int64_t{cal_bp} * kCurveScale;
  auto it = std::lower_bound(nodes.begin(), nodes.end(), t,
                             [](const CurveNode& n, int64_t v) { return n.cal_bp_scaled < v; });
  if (it == nodes.end()) it = nodes.end() - 1;
  return ValueAt(nodes, static_cast<size_t>(it - nodes.begin()), t, field, kCurveScale);
}

AnnualList AnnualAges(const std::vector<CurveNode>& nodes, int32_t first_year, int32_t last_year) {
  AnnualList list;
  if (nodes.empty()) return list;
  list.start_year = ForEachCoveredYear(nodes, first_year, last_year, [&](size_t upper, int64_t t) {
    list.values.push_back(
        static_cast<int32_t>(ValueAt(nodes, upper, t, CurveField::kAge, kCurveScale)));
  });
  return list;
}

AnnualScaledList AnnualScaledValues(const std::vector<CurveNode>& nodes, int32_t first_year,
                                    int32_t last_year) {
  AnnualScaledList list;
  if (nodes.empty()) return list;
  list.start_year = ForEachCoveredYear(nodes, first_year, last_year, [&](size_t upper, int64_t t) {
    list.ages.push_back(ValueAt(nodes, upper, t, CurveField::kAge, 1));
    list.sigmas.push_back(ValueAt(nodes, upper, t, CurveField::kSigma, 1));
  });
  return list;
}

std::optional<int64_t> ParseScaledDecimal(std::string_view text) { return ParseScaled(text); }

std::string ScaledDecimalText(int64_t scaled) {
  const bool negative = scaled < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / kCurveScale);
  uint64_t fraction = magnitude % kCurveScale;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, static_cast<size_t>(kMaxDecimals) - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

}  // namespace kal
