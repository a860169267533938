// Number texts of the standard formats, and the numbers written for the
// converter: in its token forms and read back as exactly the same double
// (graph_reader_test.cpp reads whole written files back through the
// converter's own reader).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "number_format.h"

using graphimport::graphFileNumber;
using graphimport::numberFromText;

TEST(NumberFromText, ReadsTheDecimalFormsOfGxlGraphmlAndGml) {
  const std::pair<const char *, double> cases[] = {
      {".5", 0.5}, {"-.5", -0.5}, {"-.20", -0.2}, {"+.76", 0.76}, {"1e3", 1000}, {"1.E-05", 1e-05},
      {"1.", 1}, {"007", 7}, {" 42\n", 42}, {"248.80", 248.8}, {"1.5E+07", 1.5e7}, {"-0", -0.0}};
  for (const auto &[text, value] : cases) {
    std::optional<double> read = numberFromText(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read, value) << text;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so only this sign check catches "-0" being read as
    // plain zero.
    EXPECT_EQ(std::signbit(*read), std::signbit(value)) << text;
  }
  // Overflow is not a refusal: a well-formed decimal too large for a double reads as infinity,
  // while the word "inf" is refused below.
  EXPECT_TRUE(std::isinf(*numberFromText("1e999")));
}

TEST(NumberFromText, RefusesWhatIsNotADecimalNumber) {
  for (const char *text : {"", " ", ".", "-", "e3", "1e", "1e+", "nan", "NaN", "inf", "-INF", "0x10", "1,5", "1.5.2",
                           "12abc", "\xEF\xBF\xBD", "1 2", "--1"})
    EXPECT_FALSE(numberFromText(text)) << text;
}

namespace {

// The number of decimal digits in `text` from `at` on.
std::size_t digitsAt(std::string_view text, std::size_t at) {
  // The bound is tested before the character, so a start at the end of the text gives 0 instead of
  // reading past it.
  std::size_t n = 0;
  while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  return n;
}

// The converter's two number tokens: [+-]?D+ and [+-]?D+.D+([Ee][+-]?D+)?
// (D a decimal digit).
bool isInteger(std::string_view text) {
  // The flag doubles as the index of the first digit: 1 after a sign, otherwise 0.
  const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::size_t whole = digitsAt(text, sign);
  return whole > 0 && sign + whole == text.size();
}

// Walks the token part by part with `at`. For "1.0e-05" the point is at 1, the fraction ends at 3,
// the exponent's digits start at 5, and 5 + 2 is the full length 7.
bool isReal(std::string_view text) {
  const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::size_t whole = digitsAt(text, sign);
  std::size_t at = sign + whole;
  if (whole == 0 || at >= text.size() || text[at] != '.') return false;
  const std::size_t fraction = digitsAt(text, ++at);
  if (fraction == 0) return false;
  at += fraction;
  if (at == text.size()) return true;
  if (text[at] != 'E' && text[at] != 'e') return false;
  // Steps over the E first, so a text ending there has no exponent digits and is refused below.
  if (++at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t exponent = digitsAt(text, at);
  return exponent > 0 && at + exponent == text.size();
}

// A failed ASSERT leaves only this function, so the callers' loops go on to their next value.
void expectReadBackExactly(double value) {
  std::string text = graphFileNumber(value);
  double back;
  if (isInteger(text)) {
    // Parsed wider than 32 bits so that an integer token outside the int32 range fails the checks
    // below instead of wrapping.
    long long wide = std::strtoll(text.c_str(), nullptr, 10);
    ASSERT_GE(wide, INT32_MIN) << text;
    ASSERT_LE(wide, INT32_MAX) << text;
    back = static_cast<double>(wide);
  } else {
    ASSERT_TRUE(isReal(text)) << text;
    back = std::strtod(text.c_str(), nullptr);  // what the converter reads a REAL as
  }
  // Compares bytes because == would accept 0.0 for -0.0.
  EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text << " for " << value;
}

}  // namespace

TEST(GraphFileNumber, WritesEveryKindOfDoubleSoThatItReadsBackExactly) {
  const double cases[] = {0, -0.0, 1, -1, 0.1, -0.2, 1.0 / 3, 1e-05, 1e21, 1e22, 2147483647.0, -2147483648.0,
                          2147483648.0, -2147483649.0, 123456789012.0, 4.9e-324, DBL_MIN, DBL_MAX, -DBL_MAX,
                          248.8, 0.812867, 1.5e-300, 9007199254740993.0};
  for (double value : cases) expectReadBackExactly(value);
  // The fixed seed repeats the same values on each run.
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Random bits can also form infinities and NaNs, which neither token can express.
    if (std::isfinite(value)) expectReadBackExactly(value);
    // The shift leaves a 44-bit signed integer, which a double holds exactly; dividing by 2^0 to
    // 2^59 then gives whole numbers and binary fractions of ordinary size, rare among random bit
    // patterns.
    expectReadBackExactly(std::ldexp(static_cast<double>(static_cast<std::int64_t>(bits) >> 20), -(i % 60)));
  }
}

TEST(GraphFileNumber, KeepsSmallWholeNumbersAsIntegersAndMarksTheRest) {
  EXPECT_EQ(graphFileNumber(174), "174");
  EXPECT_EQ(graphFileNumber(-3), "-3");
  // As an integer token this would read back as positive zero.
  EXPECT_EQ(graphFileNumber(-0.0), "-0.0");
  EXPECT_EQ(graphFileNumber(-0.2), "-0.2");
  // A REAL needs a point and a fraction digit before its exponent, hence the ".0".
  EXPECT_EQ(graphFileNumber(1e-05), "1.0e-05");
  // One above INT32_MAX, so it must be written as a REAL.
  EXPECT_EQ(graphFileNumber(2147483648.0), "2147483648.0");
  EXPECT_EQ(graphFileNumber(1e22), "1.0e+22");
}
