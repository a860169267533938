// Strict reader of the cost-model text. Every list is filled entry by entry as
// its lines arrive, so a count that promises more than the text holds never
// turns into an allocation.
#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cost_model.h"

namespace kestrel {
namespace {

// Printable excerpt of an offending line for messages.
std::string quote(std::string_view s) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > kMax) out += "...";
  out += "\"";
  return out;
}

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // The next line without its line feed. `expected` says what the caller
  // wants there, for the message at the end of the input.
  std::string_view next(std::string_view expected) {
    if (pos_ >= text_.size())
      throw ModelError(line_ + 1, std::string("unexpected end of input, expected ").append(expected));
    ++line_;
    std::size_t nl = text_.find('\n', pos_);
    if (nl == std::string_view::npos)
      throw ModelError(line_, std::string("the text ends without a line feed (truncated input?), expected ")
                                  .append(expected));
    std::string_view l = text_.substr(pos_, nl - pos_);
    pos_ = nl + 1;
    return l;
  }

  long line() const { return line_; }
  bool atEnd() const { return pos_ >= text_.size(); }
  std::size_t remaining() const { return text_.size() - pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long line_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A signed decimal integer as "%d" writes it.
bool parseInt(std::string_view s, long long &out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && s[i] == '-') {
    neg = true;
    ++i;
  }
  std::size_t digits = s.size() - i;
  if (digits == 0 || digits > 10) return false;
  for (std::size_t k = i; k < s.size(); ++k)
    if (!isDigit(s[k])) return false;
  if (digits > 1 && s[i] == '0') return false;
  if (neg && digits == 1 && s[i] == '0') return false;
  long long v = 0;
  for (std::size_t k = i; k < s.size(); ++k) v = v * 10 + (s[k] - '0');
  if (neg) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = v;
  return true;
}

// Whether the six characters at `text` are all digits; `value` gets them
// as a number. The eight bytes "00" and the six are read as one word and
// combined pairwise (the first character is the most significant digit).
bool sixDigits(const char *text, std::uint32_t &value) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, 6);
  if constexpr (std::endian::native == std::endian::little) {
    word = (word << 16) | 0x3030u;
  } else {
    word = (word >> 16) | (std::uint64_t{0x3030} << 48);
    word = __builtin_bswap64(word);
  }
  // Every byte 0x30-0x39: its high half is 3, and adding 6 keeps it 3.
  if (((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
      0x3333333333333333ull)
    return false;
  word -= 0x3030303030303030ull;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
  word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
  value = static_cast<std::uint32_t>(word);
  return true;
}

}  // namespace

const char *parseFigure(std::string_view s, double &out) {
  const char *at = s.data(), *const end = at + s.size();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  // The digits, without the point, as one integer while it has at most 16
  // of them (past that it is not used).
  std::uint64_t scaled = 0;
  const char *intStart = at;
  while (at != end && isDigit(*at)) scaled = scaled * 10 + static_cast<unsigned>(*at++ - '0');
  const std::size_t intDigits = static_cast<std::size_t>(at - intStart);
  if (intDigits == 0) {
    if (s == "inf") {
      out = HUGE_VAL;
      return "";
    }
    if (s == "-inf") return "-inf is not allowed (no optimum exists)";
    if (s == "nan" || s == "-nan") return "NaN is not allowed";
    return "expected a number in %lf form";
  }
  if (intDigits > 1 && *intStart == '0') return "expected a number in %lf form";
  if (at == end || *at != '.') return "expected a number in %lf form";
  ++at;
  std::uint32_t decimals = 0;
  if (end - at != 6 || !sixDigits(at, decimals)) return "expected a number in %lf form (six decimals)";
  scaled = scaled * 1000000 + decimals;
  // Below 2^53 the integer is exact in a double, and one division by 10^6
  // (exact too) rounds once: the double nearest to the text, as the full
  // conversion gives it.
  if (intDigits <= 10 && scaled < (std::uint64_t{1} << 53)) {
    const double magnitude = static_cast<double>(scaled) / 1e6;
    out = negative ? -magnitude : magnitude;
    return "";
  }
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ec != std::errc() || ptr != end || !std::isfinite(out)) return "number out of range";
  return "";
}

