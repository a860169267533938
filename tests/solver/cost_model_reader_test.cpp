/*
 * Checks that well-formed model text is read into the right figures and that malformed text is
 * refused at the right line. Whole texts go through parseCostModel, single figures through
 * parseFigure, whose results are compared with std::from_chars. The malformed texts form a table,
 * each entry run as a test of its own that catches ModelError and compares its line and part of
 * its message. Many expected values and line numbers belong to test::kSmallModel, so a change to
 * that text needs matching changes here.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "cost_model.h"
#include "model_texts.h"

namespace kestrel {
namespace {

TEST(CostModelReader, ReadsTheConvertersText) {
  CostModel m = parseCostModel(test::kSmallModel);
  // The sizes are asserted, not just expected, because the indexed reads below rely on them.
  ASSERT_EQ(m.pattern.nodeCount(), 2);
  ASSERT_EQ(m.target.nodeCount(), 3);
  EXPECT_EQ(m.pattern.edgeSource, (std::vector<int>{0, 1}));
  EXPECT_EQ(m.pattern.edgeTarget, (std::vector<int>{1, 0}));
  EXPECT_EQ(m.target.edgeSource, (std::vector<int>{0, 2}));
  EXPECT_EQ(m.target.edgeTarget, (std::vector<int>{2, 1}));
  EXPECT_EQ(m.pattern.nodeCost[1], 1e9);
  EXPECT_EQ(m.nodeDist(1, 1), 7.211103);
  EXPECT_EQ(m.edgeDist(1, 0), 1.0);
  EXPECT_EQ(m.edgeDist(0, 1), 0.5);
}

TEST(CostModelReader, ReadsEmptyGraphsInfinityAndNegativeFigures) {
  // One pattern node and no target nodes make a distance matrix of one row without entries, which
  // the text shows as a blank line.
  const std::string text =
      "Graph {\nnbVertices = 1\ncreationCost {\n\tinf\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "Graph {\nnbVertices = 0\ncreationCost {\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "VerticesDistances {\n\n}\nEdgesDistances {\n}\n";
  CostModel m = parseCostModel(text);
  EXPECT_TRUE(std::isinf(m.pattern.nodeCost[0]));
  EXPECT_EQ(m.target.nodeCount(), 0);
  EXPECT_TRUE(m.nodeDistance.empty());

  std::string neg = test::kSmallModel;
  neg.replace(neg.find("0.500000"), 8, "-0.500000");
  neg.replace(neg.find("2.236068"), 8, "-0.000000");
  CostModel n = parseCostModel(neg);
  EXPECT_EQ(n.edgeDist(0, 1), -0.5);
  // Minus zero equals zero in this comparison, so it passes with either sign; the test of single
  // figures below tells the two apart by their bits.
  EXPECT_EQ(n.nodeDist(0, 1), 0.0);
}

// Figures are read bit for bit as the full decimal conversion reads them:
// both signs of zero, exact ties of the last place, the largest figures the
// short way takes (16 digits below 2^53) and the first it leaves to the full
// conversion, and random figures of every width.
TEST(CostModelReader, ReadsFiguresAsTheFullConversion) {
  // parseFigure returns an empty message on success. Comparing the bits catches an error in the
  // last place and a lost sign of zero. A failed ASSERT leaves only this lambda, so the remaining
  // texts are still tried.
  auto expectSame = [](const std::string &text) {
    double fromChars = 0, read = 0;
    std::from_chars(text.data(), text.data() + text.size(), fromChars);
    ASSERT_STREQ(parseFigure(text, read), "") << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(fromChars)) << text;
  };
  for (const char *text : {"0.000000", "-0.000000", "0.000001", "-0.000001", "0.100000", "2.236068",
                           "0.000005", "1000000000.000000", "-1000000000.000000", "9007199254.740991",
                           "9007199254.740992", "9007199254.740993", "9999999999.999999", "10000000000.000000",
                           "12345678901234567890.123456", "4503599627.370497"})
    expectSame(text);
  // Not six decimal digits: each character just outside the digits too.
  for (const char *text : {"1.00000", "1.0000000", "1.00000/", "1.0000:0", "1.0000 0", "1./00000", "-0.00000a"}) {
    double read = 0;
    EXPECT_STREQ(parseFigure(text, read), "expected a number in %lf form (six decimals)") << text;
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // One to 18 digits before the point and six after it give 7 to 24 in all, so the texts fall on
    // both sides of the 16-digit limit, and ten before the point land on it. The fixed seed
    // repeats the same texts in every run.
    const int intDigits = 1 + static_cast<int>(rng() % 18);
    std::string text = rng() % 2 ? "-" : "";
    text += static_cast<char>('1' + rng() % 9);
    for (int d = 1; d < intDigits; ++d) text += static_cast<char>('0' + rng() % 10);
    text += '.';
    for (int d = 0; d < 6; ++d) text += static_cast<char>('0' + rng() % 10);
    expectSame(text);
  }
}

// One row of the table below: what labels the case in failure output, and line counts from 1 in
// the edited text.
struct Malformed {
  const char *what;
  std::string text;
  long line;
  const char *message;  // part of the message
};

// Variants of the small model: replace the first occurrence of `from`.
std::string edit(const std::string &from, const std::string &to) {
  std::string t = test::kSmallModel;
  std::size_t at = t.find(from);
  // Without this check, a change to the small model could leave a case unedited, and it would then
  // fail for a misleading reason.
  if (at == std::string::npos) throw std::logic_error("test text not found: " + from);
  return t.replace(at, from.size(), to);
}

class MalformedModel : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedModel, IsRejectedNamingTheLine) {
  const Malformed &c = GetParam();
  try {
    parseCostModel(c.text);
    // Reached only when the parser returns normally, which for these texts is itself the failure.
    FAIL() << c.what << ": accepted";
  } catch (const ModelError &e) {
    EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
  }
}

// The complete text, for the cases that cut off its end or add to it.
const std::string kFull = test::kSmallModel;

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedModel,
    testing::Values(
        Malformed{"empty input", "", 1, "empty input"},
        Malformed{"unknown block", edit("Graph {", "Grph {"), 1, "expected \"Graph {\""},
        Malformed{"node count too high", edit("nbVertices = 2", "nbVertices = 3"), 6, "nbVertices = 3"},
        Malformed{"node count too low", edit("nbVertices = 2", "nbVertices = 1"), 5, "expected \"}\""},
        Malformed{"huge count, no data", edit("nbVertices = 2", "nbVertices = 2147483647"), 6, "found \"}\""},
        Malformed{"count beyond int", edit("nbVertices = 2", "nbVertices = 2147483648"), 2, "nbVertices"},
        Malformed{"negative count", edit("nbVertices = 2", "nbVertices = -2"), 2, "negative count"},
        Malformed{"edge count too high", edit("nbEdges = 2 {", "nbEdges = 3 {"), 10, "nbEdges = 3"},
        Malformed{"edge cost list short", edit("creationCost {\n\t1000000000.000000\n\t1000000000.000000\n}\n}\nGraph",
                       "creationCost {\n\t1000000000.000000\n}\n}\nGraph"), 13,
                  "nbEdges = 2"},
        Malformed{"bad number", edit("\t1000000000.000000\n}\nnbEdges", "\t1e9\n}\nnbEdges"), 5, "%lf"},
        Malformed{"five decimals", edit("\t1000000000.000000\n}\nnbEdges", "\t1000000000.00000\n}\nnbEdges"), 5,
                  "six decimals"},
        Malformed{"NaN", edit("2.236068", "nan"), 33, "NaN"},
        Malformed{"negative NaN", edit("0.500000", "-nan"), 37, "NaN"},
        Malformed{"minus infinity", edit("7.211103", "-inf"), 34, "-inf"},
        Malformed{"short row", edit("\t2.236068\t5.000000\n", "\t2.236068\n"), 33, "2 entries, expected 3"},
        Malformed{"long row", edit("\t0.500000\n", "\t0.500000\t1.000000\n"), 37, "more than 2 entries"},
        Malformed{"missing row", edit("\t1.000000\t1.500000\n", ""), 38, "after 1 rows"},
        Malformed{"source out of range", edit("\t1 -> 0\n", "\t2 -> 0\n"), 9, "outside 0..1"},
        Malformed{"negative identifier", edit("\t2 -> 1\n", "\t-1 -> 1\n"), 25, "outside 0..2"},
        Malformed{"bad edge line", edit("\t0 -> 1\n", "\t0 - 1\n"), 8, "SOURCE -> TARGET"},
        Malformed{"carriage return", edit("Graph {\n", "Graph {\r\n"), 1, "\\r"},
        Malformed{"space before figure", edit("\t0.000000\t2.236068", "\t 0.000000\t2.236068"), 33, "%lf"},
        Malformed{"truncated", kFull.substr(0, kFull.size() - 3), 38, "without a line feed"},
        Malformed{"cut after a line", kFull.substr(0, kFull.find("VerticesDistances")), 32, "end of input"},
        Malformed{"trailing text", kFull + "extra\n", 40, "after the end"},
        Malformed{"missing final line feed", kFull.substr(0, kFull.size() - 1), 39, "without a line feed"},
        Malformed{"nul byte", edit("Graph {", std::string("Graph {\0", 8)), 1, "\\x00"}));

}  // namespace
}  // namespace kestrel
