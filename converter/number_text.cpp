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

double realFromText(const char *text, int length) {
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
