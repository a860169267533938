// graphcheck's findings, one fixture each: the files of a command line
// checked in-process, the printed report compared with expected/NAME.out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "command_line.h"

namespace {

struct FixtureCase {
  const char *name;  // also the expected output, expected/NAME.out
  std::vector<std::string> args;
  int status;
};

void PrintTo(const FixtureCase &c, std::ostream *os) { *os << c.name; }

class Fixtures : public testing::TestWithParam<FixtureCase> {
 protected:
  // File names in the report are as given, relative to the fixture folder.
  static void SetUpTestSuite() { ASSERT_EQ(chdir(FIXTURE_DIR), 0); }
};

TEST_P(Fixtures, ReportAndStatus) {
  const FixtureCase &c = GetParam();
  CommandLine line;
  std::string problem;
  ASSERT_TRUE(parseCommandLine(c.args, line, problem)) << problem;
  CheckOutcome outcome = checkFiles(line.files, line.pair);
  std::ostringstream out;
  printOutcome(out, outcome, line.summaries);
  std::ifstream expected(std::string("expected/") + c.name + ".out", std::ios::binary);
  std::ostringstream text;
  text << expected.rdbuf();
  EXPECT_EQ(out.str(), text.str());
  EXPECT_EQ(outcome.report.exitStatus(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fixtures,
    testing::Values(
        // Clean files: summaries only.
        FixtureCase{"clean_pair", {"-p", "clean_pattern.gml", "clean_target.gml", "clean.w", "clean.w"}, 0},
        // Texts read otherwise than meant.
        FixtureCase{"misread_numbers", {"misread_numbers.gml"}, 1},
        FixtureCase{"exponent", {"-q", "exponent.gml"}, 2},
        FixtureCase{"directed_spacing", {"-q", "directed_spacing.gml"}, 2},
        FixtureCase{"dropped", {"dropped.gml"}, 1},
        FixtureCase{"comment", {"-q", "comment.gml"}, 2},
        FixtureCase{"big_integer", {"big_integer.gml"}, 2},
        FixtureCase{"keyword_feature", {"-q", "keyword_feature.gml"}, 2},
        FixtureCase{"directed_feature", {"-q", "directed_feature.gml"}, 1},
        FixtureCase{"directed_value", {"-q", "directed_value.gml"}, 2},
        // Syntax errors: the token found, what was expected, the likely slip.
        FixtureCase{"syntax_errors",
                    {"-q", "node_after_edge.gml", "real_id.gml", "glued_id.gml", "truncated.gml", "two_graphs.gml"},
                    2},
        // Records of one graph.
        FixtureCase{"identifiers", {"-q", "identifiers.gml"}, 2},
        FixtureCase{"feature_counts", {"feature_counts.gml"}, 2},
        // Between files.
        FixtureCase{"swapped_pair", {"-p", "swapped_pattern.gml", "swapped_target.gml", "unused.w"}, 2},
        FixtureCase{"more_target_pair", {"-q", "-p", "swapped_pattern.gml", "more_target.gml"}, 2},
        FixtureCase{"weights_uses_plain", {"-q", "clean_pattern.gml", "-w", "unused.w", "clean_target.gml"}, 1},
        FixtureCase{"wrong_forms", {"-q", "-p", "weights_as_graph.w", "clean_pattern.gml", "clean_target.gml"}, 2},
        FixtureCase{"unreadable", {"-q", "missing.gml", "expected"}, 2}));

}  // namespace
