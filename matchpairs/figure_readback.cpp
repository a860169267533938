#include "figure_readback.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cost_model.h"
#include "figure_format.h"

namespace matchpairs {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// Below this magnitude v * 10^6 rounds to an integer q < 2^53, which a double
// holds exactly; q / 10^6 in double arithmetic is then the double nearest to
// the decimal text q * 10^-6, which is what reading the text gives.
constexpr double kFastLimit = 9007199254.0;  // < 2^53 / 10^6

// round(v * 10^6), half to even, from the exact binary value of |v| < kFastLimit,
// as the converter's formatter rounds it.
double scaledRounded(double magnitude) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent;  // magnitude = significand * 2^exponent
  if (biased == 0) {
    exponent = -1074;
  } else {
    significand |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const Uint128 scaled = static_cast<Uint128>(significand) * 1000000u;  // < 2^73
  if (exponent >= 0) return static_cast<double>(scaled << exponent);     // an integer: exact
  const int shift = -exponent;
  if (shift > 74) return 0;  // below half of 10^-6
  const Uint128 q = scaled >> shift;
  const Uint128 rest = scaled - (q << shift);
  const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
  const bool up = rest > half || (rest == half && (q & 1) != 0);
  return static_cast<double>(q + (up ? 1 : 0));
}

}  // namespace

const char *figureAsRead(double value, double &out) {
  const double magnitude = std::fabs(value);
  if (magnitude < kFastLimit) {
    const double read = scaledRounded(magnitude) / 1e6;
    out = std::signbit(value) ? -read : read;
    return "";
  }
  char text[kMaxFigureChars];
  const char *end = formatFigure(value, text);
  return kestrel::parseFigure(std::string_view(text, static_cast<std::size_t>(end - text)), out);
}

}  // namespace matchpairs
