// The launcher with the real converter (and the real solver, when it is part
// of the build) on the example files.

#include <ostream>
#include <string>
#include <vector>

#include "launcher_fixture.h"

namespace {

const std::string kExamples = EXAMPLES_DIR;
const std::vector<std::string> kExampleFiles = {
    kExamples + "/pattern.gml", kExamples + "/target.gml", kExamples + "/weights.txt"};

std::vector<std::string> withSolverOptions(std::vector<std::string> files, const char *cut,
                                           const char *count) {
  files.push_back(cut);
  files.push_back(count);
  return files;
}

class PipelineTest : public LauncherTest {
protected:
  void SetUp() override {
    LauncherTest::SetUp();
    placeProgram("corvel", CORVEL_PATH);
  }
};

TEST_F(PipelineTest, ExampleCostModelReachesTheSolverUnchanged) {
  placeStandIn("kestrel");
  ProgramRun direct = runProgram(CORVEL_PATH, kExampleFiles);
  ASSERT_TRUE(direct.exitedWith(0)) << direct.err;
  ASSERT_EQ(direct.out.rfind("Graph {\nnbVertices = 8\n", 0), 0u) << direct.out.substr(0, 200);

  ProgramRun run = runLauncher(withSolverOptions(kExampleFiles, "1", "3"));
  EXPECT_TRUE(run.exitedWith(0)) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, direct.err) << "the converter's messages pass through";
  EXPECT_EQ(readFile("kestrel.stdin"), direct.out);
  EXPECT_EQ(argumentsOf("kestrel"), (std::vector<std::string>{"-V", "2", "-C", "1", "-S", "3"}));
  EXPECT_FALSE(exists("tmp"));
}

struct RejectedInput {
  const char *name;
  const char *patternText; // written to the pattern file; nullptr: no such file
  const char *expectedMessage;
};

void PrintTo(const RejectedInput &c, std::ostream *os) { *os << c.name; }

const RejectedInput kRejectedInputs[] = {
    {"SyntaxError", "graph [\n  node [ id 0 kind 1 ]\n]\n", "Parsing error"},
    {"FeatureCountMismatch", "graph [\n  directed 0\n  node [ id 0 kind 1 ]\n]\n",
     "the number of selected features has to be the same in each graph"},
    {"MissingFile", nullptr, "ERROR: could not open data file: "},
};

class PipelineRejectionTest : public PipelineTest,
                              public ::testing::WithParamInterface<RejectedInput> {};

TEST_P(PipelineRejectionTest, ConverterErrorEndsWithUsageAndEmptyScratchFile) {
  const RejectedInput &c = GetParam();
  if (c.patternText != nullptr)
    writeFile("pattern.gml", c.patternText);
  placeStandIn("kestrel");
  std::vector<std::string> files = kExampleFiles;
  files[0] = path("pattern.gml").string();

  ProgramRun run = runLauncher(withSolverOptions(files, "1", "3"));
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
  EXPECT_EQ(readFileIfAny("tmp"), std::string());
  EXPECT_FALSE(argumentsOf("kestrel"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineRejectionTest, ::testing::ValuesIn(kRejectedInputs),
                         [](const auto &info) { return std::string(info.param.name); });

#ifdef KESTREL_PATH
// The example's target holds the pattern's diode planted at target nodes
// 24 11 4 32 25 7 31 12 (pattern nodes 0 to 7); the next best node map swaps
// the two ends of the diode's bar.
TEST_F(PipelineTest, SolverPrintsTheExampleSolutions) {
  placeProgram("kestrel", KESTREL_PATH);

  ProgramRun run = runLauncher(withSolverOptions(kExampleFiles, "1", "3"));
  EXPECT_TRUE(run.exitedWith(0)) << run.err;
  EXPECT_FALSE(exists("tmp"));
  EXPECT_EQ(run.out.rfind("solution 1\nstatus optimal\ncost ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\nnodes 24 11 4 32 25 7 31 12\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("solution 2\nstatus optimal\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nnodes 24 11 4 32 25 31 7 12\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("solution 3\nstatus optimal\n"), std::string::npos) << run.out;
}
#endif

} // namespace
