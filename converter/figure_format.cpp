#include "figure_format.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

// Figures are written with six decimals, rounded to nearest from the exact
// binary value of the double, ties (exact only) to the even last digit, which
// is what the C library's fixed-point conversion does in the default rounding
// mode. For every finite double below 2^64 the digits are computed here with
// integer arithmetic on the significand; larger values take the library's
// exact fixed-point conversion.

namespace {

__extension__ typedef unsigned __int128 Uint128;

// Digits are assembled in machine words, first digit in the lowest byte.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kScale = 1000000;  // 10^6, six decimals

// "00" "01" ... "99": two decimal digits per lookup.
constexpr char kDigitPairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

inline void putPair(char *out, unsigned pair) { std::memcpy(out, kDigitPairs + 2 * pair, 2); }

// The four decimal digits of v < 10^4, leading zeros included, as text in
// the four bytes of the result, the most significant digit lowest.
inline std::uint32_t fourDigits(unsigned v) {
  std::uint16_t high, low;
  std::memcpy(&high, kDigitPairs + 2 * (v / 100), 2);
  std::memcpy(&low, kDigitPairs + 2 * (v % 100), 2);
  return high | static_cast<std::uint32_t>(low) << 16;
}

// Writes v < 10^4 without leading zeros, without a branch on its length;
// returns the end. Writes four bytes whatever the length: those past the end
// are the caller's to overwrite.
inline char *putBelow1e4(unsigned v, char *out) {
  const int length = 1 + (v >= 10) + (v >= 100) + (v >= 1000);
  const std::uint32_t text = fourDigits(v) >> (8 * (4 - length));
  std::memcpy(out, &text, 4);
  return out + length;
}

inline char *putFourDigits(unsigned v, char *out) {
  const std::uint32_t text = fourDigits(v);
  std::memcpy(out, &text, 4);
  return out + 4;
}

inline char *putBelow1e8(std::uint32_t v, char *out) {
  if (v < 10000) return putBelow1e4(v, out);
  out = putBelow1e4(v / 10000, out);
  return putFourDigits(v % 10000, out);
}

inline char *putEightDigits(std::uint32_t v, char *out) {
  out = putFourDigits(v / 10000, out);
  return putFourDigits(v % 10000, out);
}

// Integer parts from 10^4 up, kept out of line.
[[gnu::noinline]] char *putLongUnsigned(std::uint64_t v, char *out) {
  if (v < 100000000) return putBelow1e8(static_cast<std::uint32_t>(v), out);
  if (v < 10000000000000000ull) {
    out = putBelow1e8(static_cast<std::uint32_t>(v / 100000000), out);
    return putEightDigits(static_cast<std::uint32_t>(v % 100000000), out);
  }
  out = putBelow1e8(static_cast<std::uint32_t>(v / 10000000000000000ull), out);
  v %= 10000000000000000ull;
  out = putEightDigits(static_cast<std::uint32_t>(v / 100000000), out);
  return putEightDigits(static_cast<std::uint32_t>(v % 100000000), out);
}

// Writes v in decimal without leading zeros; returns the end. May write up
// to three bytes past the end, which the caller overwrites.
[[gnu::always_inline]] inline char *putUnsigned(std::uint64_t v, char *out) {
  if (v < 100) {
    // Most distances: one or two digits, one copy. A single digit is the
    // second half of its pair "0d".
    const unsigned oneDigit = v < 10;
    std::memcpy(out, kDigitPairs + 2 * v + oneDigit, 2);
    return out + 2 - oneDigit;
  }
  if (v < 10000) return putBelow1e4(static_cast<unsigned>(v), out);
  return putLongUnsigned(v, out);
}

// Writes '.' and exactly six digits of frac (< 10^6); returns the end.
//
// The pairs come from one fixed-point number: t / 2^32 = frac / 10^4 plus an
// error below 0.63 / 10^4 (the multiplier 2^32 / 10^4 rounded up, times
// frac < 10^6). Its integer part is the first pair; multiplying the fraction
// by 100 twice moves the next pairs into the integer part, and the error
// (below 0.63 of the last digit's unit) never carries into a pair.
inline char *putFraction(unsigned frac, char *out) {
  constexpr std::uint64_t kInverse = ((std::uint64_t{1} << 32) + 9999) / 10000;  // 429497
  constexpr std::uint64_t kLow = 0xffffffffu;
  out[0] = '.';
  std::uint64_t t = frac * kInverse;
  putPair(out + 1, static_cast<unsigned>(t >> 32));
  t = (t & kLow) * 100;
  putPair(out + 3, static_cast<unsigned>(t >> 32));
  t = (t & kLow) * 100;
  putPair(out + 5, static_cast<unsigned>(t >> 32));
  return out + 7;
}

}  // namespace

