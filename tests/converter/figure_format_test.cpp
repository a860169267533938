// formatFigure must write every double byte for byte as printf("%lf") does.
#include "figure_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// printf's figure, into buf.
std::string_view reference(double v, char (&buf)[400]) {
  const int n = std::snprintf(buf, sizeof buf, "%lf", v);
  return std::string_view(buf, static_cast<std::size_t>(n));
}

std::string reference(double v) {
  char buf[400];
  return std::string(reference(v, buf));
}

double fromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Compares a run of values with the C library; reports the first mismatches
// with the exact value in hexadecimal. Each value is formatted into a buffer
// of exactly kMaxFigureChars bytes, so that the address sanitizer sees any
// write past the documented room; both figures stay on the stack (a million
// values a run, no allocation for each).
class Comparison {
 public:
  void check(double v) {
    ++count_;
    char printed[400];
    const std::string_view want = reference(v, printed);
    char buf[kMaxFigureChars];
    const std::string_view got(buf, static_cast<std::size_t>(formatFigure(v, buf) - buf));
    if (got != want) {
      if (++mismatches_ <= 10) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", v);
        ADD_FAILURE() << "value " << hex << ": got \"" << got << "\", printf gives \"" << want << "\"";
      }
    }
  }
  void expectAllEqual() const { EXPECT_EQ(mismatches_, 0u) << "of " << count_ << " values"; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t mismatches_ = 0;
};

TEST(FigureFormat, MatchesPrintfOnHardValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> hard = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    2.0,
                                    10.0,
                                    0.1,
                                    0.125,
                                    1e9,
                                    2.2360679774997896,
                                    7.324555320336759,
                                    // Ties at the seventh decimal: odd multiples of 1/128 are exact, and
                                    // go to the even sixth decimal.
                                    1.0 / 128,
                                    3.0 / 128,
                                    5.0 / 128,
                                    127.0 / 128,
                                    -1.0 / 128,
                                    -3.0 / 128,
                                    1e9 + 1.0 / 128,
                                    1e9 + 3.0 / 128,
                                    4503599627370495.0 / 128,
                                    65.0 / 128,
                                    // Half a millionth and its neighbours, and values that carry into the
                                    // integer part.
                                    0.0000005,
                                    -0.0000005,
                                    0.0000015,
                                    0.0000025,
                                    0.0000035,
                                    0.0000045,
                                    1.0000005,
                                    0.9999995,
                                    0.99999949999999,
                                    0.99999950000001,
                                    9.9999995,
                                    999999.9999995,
                                    0.9999999999,
                                    -0.9999999999,
                                    99999999.9999999,
                                    9.9999996,
                                    99.9999996,
                                    999.9999996,
                                    9999.9999996,
                                    99999999.9999996,
                                    9999999999999999.0,
                                    10000000000000000.0,
                                    4.35,
                                    2.675,
                                    1.005,
                                    123.4564445,
                                    0.0000004999999,
                                    -1e-9,
                                    1e-7,
                                    5e-324,
                                    // Around 2^53, 1e15, 2^64, 1e17 and beyond: all digits written out.
                                    1e15,
                                    1e15 + 0.125,
                                    999999999999999.9,
                                    999999999999999.94,
                                    9007199254740991.0,
                                    9007199254740992.0,
                                    9007199254740994.0,
                                    4503599627370495.5,
                                    4503599627370496.0,
                                    9223372036854775808.0,
                                    18446744073709549568.0,
                                    18446744073709551616.0,
                                    18446744073709555712.0,
                                    -18446744073709551616.0,
                                    1e17,
                                    99999999999999984.0,
                                    1e20,
                                    1e22,
                                    1e23,
                                    1e300,
                                    -1e300,
                                    DBL_MAX,
                                    -DBL_MAX,
                                    // Subnormals, smallest normals and other tiny values.
                                    DBL_MIN,
                                    -DBL_MIN,
                                    DBL_TRUE_MIN,
                                    -DBL_TRUE_MIN,
                                    DBL_MIN / 3,
                                    1e-300,
                                    1e-20,
                                    // Non-finite values, with and without the sign bit.
                                    inf,
                                    -inf,
                                    nan,
                                    -nan,
                                    std::copysign(nan, -1.0),
                                    fromBits(0x7ff0000000000001ull),
                                    fromBits(0xfff8000000000123ull),
                                    fromBits(0x7ff4000000000000ull)};
  Comparison cmp;
  for (double v : hard) {
    cmp.check(v);
    cmp.check(std::nextafter(v, inf));
    cmp.check(std::nextafter(v, -inf));
  }
  cmp.expectAllEqual();
}

