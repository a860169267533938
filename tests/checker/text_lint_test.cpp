// The raw-text checks, fed with hand-made token lists: each case is a text,
// the tokens the scanner reads in it, and the findings expected.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "findings.h"
#include "text_lint.h"

namespace {

using K = TokenKind;

// The scanner is not run here: the token list states by hand what it would read, so text and
// tokens must be changed together. A list the scanner would not produce tests a situation that
// does not arise in a real run.
struct LintCase {
  const char *name;
  std::string text;
  // Each token's kind and text, in order; offsets are found by searching the
  // text from the end of the previous token.
  std::vector<std::pair<TokenKind, std::string>> tokens;
  std::string expected;  // the report, as printed
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// LintCase. Without it a failing case would be shown as a dump of the object's bytes instead of
// its name.
void PrintTo(const LintCase &c, std::ostream *os) { *os << c.name; }

// Turns the hand-made list into token events with offsets, runs lintText on them and returns the
// report as it would be printed.
std::string lint(const LintCase &c) {
  SourceText file("f", c.text);
  std::vector<TokenEvent> tokens;
  std::size_t from = 0;
  for (const auto &[kind, text] : c.tokens) {
    // Searching from the end of the previous token keeps repeated texts apart and leaves the
    // skipped bytes uncovered, which is what the checks look for. In "x-1 --5" the search for "-5"
    // starts at offset 3 and finds it at 5, so the dash at offset 4 belongs to no token and is
    // reported as dropped. The search takes the first occurrence, so a new case must not have the
    // token's text earlier in a skipped stretch.
    std::size_t at = c.text.find(text, from);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_NE(at, std::string::npos) << text;
    tokens.push_back({kind, static_cast<std::uint32_t>(text.size()), at});
    from = at + text.size();
  }
  // The end token tells lintText that the text was read to its end. Without it the bytes after the
  // last token are left alone, as UnscannedTailIsLeftAlone shows.
  tokens.push_back({K::EndOfInput, 0, c.text.size()});
  Report report;
  lintText(file, tokens, report);
  std::ostringstream out;
  // The name must match the one given to the SourceText above, since print is told which files to
  // list.
  report.print(out, {"f"});
  return out.str();
}

class TextLint : public testing::TestWithParam<LintCase> {};

// An empty expected text is a check too: the case must give no finding.
TEST_P(TextLint, Findings) { EXPECT_EQ(lint(GetParam()), GetParam().expected); }

// A finding covers the whole run of glued characters and stands at its first byte: in "w .5" the
// token 5 is at offset 3, but the warning is at column 3, where the full stop is. Some cases sit
// on a boundary: 2147483648 is one too large for 32 bits while -2147483648 just fits, and 0.0e-999
// is a true zero, so it gets no warning, unlike 1.0e-999, which becomes 0. Brackets end a word, so
// "node[id 0]" is not glued.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLint,
    testing::Values(
        LintCase{"plain_words_and_crlf", "x 1.5\r\n  y -2 ]", {{K::Name, "x"}, {K::Real, "1.5"}, {K::Name, "y"},
                 {K::Integer, "-2"}, {K::CloseBracket, "]"}}, ""},
        LintCase{"leading_full_stop", "w .5", {{K::Name, "w"}, {K::Integer, "5"}},
                 "f:1:3: warning: '.5' is read as the integer 5; '.' is dropped (a real number has digits on both "
                 "sides of its full stop and an exponent only after them: write 0.5)\n"},
        LintCase{"signed_leading_full_stop", "w\n -.5", {{K::Name, "w"}, {K::Integer, "5"}},
                 "f:2:2: warning: '-.5' is read as the integer 5; '-.' is dropped (a real number has digits on both "
                 "sides of its full stop and an exponent only after them: write -0.5)\n"},
        LintCase{"exponent_without_fraction", "w 1e3", {{K::Name, "w"}, {K::Integer, "1"}, {K::Name, "e3"}},
                 "f:1:3: warning: '1e3' is read as the integer 1 and the name 'e3' (a real number has digits on "
                 "both sides of its full stop and an exponent only after them: write 1.0e3)\n"},
        LintCase{"networkx_exponent", "w 1.E-05",
                 {{K::Name, "w"}, {K::Integer, "1"}, {K::Name, "E"}, {K::Integer, "-05"}},
                 "f:1:3: warning: '1.E-05' is read as the integer 1, the name 'E' and the integer -5; '.' is "
                 "dropped (a real number has digits on both sides of its full stop and an exponent only after "
                 "them: write 1.0E-05)\n"},
        LintCase{"number_glued_to_name", "w 12abc", {{K::Name, "w"}, {K::Integer, "12"}, {K::Name, "abc"}},
                 "f:1:3: warning: '12abc' is read as the integer 12 and the name 'abc'\n"},
        LintCase{"name_glued_to_signed_number", "x-1 --5", {{K::Name, "x"}, {K::Integer, "-1"}, {K::Integer, "-5"}},
                 "f:1:1: warning: 'x-1' is read as the name 'x' and the integer -1\n"
                 "f:1:5: warning: '--5' is read as the integer -5; '-' is dropped\n"},
        LintCase{"two_reals", "1.5.2", {{K::Real, "1.5"}, {K::Integer, "2"}},
                 "f:1:1: warning: '1.5.2' is read as the real number 1.5 and the integer 2; '.' is dropped\n"},
        LintCase{"commas_and_hash", "a,b # note\n", {{K::Name, "a"}, {K::Name, "b"}, {K::Name, "note"}},
                 "f:1:1: warning: 'a,b' is read as the name 'a' and the name 'b'; ',' is dropped\n"
                 "f:1:5: warning: '#' is dropped: it begins no token; there are no comments, so the words after it "
                 "are read\n"},
        LintCase{"directed_with_two_spaces", "graph [ directed  1", {{K::Graph, "graph"}, {K::OpenBracket, "["},
                 {K::Name, "directed"}, {K::Integer, "1"}},
                 "f:1:9: warning: 'directed  1': 'directed' is read as a feature name, not as the directed flag, "
                 "which is written 'directed 0' or 'directed 1' with exactly one space\n"},
        LintCase{"directed_glued_digit", "directed 10", {{K::Directed, "directed 1"}, {K::Integer, "0"}},
                 "f:1:1: warning: 'directed 10' is read as 'directed 1' and the integer 0\n"},
        LintCase{"quoted_name", "\"width\" 2", {{K::Name, "width\""}, {K::Integer, "2"}},
                 "f:1:1: warning: '\"width\"' is read as the name 'width\"'; '\"' is dropped (double quotes enclose "
                 "nothing: a quote after the first letter of a name is part of the name)\n"},
        LintCase{"skipped_text_and_bytes", "feature \"ZMIN\" caf\xc3\xa9 1", {{K::Name, "caf"}, {K::Integer, "1"}},
                 "f:1:1: warning: 'feature \"ZMIN\"' is dropped: the scanner skips this exact text\n"
                 "f:1:16: warning: 'caf\\xc3\\xa9' is read as the name 'caf'; '\\xc3\\xa9' is dropped\n"},
        LintCase{"integer_out_of_range", "id 2147483648 x -2147483648", {{K::Id, "id"}, {K::Integer, "2147483648"},
                 {K::Name, "x"}, {K::Integer, "-2147483648"}},
                 "f:1:4: error: '2147483648' does not fit in a 32-bit integer (-2147483648 to 2147483647): corvel "
                 "stops here\n"},
        LintCase{"real_out_of_range", "a 1.0e999 b 1.0e-999 c 0.0e-999",
                 {{K::Name, "a"}, {K::Real, "1.0e999"}, {K::Name, "b"}, {K::Real, "1.0e-999"}, {K::Name, "c"},
                  {K::Real, "0.0e-999"}},
                 "f:1:3: warning: '1.0e999' is beyond the range of a double and is read as infinity\n"
                 "f:1:13: warning: '1.0e-999' is too small for a double and is read as 0\n"},
        LintCase{"brackets_separate_words", "node[id 0]", {{K::Node, "node"}, {K::OpenBracket, "["},
                 {K::Id, "id"}, {K::Integer, "0"}, {K::CloseBracket, "]"}}, ""}));

// Tokens that do not lie in order inside the text are not looked past.
TEST(TextLintTokens, DisorderedTokensStopTheWalk) {
  SourceText file("f", "ab ,");
  Report report;
  // The first token covers the comma at offset 3, so "ab" before it is reported. The second goes
  // back to offset 0 and the third lies at 100, outside the four bytes; neither may add a finding
  // or cause a read out of bounds.
  lintText(file, {{K::Name, 1, 3}, {K::Name, 2, 0}, {K::Name, 1, 100}}, report);
  ASSERT_EQ(report.findings().size(), 1u);  // only the byte before the first token
  EXPECT_EQ(report.findings()[0].message, "'ab' is dropped: it begins no token");
}

// Text after the last token delivered (a read stopped early) is not looked at.
TEST(TextLintTokens, UnscannedTailIsLeftAlone) {
  SourceText file("f", "x ,, 1.");
  Report report;
  // Calls lintText directly because lint() would append the end token, and then the commas and the
  // "1." would be looked at.
  lintText(file, {{K::Name, 1, 0}}, report);
  EXPECT_TRUE(report.findings().empty());
}

}  // namespace