namespace {

// Every double but those of the common range: not-a-number and infinities,
// zero and values below 2^-11, values from 2^52 up.
[[gnu::noinline]] char *formatOutsideCommonRange(double v, char *out) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);

  if (biasedExponent == 0x7ff) {
    // The C library writes "inf"/"nan", with a minus sign whenever the sign
    // bit is set (also for a not-a-number).
    if (negative) *out++ = '-';
    std::memcpy(out, significand == 0 ? "inf" : "nan", 3);
    return out + 3;
  }

  int exponent;  // value = significand * 2^exponent
  if (biasedExponent == 0) {
    exponent = -1074;  // zero and subnormals
  } else {
    significand |= std::uint64_t{1} << 52;
    exponent = biasedExponent - 1075;
  }

  if (exponent > 11) {
    // 2^64 and beyond: every such double is an integer with up to 309
    // digits; the library's fixed conversion writes them exactly.
    return std::to_chars(out, out + kMaxFigureChars, v, std::chars_format::fixed, 6).ptr;
  }

  if (negative) *out++ = '-';

  if (exponent >= 0) {
    // An integer below 2^64.
    out = putUnsigned(significand << exponent, out);
    std::memcpy(out, ".000000", 7);
    return out + 7;
  }

  // Below 2^-11 (the common range's fractions would need a shift of 64 or
  // more): the scaled significand is below 2^73, so it rounds to 0 once
  // 2^(shift-1) exceeds it, from shift 75 on.
  const int shift = -exponent;
  std::uint64_t digits = 0;
  if (shift <= 74) {
    const Uint128 scaled = static_cast<Uint128>(significand) * kScale;
    digits = static_cast<std::uint64_t>(scaled >> shift);
    const Uint128 remainder = scaled & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    if (remainder > half || (remainder == half && (digits & 1) != 0)) ++digits;
  }
  // digits <= 10^6 * 2^-11 + 1: no carry into the integer part.
  *out++ = '0';
  return putFraction(static_cast<unsigned>(digits), out);
}

}  // namespace

char *formatFigure(double v, char *out) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
  // value = significand / 2^shift; the common range is 1 <= shift <= 63,
  // that is 2^-11 <= |v| < 2^52, where nearly all figures lie.
  const int shift = 1075 - biasedExponent;
  if (static_cast<unsigned>(shift - 1) > 62) return formatOutsideCommonRange(v, out);

  if ((bits >> 63) != 0) *out++ = '-';
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t integerPart = significand >> shift;
  // The fraction as a 64-bit fixed-point number f / 2^64, exactly. Its
  // product with 10^6 holds the six decimals in the high word and the exact
  // remainder in the low word.
  const std::uint64_t fraction = significand << (64 - shift);
  const Uint128 scaled = static_cast<Uint128>(fraction) * kScale;
  std::uint64_t digits = static_cast<std::uint64_t>(scaled >> 64);
  const std::uint64_t remainder = static_cast<std::uint64_t>(scaled);
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  // Round to nearest; on an exact tie, to the even last digit (the parity of
  // integerPart * 10^6 + digits is that of digits). Rounding up is a coin
  // toss: it is added without a branch.
  digits += (remainder > half) | ((remainder == half) & ((digits & 1) != 0));
  if (digits == kScale) {
    digits = 0;
    ++integerPart;
  }
  out = putUnsigned(integerPart, out);
  return putFraction(static_cast<unsigned>(digits), out);
}
