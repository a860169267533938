// The launcher with the real converter (and the real solver, when it is part
// of the build) on the example files.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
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

// The solver's status is the launcher's: a bad cut option or count, passed on
// unchanged, fails the run; a search that ends with fewer solutions than asked
// does not.
struct SolverEnd {
  const char *name;
  const char *cut;
  const char *count;
  int status;
  const char *message; // expected on standard error
};

void PrintTo(const SolverEnd &c, std::ostream *os) { *os << c.name; }

const SolverEnd kSolverEnds[] = {
    {"CutOptionOutOfRange", "4", "3", 2, "kestrel: option -C needs a whole number from 1 to 3"},
    {"NoSolutionsAsked", "1", "0", 2, "kestrel: option -S needs a whole number"},
    {"CutOptionNotANumber", "one", "3", 2, "kestrel: option -C"},
    {"FewerSolutionsThanAsked", "1", "5", 0, "kestrel: no further matching exists after 2 solutions"},
};

class PipelineSolverEndTest : public PipelineTest,
                              public ::testing::WithParamInterface<SolverEnd> {};

TEST_P(PipelineSolverEndTest, LauncherEndsWithTheSolversStatus) {
  const SolverEnd &c = GetParam();
  placeProgram("kestrel", KESTREL_PATH);
  // One pattern node of one feature and one target node: the node map, then
  // its deletion, then nothing further.
  writeFile("one.gml", "graph [\n  directed 0\n  node [ id 0 kind 1 ]\n]\n");
  writeFile("weights.txt", "nodes_features_weights\ndefault 1\nedges_features_weights\n");

  ProgramRun run = runLauncher({"one.gml", "one.gml", "weights.txt", c.cut, c.count});
  EXPECT_TRUE(run.exitedWith(c.status)) << run.waitStatus << "\n" << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Usage: Tessera"), std::string::npos) << "the conversion worked";
  EXPECT_FALSE(exists("tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineSolverEndTest, ::testing::ValuesIn(kSolverEnds),
                         [](const auto &info) { return std::string(info.param.name); });

// The length of the run of characters of `set` at `at` in `text`.
std::size_t runAt(const std::string &text, std::size_t at, std::string_view set) {
  std::size_t n = 0;
  while (at + n < text.size() && set.find(text[at + n]) != std::string_view::npos) ++n;
  return n;
}

// The length of what `at` in `text` begins with: `literal`, or 0.
std::size_t literalAt(const std::string &text, std::size_t at, std::string_view literal) {
  return text.compare(at, literal.size(), literal) == 0 ? literal.size() : 0;
}

// One piece of a text's form: `text` itself, or (a run) one or more of the
// characters it lists.
struct Piece {
  std::string_view text;
  bool run = false;
};

// The length of the pieces one after another at `at`, or 0 where one is not
// there.
std::size_t piecesAt(const std::string &text, std::size_t at, std::initializer_list<Piece> pieces) {
  std::size_t n = 0;
  for (const Piece &piece : pieces) {
    const std::size_t part = piece.run ? runAt(text, at + n, piece.text) : literalAt(text, at + n, piece.text);
    if (part == 0) return 0;
    n += part;
  }
  return n;
}

constexpr std::string_view kDigits = "0123456789";

// The length of a progress line at `at` ("kestrel: solution N: S s, ..." up
// to and with its line feed), or 0.
std::size_t progressLineAt(const std::string &text, std::size_t at) {
  const std::size_t n =
      piecesAt(text, at, {{"kestrel: solution "}, {kDigits, true}, {": "}, {"0123456789.", true}, {" s, "}});
  const std::size_t end = n == 0 ? std::string::npos : text.find('\n', at + n);
  return end == std::string::npos ? 0 : end + 1 - at;
}

// The length of a solution's time at `at` (", D.D s, "), or 0.
std::size_t secondsAt(const std::string &text, std::size_t at) {
  return piecesAt(text, at, {{", "}, {kDigits, true}, {"."}, {kDigits, true}, {" s, "}});
}

// Each match of `length` in `text`, left to right, replaced by `with`.
std::string replaced(const std::string &text, std::size_t (*length)(const std::string &, std::size_t),
                     std::string_view with) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (std::size_t n = length(text, at)) {
      out += with;
      at += n;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The solver's messages with the times, which differ from run to run, left
// out: its progress lines dropped, the time of each solution masked.
std::string withoutTimes(const std::string &err) {
  return replaced(replaced(err, progressLineAt, ""), secondsAt, ", _ s, ");
}

// A T-junction with its three strokes: a second pattern whose matchings in
// the example's target are not the diode's.
const char *const kJunctionPattern = R"(graph [
  directed 0
  node [ id 0 kind 3 degree 3 x 0.0 y 0.0 ]
  node [ id 1 kind 2 degree 2 x -10.0 y 0.0 ]
  node [ id 2 kind 2 degree 2 x 10.0 y 0.0 ]
  node [ id 3 kind 1 degree 1 x 0.0 y 8.0 ]
  edge [ source 0 target 1 length 10.0 angle 0.0 width 0.25 ]
  edge [ source 0 target 2 length 10.0 angle 0.0 width 0.25 ]
  edge [ source 0 target 3 length 8.0 angle 90.0 width 0.25 ]
]
)";

TEST_F(PipelineTest, LaunchersSideBySideInOneDirectoryGiveTheirLoneResults) {
  placeProgram("kestrel", KESTREL_PATH);
  writeFile("junction.gml", kJunctionPattern);
  std::vector<std::string> junction = withSolverOptions(kExampleFiles, "2", "3");
  junction[0] = path("junction.gml").string();
  const std::vector<std::string> diode = withSolverOptions(kExampleFiles, "1", "3");

  ProgramRun aloneDiode = runLauncher(diode);
  ProgramRun aloneJunction = runLauncher(junction);
  ASSERT_TRUE(aloneDiode.exitedWith(0)) << aloneDiode.err;
  ASSERT_TRUE(aloneJunction.exitedWith(0)) << aloneJunction.err;
  ASSERT_NE(aloneDiode.out, aloneJunction.out);
  const std::vector<std::string> before = listing();

  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 12; ++i)
    runs.push_back(i % 2 == 0 ? diode : junction);
  std::vector<ProgramRun> ended = runLaunchersAtOnce(runs);

  for (std::size_t i = 0; i < ended.size(); ++i) {
    const ProgramRun &alone = i % 2 == 0 ? aloneDiode : aloneJunction;
    EXPECT_EQ(ended[i].waitStatus, alone.waitStatus) << "run " << i;
    EXPECT_EQ(ended[i].out, alone.out) << "run " << i;
    EXPECT_EQ(withoutTimes(ended[i].err), withoutTimes(alone.err)) << "run " << i;
  }
  EXPECT_EQ(listing(), before);
}
#endif

} // namespace
