#include "number_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>

bool integerFromText(const char *text, int length, int *value) {
  const char *p = text;
  const char *end = text + length;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Digits up to the first other character, as strtol reads them; the
  // magnitude stops growing once it is out of range, so it cannot wrap.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;  // |INT_MIN|
  std::uint64_t magnitude = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
    if (magnitude > kLimit) return false;
  }
  if (negative) {
    *value = static_cast<int>(-static_cast<std::int64_t>(magnitude));
    return true;
  }
  if (magnitude == kLimit) return false;
  *value = static_cast<int>(magnitude);
  return true;
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common short texts: when all the digits make an integer of at most
// 2^53 and the decimal exponent is within the exact powers of ten, both
// operands are exact and the one multiplication or division rounds once,
// which is the correctly rounded value. Returns false for any other text.
bool shortRealFromText(const char *p, const char *end, double *value) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  std::uint64_t mantissa = 0;
  int nbDigits = 0;
  int exponent = 0;
  bool inFraction = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      // Nineteen digits cannot overflow 64 bits; more are left to the
      // general path.
      if (++nbDigits > 19) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (inFraction) --exponent;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (mantissa > kExactLimit) return false;
  if (p < end) {
    // [Ee][+-]?[0-9]+ by the token's form; anything else, or an exponent
    // of more than four digits, is left to the general path.
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == end || end - p > 4) return false;
    int written = 0;
    for (; p < end; ++p) {
      if (*p < '0' || *p > '9') return false;
      written = written * 10 + (*p - '0');
    }
    exponent += negativeExponent ? -written : written;
  }
  if (exponent < -22 || exponent > 22) return false;
  double magnitude = static_cast<double>(mantissa);
  if (exponent < 0)
    magnitude /= kExactPowersOfTen[-exponent];
  else
    magnitude *= kExactPowersOfTen[exponent];
  *value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double realFromText(const char *text, int length) {
  double shortValue;
  if (shortRealFromText(text, text + length, &shortValue)) return shortValue;
  // std::from_chars rounds correctly like strtod, at a fraction of its cost,
  // but takes no plus sign and reports values beyond the double range
  // instead of giving strtod's infinity or tiny value: those go to strtod.
  const char *first = text;
  const char *last = text + length;
  if (first < last && *first == '+') ++first;
  double value;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc() && end == last) return value;
  return std::strtod(text, nullptr);
}
