// The number rules every part of the program shares: rounding to the nearest
// integer with exact halves going to the even neighbour, and the two ways text
// becomes an integer (strict for the program's own data, lenient for what the
// user typed). Everything that converts a real to an integer or reads an
// integer from text goes through here, so the rules are written and tested once.
#ifndef KAL_CORE_NUMBERS_H_
#define KAL_CORE_NUMBERS_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kal {

// Extended precision: the 64-bit significand of x86's long double. All
// floating-point work of the calculation is carried in it and rounded to
// double only where a value is stored.
using Extended = long double;
// Every result is defined by this precision; a compiler whose long double is
// a plain double (or a 113-bit quad) would give other answers.
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the calculation needs x86's 80-bit long double (a 64-bit significand)");

// Exact integer arithmetic wide enough for scaled curve interpolation.
__extension__ typedef __int128 Int128;

// Nearest integer, an exact half to the even neighbour (2.5 -> 2, -5.5 -> -6).
// Halves go to even because that is what the floating-point unit does by
// default, and the results must match its rounding to the last bit.
// The argument must lie well inside the 64-bit range.
int64_t RoundHalfEven(Extended x);

// Nearest integer of num / den (den > 0), an exact half to the even neighbour,
// computed without any floating point.
Int128 DivideHalfEven(Int128 num, Int128 den);

// Text as the user's integer: leading blanks skipped, an optional sign and
// decimal digits, or an unsigned hexadecimal number after "$", "x" or "0x".
// Anything else, trailing characters included, and any value outside the
// signed 32-bit range is no integer (nullopt).
std::optional<int32_t> TextToInt(std::string_view text);

// TextToInt with 0 for a text that is no integer: how the input boxes read.
int32_t TextToIntOr0(std::string_view text);

// Strict reading of the program's own data: an optional "-" and decimal
// digits, nothing else (no blanks), within the signed 32-bit range.
std::optional<int32_t> StrictDecimal(std::string_view text);

// Plain decimal, with "-" for negatives, no grouping.
std::string IntToText(int64_t value);

// A decimal number as people write measured values: blanks around it
// skipped, an optional sign, digits with an optional decimal point and an
// optional exponent ("1.2", "-150", ".5", "1e-3"). A decimal comma is refused
// with a message that says so ("0,85" would otherwise read as 0 or as two
// fields); so is anything else, and a value beyond the double range.
Result<double> ReadDecimal(std::string_view text);

// Whether `text` as it stands, without blanks around it, is a number as
// ReadDecimal reads one ("-150", "1.5e3"; not "-", "=1+1" or "1,5").
bool IsDecimalNumber(std::string_view text);

// The shortest plain decimal that reads back as the same double, never in
// exponent form: "1.2", "-1464.6", "1000000".
std::string DecimalText(double value);

}  // namespace kal

#endif  // KAL_CORE_NUMBERS_H_
