#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace graphimport {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Length of the run of digits at `at`.
std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

}  // namespace

std::optional<double> numberFromText(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t whole = digitsAt(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digitsAt(text, at + 1);
    at += 1 + fraction;
  }
  if (whole == 0 && fraction == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t sign = at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-') ? 1 : 0;
    std::size_t exponent = digitsAt(text, at + 1 + sign);
    if (exponent == 0) return std::nullopt;
    at += 1 + sign + exponent;
  }
  if (at != text.size()) return std::nullopt;
  // The text is a plain decimal number by now, which strtod reads correctly
  // rounded (the program keeps the C locale, so the full stop is the point).
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

std::string graphFileNumber(double value) {
  char buffer[64];
  bool negativeZero = value == 0 && std::signbit(value);
  if (value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0 && !negativeZero) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(value)).ptr;
    return std::string(buffer, end);
  }
  // Shortest digits that read back as the same double, as fixed or
  // scientific notation, whichever is shorter; a mantissa without a full
  // stop gets ".0" (a lone "-0" too, so that the sign survives).
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string digits(buffer, end);
  std::size_t e = digits.find('e');
  std::string mantissa = digits.substr(0, e);
  std::string exponent = e == std::string::npos ? std::string() : digits.substr(e);
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  return mantissa + exponent;
}

}  // namespace graphimport