namespace {

void expectLine(Lines &in, std::string_view literal) {
  std::string want = "\"" + std::string(literal) + "\"";
  std::string_view l = in.next(want);
  if (l != literal) throw ModelError(in.line(), "expected " + want + ", found " + quote(l));
}

// "<prefix><count><suffix>" with a non-negative count.
int countLine(Lines &in, std::string_view prefix, std::string_view suffix) {
  std::string want = "\"" + std::string(prefix) + "COUNT" + std::string(suffix) + "\"";
  std::string_view l = in.next(want);
  long long v = 0;
  if (l.size() < prefix.size() + suffix.size() || l.substr(0, prefix.size()) != prefix ||
      l.substr(l.size() - suffix.size()) != suffix ||
      !parseInt(l.substr(prefix.size(), l.size() - prefix.size() - suffix.size()), v))
    throw ModelError(in.line(), "expected " + want + ", found " + quote(l));
  if (v < 0) throw ModelError(in.line(), "negative count " + std::to_string(v));
  return static_cast<int>(v);
}

double figureAt(Lines &in, std::string_view s, const std::string &what) {
  double v = 0;
  const char *err = parseFigure(s, v);
  if (*err) throw ModelError(in.line(), what + ": " + err + ", found " + quote(s));
  return v;
}

// The same for matrix entries, whose description is only made on error.
double entryAt(Lines &in, std::string_view s, int column) {
  double v = 0;
  const char *err = parseFigure(s, v);
  if (*err) throw ModelError(in.line(), "entry " + std::to_string(column + 1) + ": " + err + ", found " + quote(s));
  return v;
}

// A list of "\t<figure>" lines closed by "}", holding exactly `count` entries.
void costList(Lines &in, int count, const std::string &what, const std::string &countName,
              std::vector<double> &out) {
  const std::string expected = what + " or \"}\"";
  for (;;) {
    std::string_view l = in.next(expected);
    if (l == "}") {
      if (static_cast<int>(out.size()) != count)
        throw ModelError(in.line(), "found \"}\" after " + std::to_string(out.size()) + " " + what +
                                        "s, but " + countName + " = " + std::to_string(count));
      return;
    }
    if (static_cast<int>(out.size()) == count)
      throw ModelError(in.line(), "expected \"}\" after " + std::to_string(count) + " " + what + "s (" +
                                      countName + " = " + std::to_string(count) + "), found " + quote(l));
    if (l.empty() || l[0] != '\t')
      throw ModelError(in.line(), "expected a tab and a " + what + ", found " + quote(l));
    out.push_back(figureAt(in, l.substr(1), what));
  }
}

void graphBlock(Lines &in, const char *name, GraphCosts &g) {
  expectLine(in, "Graph {");
  int n = countLine(in, "nbVertices = ", "");
  expectLine(in, "creationCost {");
  costList(in, n, std::string(name) + " node creation cost", "nbVertices", g.nodeCost);

  int e = countLine(in, "nbEdges = ", " {");
  for (;;) {
    std::string_view l = in.next("an edge \"\\tSOURCE -> TARGET\" or \"}\"");
    if (l == "}") {
      if (static_cast<int>(g.edgeSource.size()) != e)
        throw ModelError(in.line(), "found \"}\" after " + std::to_string(g.edgeSource.size()) + " " + name +
                                        " edges, but nbEdges = " + std::to_string(e));
      break;
    }
    if (static_cast<int>(g.edgeSource.size()) == e)
      throw ModelError(in.line(), "expected \"}\" after " + std::to_string(e) + " " + name +
                                      " edges (nbEdges = " + std::to_string(e) + "), found " + quote(l));
    std::size_t arrow = l.find(" -> ");
    long long s = 0, t = 0;
    if (l.empty() || l[0] != '\t' || arrow == std::string_view::npos || !parseInt(l.substr(1, arrow - 1), s) ||
        !parseInt(l.substr(arrow + 4), t))
      throw ModelError(in.line(), std::string("expected a ") + name + " edge \"\\tSOURCE -> TARGET\", found " +
                                      quote(l));
    for (long long id : {s, t})
      if (id < 0 || id >= n)
        throw ModelError(in.line(), std::string(name) + " edge names node " + std::to_string(id) +
                                        ", outside 0.." + std::to_string(n - 1) + " (nbVertices = " +
                                        std::to_string(n) + ")");
    g.edgeSource.push_back(static_cast<int>(s));
    g.edgeTarget.push_back(static_cast<int>(t));
  }
  expectLine(in, "creationCost {");
  costList(in, e, std::string(name) + " edge creation cost", "nbEdges", g.edgeCost);
  expectLine(in, "}");
}

// rows x cols matrix of "\t<figure>" rows, closed by "}".
void matrixBlock(Lines &in, const char *title, int rows, int cols, const char *rowName, const char *colName,
                 std::vector<double> &out) {
  expectLine(in, title);
  // Reserve only what the remaining text can hold (each entry takes at least
  // four bytes: a tab and "inf").
  std::size_t want = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  out.reserve(std::min(want, in.remaining() / 4));
  std::string rowWhat = std::string("a row of ") + std::to_string(cols) + " entries (one per " + colName + ")";
  for (int r = 0;; ++r) {
    std::string_view l = in.next(r < rows ? std::string_view(rowWhat) : std::string_view("\"}\""));
    if (l == "}") {
      if (r != rows)
        throw ModelError(in.line(), "found \"}\" after " + std::to_string(r) + " rows, expected " +
                                        std::to_string(rows) + " (one per " + rowName + ")");
      return;
    }
    if (r == rows)
      throw ModelError(in.line(), "expected \"}\" after " + std::to_string(rows) + " rows (one per " + rowName +
                                      "), found " + quote(l));
    std::size_t pos = 0;
    for (int c = 0; c < cols; ++c) {
      if (pos >= l.size() || l[pos] != '\t')
        throw ModelError(in.line(), "row has " + std::to_string(c) + " entries, expected " + std::to_string(cols) +
                                        " (one per " + colName + ")");
      std::size_t end = l.find('\t', pos + 1);
      if (end == std::string_view::npos) end = l.size();
      out.push_back(entryAt(in, l.substr(pos + 1, end - pos - 1), c));
      pos = end;
    }
    if (pos != l.size())
      throw ModelError(in.line(), "row has more than " + std::to_string(cols) + " entries (one per " + colName +
                                      "), extra text " + quote(l.substr(pos)));
  }
}

}  // namespace

CostModel parseCostModel(std::string_view text) {
  Lines in(text);
  if (text.empty()) throw ModelError(1, "empty input, expected a cost model");
  CostModel m;
  graphBlock(in, "pattern", m.pattern);
  graphBlock(in, "target", m.target);
  matrixBlock(in, "VerticesDistances {", m.pattern.nodeCount(), m.target.nodeCount(), "pattern node",
              "target node", m.nodeDistance);
  matrixBlock(in, "EdgesDistances {", m.pattern.edgeCount(), m.target.edgeCount(), "pattern edge",
              "target edge", m.edgeDistance);
  if (!in.atEnd()) {
    std::string_view l = in.next("nothing");
    throw ModelError(in.line(), "unexpected text after the end of the cost model: " + quote(l));
  }
  return m;
}

}  // namespace kestrel
