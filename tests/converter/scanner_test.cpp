// Tokens and values of the scanner, its buffer and its passage between files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "parser.hpp"

namespace {

struct Scanned {
  int kind;
  long long integer = 0;  // DIRECTED, INTEGER
  double real = 0;        // REAL
  std::string text;       // NAME

  // Compares only the field that the kind uses, so a leftover in another field cannot make two
  // tokens differ; keywords and brackets are equal by kind alone.
  bool operator==(const Scanned &o) const {
    if (kind != o.kind) return false;
    if (kind == INTEGER || kind == DIRECTED) return integer == o.integer;
    if (kind == REAL) return real == o.real;
    if (kind == NAME) return text == o.text;
    return true;
  }
};

void PrintTo(const Scanned &t, std::ostream *os) {
  *os << "kind " << t.kind;
  if (t.kind == INTEGER || t.kind == DIRECTED) *os << " int " << t.integer;
  if (t.kind == REAL) *os << " real " << t.real;
  if (t.kind == NAME) *os << " name '" << t.text << "'";
}

Scanned K(int kind) { return {kind, 0, 0, {}}; }
Scanned N(const std::string &s) { return {NAME, 0, 0, s}; }
Scanned I(long long v) { return {INTEGER, v, 0, {}}; }
Scanned R(double v) { return {REAL, 0, v, {}}; }
Scanned D(int v) { return {DIRECTED, v, 0, {}}; }

// Every token of `file` up to its end, read by `context`.
std::vector<Scanned> drain(ReaderContext &context, FILE *file) {
  std::vector<Scanned> tokens;
  scanFile(context, file, "text", [&](const Token &token) {
    // Leaves out the end token, so expected lists stop at the last real one; the return ends this
    // one callback, not the scan.
    if (token.kind == END_OF_INPUT) return;
    Scanned t = K(token.kind);
    if (token.kind == INTEGER || token.kind == DIRECTED) t.integer = static_cast<long long>(token.value);
    if (token.kind == REAL) t.real = token.value;
    if (token.kind == NAME) t.text = std::string(token.text);
    tokens.push_back(t);
  });
  return tokens;
}

std::vector<Scanned> scan(ReaderContext &context, const std::string &bytes) {
  FILE *file = fileWith(bytes);
  std::vector<Scanned> tokens = drain(context, file);
  std::fclose(file);
  return tokens;
}

// A context of its own per call keeps a table case from depending on what an earlier one scanned.
std::vector<Scanned> scan(const std::string &bytes) {
  ReaderContext context{nullptr};
  return scan(context, bytes);
}

struct ScanCase {
  std::string input;
  std::vector<Scanned> tokens;
};

void PrintTo(const ScanCase &c, std::ostream *os) {
  *os << '\'';
  // As unsigned char, byte 0xc3 is 195 and splits into the digits 12 and 3, printed as c3; a
  // signed char could be negative and index outside the digit string.
  for (unsigned char ch : c.input) {
    if (ch >= 32 && ch < 127)
      *os << ch;
    else
      *os << "\\x"
          << "0123456789abcdef"[ch >> 4] << "0123456789abcdef"[ch & 15];
  }
  *os << '\'';
}

class ScannerTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTable, YieldsTokensAndValues) {
  EXPECT_EQ(scan(GetParam().input), GetParam().tokens) << "input: " << GetParam().input;
}

// Built by count, because a null inside a literal would end the string when it is converted from a
// char pointer. The table's literals are split after some hex escapes for a related reason: an
// escape takes in all hex digits that follow, so \xff directly before b would be read as one
// longer number.
const std::string kNul(1, '\0');

