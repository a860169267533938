// The number tokens' values must be those of the C library's conversions.
#include "number_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Copies the representation of the double into an integer, so that a comparison sees every bit:
// -0.0 and 0.0 are equal under == but differ here in the sign bit.
std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Compares realFromText with strtod bit for bit; reports the first few
// mismatches.
class RealComparison {
 public:
  void check(const std::string &text) {
    ++count_;
    const double want = std::strtod(text.c_str(), nullptr);
    const double got = realFromText(text.c_str(), static_cast<int>(text.size()));
    // The left side of && decides first, so mismatches_ grows only on a difference. It keeps
    // growing past 10; only the printing stops there, and expectAllEqual shows the full total.
    if (bitsOf(got) != bitsOf(want) && ++mismatches_ <= 10)
      ADD_FAILURE() << text << ": got " << got << ", strtod gives " << want;
  }
  void expectAllEqual() const { EXPECT_EQ(mismatches_, 0u) << "of " << count_ << " texts"; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t mismatches_ = 0;
};

std::string digits(std::mt19937_64 &rng, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

TEST(RealFromText, MatchesStrtodOnHardTexts) {
  RealComparison cmp;
  // 9007199254740993 is 2^53 + 1 and lies midway between two doubles; the tie goes to the even
  // one, 9007199254740992. With a far-off 1 after the point it is above the midpoint and must
  // become 9007199254740994, so no digit may be dropped.
  for (const char *text : {"0.0",
                           "-0.0",
                           "+0.0",
                           "1.5",
                           "+1.5",
                           "-0.25",
                           "1.0e3",
                           "1.0E-3",
                           "1.5E+07",
                           "007.50",
                           // Halfway cases and values that need every digit.
                           "9007199254740993.0",
                           "9007199254740993.00000000000000000001",
                           "0.1",
                           "2.2250738585072011e-308",
                           "2.2250738585072012e-308",
                           "4.9406564584124654e-324",
                           "2.4703282292062327e-324",
                           "2.4703282292062328e-324",
                           "1.7976931348623157e308",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           // Beyond the range: infinity, zero, subnormals.
                           "1.0e309",
                           "-1.0e309",
                           "1.0e999999999999",
                           "1.0e-400",
                           "-1.0e-400",
                           "2.5e-320",
                           "1.0e-9999999999"}) {
    cmp.check(text);
  }
  cmp.expectAllEqual();
}

// Around the limits of the short conversion (digits up to 2^53, powers of
// ten up to 1e22), where the texts just past them take the general path.
TEST(RealFromText, MatchesStrtodAroundTheShortConversionLimits) {
  // Without its point 900719925474099.2 has the digits 9007199254740992, exactly 2^53, while
  // 900719925474099.3 has 2^53 + 1, which a double cannot hold. Likewise 1e22 is the largest power
  // of ten a double holds exactly and 1e23 already needs rounding, so the texts straddle both
  // limits.
  RealComparison cmp;
  for (const char *text : {"9007199254740992.0",
                           "9007199254740993.0",
                           "900719925474099.2",
                           "900719925474099.3",
                           "0.9007199254740992",
                           "0.9007199254740993",
                           "-9007199254740992.0e-6",
                           "1.0e22",
                           "1.0e23",
                           "1.0e-22",
                           "1.0e-23",
                           "1.0e21",
                           "9.9e21",
                           "123.0e20",
                           "123.0e-20",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "1234567890123456789.0",
                           "12345678901234567890.0",
                           "0.1234567890123456789",
                           "-0.0e5",
                           "0.0e-9999",
                           "4.35e0000",
                           "4.35e00001",
                           "8.0e+0022",
                           "-8.0e-0023"})
    cmp.check(text);
  cmp.expectAllEqual();
}

TEST(RealFromText, MatchesStrtodOnRandomTexts) {
  // The constant seed makes the same 300000 texts on each run, so a mismatch can be reproduced.
  std::mt19937_64 rng(7);
  RealComparison cmp;
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const unsigned sign = rng() % 3;
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // Mostly short texts as graph files hold them, sometimes long ones.
    const bool longText = rng() % 50 == 0;
    // The remainder plus 1 gives 1 to 12 digits, or 1 to 400 in a long text, so there is at least
    // one digit on both sides of the point.
    text += digits(rng, 1 + rng() % (longText ? 400 : 12));
    text += '.';
    text += digits(rng, 1 + rng() % (longText ? 400 : 12));
    if (rng() % 3 == 0) {
      text += (rng() & 1) ? 'e' : 'E';
      const unsigned expSign = rng() % 3;
      if (expSign == 1) text += '-';
      if (expSign == 2) text += '+';
      // Up to three digits reach exponents of 999 either way, far enough for overflow to infinity
      // and underflow to zero.
      text += digits(rng, 1 + rng() % 3);
    }
    cmp.check(text);
  }
  cmp.expectAllEqual();
}

// What the scanner did before: strtoll, and the 32-bit range.
bool referenceInteger(const std::string &text, int *value) {
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left from an
  // earlier text would reject a good one.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // Overflow of long long is caught by ERANGE, and the two comparisons then narrow the rest to
  // int: 2147483648 converts without ERANGE and fails only the last one. On failure *value is left
  // as it was.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

TEST(IntegerFromText, MatchesStrtollWithinThe32BitRangeAndRejectsTheRest) {
  std::mt19937_64 rng(11);
  // Some texts would turn into an acceptable value if the arithmetic wrapped: 4294967296 is 2^32
  // and 18446744073709551616 is 2^64, both 0 once cut to 32 bits. The long zero-padded one is in
  // range, so the count of digits alone cannot decide.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0",
                                    "007",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "+2147483647",
                                    "4294967296",
                                    "+4294967296",
                                    "00000000000000000000002147483647",
                                    "99999999999999999999999",
                                    "-99999999999999999999999",
                                    "18446744073709551616"};
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const unsigned sign = rng() % 3;
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    text += digits(rng, 1 + rng() % 22);
    texts.push_back(text);
  }
  int mismatches = 0;
  for (const std::string &text : texts) {
    int want = 12345, got = 12345;
    const bool wantOk = referenceInteger(text, &want);
    const bool gotOk = integerFromText(text.c_str(), static_cast<int>(text.size()), &got);
    // Values are compared only when the reference accepted the text, so what integerFromText
    // leaves in got after a rejection does not matter.
    if ((wantOk != gotOk || (wantOk && want != got)) && ++mismatches <= 10)
      ADD_FAILURE() << text << ": got " << gotOk << "/" << got << ", strtoll gives " << wantOk << "/" << want;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
