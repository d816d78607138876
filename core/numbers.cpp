/*
 * Implements the shared number rules: half-even rounding in floating point and in exact 128-bit
 * integers, lenient and strict integer readers built on one signed-decimal parser, and the reader
 * and writer for measured decimal values. ReadDecimal checks its own grammar first and only then
 * calls from_chars, so every accepted form is one the grammar allows; DecimalText writes shortest
 * fixed digits with to_chars.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kal {

int64_t RoundHalfEven(Extended x) {
  // llrintl follows the current rounding mode, which is round-to-nearest-even
  // unless someone changed it; the program never does.
  return std::llrint(x);
}

Int128 DivideHalfEven(Int128 num, Int128 den) {
  Int128 q = num / den;
  Int128 r = num % den;
  if (r < 0) {  // make r non-negative so q is the floor
    r += den;
    q -= 1;
  }
  const Int128 twice = 2 * r;
  // Rounds up past the half, or at an exact half only when the floor is odd. Worked: -7 / 2
  // truncates to q = -3, r = -1; the fix-up gives q = -4, r = 1; twice equals den and -4 is even,
  // so -3.5 gives -4.
  if (twice > den || (twice == den && (q % 2 != 0))) q += 1;
  return q;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> Hex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
    // Checked after every digit, so leading zeros still read and anything past 2^31 - 1 is
    // refused; no sign is accepted after a hex prefix.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> SignedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Up to nine digits cannot overflow 32 bits, which is every curve value;
  // the start-up load reads some 52,000 of them per curve.
  if (text.size() <= 9) {
    // Nine digits are at most 999,999,999, so the unsigned sum cannot wrap and the negation is
    // exact.
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
  }
  int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Stopping just above 2^31 keeps the int64 from overflowing on long digit strings while still
    // admitting -2147483648, whose magnitude is one above the int32 maximum.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // After negation, only a positive 2147483648 is still out of range.
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> TextToInt(std::string_view text) {
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  // Hex prefixes are tested before the decimal path; only spaces are skipped, so a leading tab, or
  // any trailing blank, makes the text no integer.
  if (!text.empty() && text[0] == '$') return Hex(text.substr(1));
  if (!text.empty() && (text[0] == 'x' || text[0] == 'X')) return Hex(text.substr(1));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return Hex(text.substr(2));
  }
  return SignedDecimal(text);
}

int32_t TextToIntOr0(std::string_view text) { return TextToInt(text).value_or(0); }

std::optional<int32_t> StrictDecimal(std::string_view text) {
  // Refusing a leading "+" is the only thing that separates this from SignedDecimal.
  if (!text.empty() && text[0] == '+') return std::nullopt;
  return SignedDecimal(text);
}

std::string IntToText(int64_t value) { return std::to_string(value); }

namespace {

enum class DecimalForm { kNumber, kDecimalComma, kOther };

// The grammar of ReadDecimal, on a text without blanks around it. Checked
// here because from_chars alone would take "inf", "nan" and hexadecimal
// floats, and refuse a leading "+".
DecimalForm FormOf(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  size_t mantissa = digits();
  // A digit, a comma and a digit count as a decimal comma before any point is looked for, so
  // "0,85" gets its own message while "1," and ",5" are plain non-numbers.
  if (mantissa > 0 && i + 1 < text.size() && text[i] == ',' && text[i + 1] >= '0' &&
      text[i + 1] <= '9') {
    return DecimalForm::kDecimalComma;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point count, so ".5" and "5." pass while "." or "-" alone does
  // not.
  if (mantissa == 0) return DecimalForm::kOther;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs at least one digit: "1e" and "1e+" are refused.
    if (digits() == 0) return DecimalForm::kOther;
  }
  return i == text.size() ? DecimalForm::kNumber : DecimalForm::kOther;
}

}  // namespace

bool IsDecimalNumber(std::string_view text) { return FormOf(text) == DecimalForm::kNumber; }

Result<double> ReadDecimal(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  auto quoted = [&] { return "\"" + std::string(text) + "\""; };
  switch (FormOf(text)) {
    case DecimalForm::kDecimalComma:
      return Error{quoted() + " has a decimal comma: write the decimal point as \".\""};
    case DecimalForm::kOther:
      return Error{quoted() + " is not a number"};
    case DecimalForm::kNumber:
      break;
  }
  std::string_view number = text;
  // from_chars refuses a leading "+", so it is dropped only after the grammar has accepted it.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return Error{quoted() + " is out of range"};
  }
  return value;
}

std::string DecimalText(double value) {
  // to_chars with a format and no precision gives the shortest digits that read back the same; the
  // longest fixed form, the smallest subnormal written out, takes about 327 characters.
  char text[400];  // the longest fixed form of a double, with sign and point
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

}  // namespace kal