// Letters or digits after a keyword turn it into a name, as in graphs and id0. DIRECTED takes one
// space and one digit, 0 or 1, so "directed 10" gives 1 and then the integer 0, and two spaces
// give a name and an integer. A real needs digits on both sides of the point, and an exponent only
// follows a real: 1e3 is 1 and the name e3, while 1.0e leaves its e as a name. Bytes that start no
// token are skipped, like the plus in +-5.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    ScannerTable,
    testing::Values(ScanCase{"", {}},
                    ScanCase{"graph", {K(GRAPH)}},
                    ScanCase{"graph[", {K(GRAPH), K(OPEN_BRACKET)}},
                    ScanCase{"graphs", {N("graphs")}},
                    ScanCase{"Graph", {N("Graph")}},
                    ScanCase{"node edge id source target ] [",
                             {K(NODE), K(EDGE), K(ID), K(SOURCE), K(TARGET), K(CLOSE_BRACKET), K(OPEN_BRACKET)}},
                    ScanCase{"id 0", {K(ID), I(0)}},
                    ScanCase{"id0", {N("id0")}},
                    ScanCase{"directed 1", {D(1)}},
                    ScanCase{"directed 0", {D(0)}},
                    ScanCase{"directed 10", {D(1), I(0)}},
                    ScanCase{"directed1", {N("directed1")}},
                    ScanCase{"directed  1", {N("directed"), I(1)}},
                    ScanCase{"directed\t1", {N("directed"), I(1)}},
                    ScanCase{"directed 2", {N("directed"), I(2)}},
                    ScanCase{"nodes_features_weights", {K(NODES_FEATURES_WEIGHTS)}},
                    ScanCase{"edges_features_weights", {K(EDGES_FEATURES_WEIGHTS)}},
                    ScanCase{"nodes_features_weightsX", {N("nodes_features_weightsX")}},
                    ScanCase{"edges", {N("edges")}},
                    ScanCase{"-5", {I(-5)}},
                    ScanCase{"+5", {I(5)}},
                    ScanCase{"007", {I(7)}},
                    ScanCase{"+-5", {I(-5)}},
                    ScanCase{"- 5", {I(5)}},
                    ScanCase{"2147483647 -2147483648", {I(2147483647), I(-2147483648LL)}},
                    ScanCase{"1.5", {R(1.5)}},
                    ScanCase{"-0.25", {R(-0.25)}},
                    ScanCase{"1.0e3", {R(1000)}},
                    ScanCase{"1.0E-3", {R(0.001)}},
                    ScanCase{"1.5E+07", {R(1.5e7)}},
                    ScanCase{"1.", {I(1)}},
                    ScanCase{".5", {I(5)}},
                    ScanCase{"1.5.2", {R(1.5), I(2)}},
                    ScanCase{"1e3", {I(1), N("e3")}},
                    ScanCase{"12abc", {I(12), N("abc")}},
                    ScanCase{"1.0e", {R(1.0), N("e")}},
                    ScanCase{"1.0e+x", {R(1.0), N("e"), N("x")}},
                    ScanCase{"1.0e400", {R(HUGE_VAL)}},
                    ScanCase{"x-1", {N("x"), I(-1)}},
                    ScanCase{"a-b", {N("a"), N("b")}},
                    ScanCase{"weight_2 abc12", {N("weight_2"), N("abc12")}},
                    ScanCase{"_x", {N("x")}},
                    ScanCase{"\"word\"", {N("word\"")}},
                    ScanCase{"feature \"ZMIN\"", {}},
                    ScanCase{"feature \"ZMIN\"x", {N("x")}},
                    ScanCase{"feature  \"ZMIN\"", {N("feature"), N("ZMIN\"")}},
                    ScanCase{"feature \"ZMI", {N("feature"), N("ZMI")}},
                    ScanCase{"a,b;c#d\re\ff", {N("a"), N("b"), N("c"), N("d"), N("e"), N("f")}},
                    ScanCase{"ab" + kNul + "cd", {N("ab"), N("cd")}},
                    ScanCase{"id 3\r\nnode\r\n", {K(ID), I(3), K(NODE)}},
                    ScanCase{"a\x80z\xff"
                             "b\xc3\xa9"
                             "c",
                             {N("a"), N("z"), N("b"), N("c")}},
                    ScanCase{"\x7f"
                             "a\x01",
                             {N("a")}},
                    ScanCase{"last 2", {N("last"), I(2)}}));