TEST(FigureFormat, WritesNothingPastTheFigure) {
  // No terminating NUL, and the bytes after the returned end stay as they
  // were, whatever the length of the integer part.
  for (double v : {2.5,
                   12.5,
                   123.5,
                   1234.5,
                   12345.5,
                   123456789.5,
                   1e17,
                   0.0,
                   -7.25,
                   1e-5,
                   1e9,
                   -DBL_MAX,
                   std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    char buf[kMaxFigureChars + 16];
    std::memset(buf, 'x', sizeof buf);
    char *end = formatFigure(v, buf);
    ASSERT_EQ(std::string(buf, end), reference(v));
    EXPECT_LE(static_cast<std::size_t>(end - buf), kMaxFigureChars);
    EXPECT_EQ(std::string(end, buf + sizeof buf), std::string(static_cast<std::size_t>(buf + sizeof buf - end), 'x'))
        << reference(v);
  }
}

TEST(FigureFormat, MatchesPrintfOnEverySequenceOfSixDecimals) {
  // Each j from 0 to 999999 as the decimals of 3.j (a quarter of the last
  // unit above, so that rounding is clear), and just below the halfway point
  // of the next one.
  Comparison cmp;
  for (int j = 0; j < 1000000; ++j) {
    cmp.check(3.0 + (j + 0.25) / 1e6);
    cmp.check(-(7.0 + (j + 0.4999) / 1e6));
  }
  cmp.expectAllEqual();
}

constexpr int kRandomCount = 1000000;

struct Distribution {
  const char *name;
  std::function<void(std::mt19937_64 &, Comparison &)> draw;
};

void PrintTo(const Distribution &d, std::ostream *os) { *os << d.name; }

class RandomDoubles : public ::testing::TestWithParam<Distribution> {};

TEST_P(RandomDoubles, MatchPrintf) {
  std::mt19937_64 rng(20261217);
  Comparison cmp;
  for (int i = 0; i < kRandomCount; ++i) GetParam().draw(rng, cmp);
  cmp.expectAllEqual();
}

const Distribution kDistributions[] = {
    // Every bit pattern alike: mostly huge or tiny values, plus inf and nan.
    {"RandomBits", [](std::mt19937_64 &rng, Comparison &cmp) { cmp.check(fromBits(rng())); }},
    // Random significand and sign, binary exponent between -40 and 70: the
    // range in which the digits are computed without the library.
    {"RandomBitsCommonRange",
     [](std::mt19937_64 &rng, Comparison &cmp) {
       const std::uint64_t r = rng();
       const std::uint64_t exponent = 1023 - 40 + (r >> 53) % 111;
       cmp.check(fromBits((r & 0x800fffffffffffffull) | (exponent << 52)));
     }},
    // Decimals with six or seven decimals, and their neighbours: the seventh
    // decimal 5 lands right at the rounding boundary.
    {"SevenDecimalsAndNeighbours",
     [](std::mt19937_64 &rng, Comparison &cmp) {
       static const double magnitudes[] = {1.0, 10.0, 1e3, 1e6, 1e9, 1e12};
       const double intPart = std::floor(std::ldexp(static_cast<double>(rng() >> 11), -53) * magnitudes[rng() % 6]);
       const bool seven = rng() & 1;
       const double decimals = static_cast<double>(rng() % (seven ? 10000000 : 1000000));
       double v = seven ? (intPart * 1e7 + decimals) / 1e7 : (intPart * 1e6 + decimals) / 1e6;
       if (rng() & 1) v = -v;
       cmp.check(v);
       cmp.check(std::nextafter(v, 1e300));
       cmp.check(std::nextafter(v, -1e300));
     }},
    // An integer plus k millionths plus half a millionth, give or take a few
    // units in the last place.
    {"HalfMillionthsGiveOrTake",
     [](std::mt19937_64 &rng, Comparison &cmp) {
       const double intPart = static_cast<double>(rng() % 100000);
       const double k = static_cast<double>(rng() % 1000000);
       double v = intPart + (k + 0.5) / 1e6;
       const int steps = static_cast<int>(rng() % 7) - 3;
       for (int s = 0; s < std::abs(steps); ++s) v = std::nextafter(v, steps > 0 ? 1e300 : -1e300);
       cmp.check(v);
     }},
    // Distances as the converter computes them: square roots of sums of
    // squares of small differences.
    {"SquareRoots",
     [](std::mt19937_64 &rng, Comparison &cmp) {
       const double a = static_cast<double>(rng() % 2000) / 8.0 - 125.0;
       const double b = static_cast<double>(rng() % 2000) / 10.0;
       cmp.check(std::sqrt(a * a + b * b));
     }},
};

INSTANTIATE_TEST_SUITE_P(FigureFormat,
                         RandomDoubles,
                         ::testing::ValuesIn(kDistributions),
                         [](const ::testing::TestParamInfo<Distribution> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