TEST(Scanner, ReturnsATokenLongerThanItsBufferWhole) {
  ReaderContext context{nullptr};
  // The first and last characters differ from the filling, so a lost end or a shifted start shows
  // up.
  std::string name(40000, 'q');
  name[0] = 'Q';
  name[39999] = 'z';
  EXPECT_EQ(scan(context, "id " + name + " 7\n"), (std::vector<Scanned>{K(ID), N(name), I(7)}));
  // The grown buffer keeps serving later input.
  EXPECT_EQ(scan(context, "graph [ directed 0 ]"),
            (std::vector<Scanned>{K(GRAPH), K(OPEN_BRACKET), D(0), K(CLOSE_BRACKET)}));
}

// Tokens many times the first buffer's size make it grow several times: each
// comes whole, at its offset, and the text after it follows.
TEST(Scanner, LongTokensKeepTheirPlaces) {
  ReaderContext context{nullptr};
  const std::string name(300000, 'n');
  const std::string blanks(200000, ' ');
  // The name starts at 2 and ends before 300002; after 200000 blanks the 7 is at 500002 and the
  // end at 500003. The blanks yield no token but still have to be counted in the offsets.
  FILE *file = fileWith("a " + name + blanks + "7");
  std::vector<std::pair<long long, int>> places;
  std::string longName;
  scanFile(context, file, "text", [&](const Token &token) {
    // Unlike drain, this also records the end token, hence the last expected pair with length 0.
    places.emplace_back(token.offset, token.length);
    if (token.length == 300000) longName = token.text;
  });
  std::fclose(file);
  EXPECT_EQ(places, (std::vector<std::pair<long long, int>>{{0, 1}, {2, 300000}, {500002, 1}, {500003, 0}}));
  // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 300000 characters.
  EXPECT_TRUE(longName == name);
}

TEST(Scanner, StartsEachFileFromItsFirstByte) {
  ReaderContext context{nullptr};
  FILE *first = fileWith("node [ id 1 ] abc");  // ends inside a token
  FILE *second = fileWith("edge 2.5");
  EXPECT_EQ(drain(context, first),
            (std::vector<Scanned>{K(NODE), K(OPEN_BRACKET), K(ID), I(1), K(CLOSE_BRACKET), N("abc")}));
  // If input from the first file were carried over, abc could join with edge into one name. Both
  // streams are opened before either is read, so only the context passes from one to the other.
  EXPECT_EQ(drain(context, second), (std::vector<Scanned>{K(EDGE), R(2.5)}));
  std::fclose(first);
  std::fclose(second);
}

TEST(Scanner, RejectsIntegersOutsideThe32BitRange) {
  ReaderContext context{nullptr};
  // The first two lie one past either limit. +4294967296 is 2^32, which would pass as 0 if it were
  // cut to 32 bits before the check.
  for (const char *text : {"2147483648", "-2147483649", "99999999999999999999999", "+4294967296"}) {
    FILE *file = fileWith(std::string("id ") + text);
    try {
      drain(context, file);
      ADD_FAILURE() << text << " accepted";
    } catch (const ConversionError &error) {
      EXPECT_EQ(error.status(), 1) << text;
      EXPECT_EQ(error.message(), std::string("ERROR: integer out of range: ") + text + "\n");
      // The three bytes of "id " come first. The length counts the sign too, so -2147483649 gives
      // 11.
      EXPECT_EQ(error.offset, 3);
      EXPECT_EQ(error.length, static_cast<int>(std::strlen(text)));
    }
    std::fclose(file);
  }
  // The context reads on after a failure.
  EXPECT_EQ(scan(context, "id 1"), (std::vector<Scanned>{K(ID), I(1)}));
}

}  // namespace
