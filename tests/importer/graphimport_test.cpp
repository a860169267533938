// The program: files written, reports, exit statuses, and the way from
// imported files to a solution in the original identifiers through the real
// converter and solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "id_map.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// IMPORTER_FIXTURES is a string macro supplied by the build and names the directory of the input
// files.
std::string fixture(const std::string &name) { return std::string(IMPORTER_FIXTURES) + "/" + name; }

// The program runs inside the scratch directory, so relative arguments such as "out" are resolved
// there and tests do not meet each other's files.
RunResult graphimport(const std::vector<std::string> &args, const ScratchDirectory &dir) {
  return runProgram(GRAPHIMPORT_PATH, args, dir.path().string());
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Graphimport, WritesAGraphFileAndAMapFilePerInput) {
  ScratchDirectory dir;
  RunResult run = graphimport({"-o", "out", fixture("symbol.gxl")}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Features are in name order, with a categorical attribute opened out in place: type gives three
  // columns, and the corner node has 0 1 0. An edge may set more than one category feature because
  // type0 and type1 are separate attributes, as on the edge from 1 to 2. On the last edge, angle0
  // is 0 because its "?" counts as missing.
  EXPECT_EQ(fileText(dir / "out/symbol.gml"),
            "graph [\n"
            "  directed 0\n"
            "  node [ id 0 type_circle 0 type_corner 1 type_endpoint 0 x 12 y 40 ]\n"
            "  node [ id 1 type_circle 0 type_corner 0 type_endpoint 1 x 30 y 41 ]\n"
            "  node [ id 2 type_circle 1 type_corner 0 type_endpoint 0 x 25 y -3 ]\n"
            "  edge [ source 0 target 1 angle0 -0.2 angle1 0 frequency 1 type0_line 1 type1_arc 0 ]\n"
            "  edge [ source 1 target 2 angle0 0.76 angle1 248.8 frequency 2 type0_line 1 type1_arc 1 ]\n"
            "  edge [ source 2 target 0 angle0 0 angle1 0 frequency 1 type0_line 1 type1_arc 0 ]\n"
            "]\n");
  idmap::IdMap map = idmap::readIdMap((dir / "out/symbol.map.json").string());
  EXPECT_EQ(map.input, fixture("symbol.gxl"));
  EXPECT_FALSE(map.directed);
  // In this fixture the original identifiers happen to equal the positions; network.gml further
  // down has names that differ from them.
  EXPECT_EQ(map.nodes, (std::vector<std::string>{"0", "1", "2"}));
  ASSERT_EQ(map.edges.size(), 3u);
  EXPECT_EQ(map.edges[2].source, "2");
  EXPECT_EQ(map.edges[2].target, "0");
  // Only parts of the report are compared, because the file names in it carry the fixture
  // directory of the machine.
  for (const char *line :
       {"edge attribute \"angle0\": string values read as numbers; 1 that is not a number counts as missing\n",
        "symbol.gxl:34: edge attribute \"angle0\": \"?\" is not a finite number; counted as missing\n",
        "warning: edge attribute \"angle1\" missing on 2 of 3 edges (in 1 of 1 graph); 0 used there\n",
        "node features (5): type_circle type_corner type_endpoint x y\n",
        "graphimport: 1 graph from 1 file written to out\n"})
    EXPECT_TRUE(contains(run.err, line)) << line << " in\n" << run.err;
}

TEST(Graphimport, WritesEachGraphOfAFileAndSaysWhenTheyAreDirected) {
  ScratchDirectory dir;
  writeText(dir / "two.graphml",
            "<graphml><graph edgedefault='directed'><node id='a'/><node id='b'/><edge source='b' target='a'/></graph>\n"
            "<graph edgedefault='directed'><node id='c'/></graph></graphml>\n");
  RunResult run = graphimport({"-o", ".", "two.graphml"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // A file with several graphs gives one output per graph, numbered from 1 after the input's stem.
  // Node ids restart at 0 in each: a is 0 and b is 1, so the edge from b to a has source 1 and
  // target 0, its direction kept.
  EXPECT_EQ(fileText(dir / "two_1.gml"), "graph [\n  directed 1\n  node [ id 0 ]\n  node [ id 1 ]\n  edge [ source 1 target 0 ]\n]\n");
  EXPECT_EQ(fileText(dir / "two_2.gml"), "graph [\n  directed 1\n  node [ id 0 ]\n]\n");
  EXPECT_TRUE(idmap::readIdMap((dir / "two_1.map.json").string()).directed);
  EXPECT_TRUE(fs::exists(dir / "two_2.map.json"));
  EXPECT_TRUE(contains(run.err, "the graphs are directed: pass -d to kestrel")) << run.err;
}

TEST(Graphimport, LeavesOutMakesCategoricalAndFillsAsTold) {
  ScratchDirectory dir;
  // The output has the same file name as the input but goes to the scratch directory, so it does
  // not count as overwriting the fixture.
  RunResult run = graphimport({"-x", "weight", "-c", "capacity", "-o", ".", fixture("network.gml")}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // weight is gone, and the numeric capacity has become one feature per distinct value. Those
  // features are named from the text of the number, with its punctuation turned into underscores,
  // as in capacity_1_5E_2.
  EXPECT_EQ(fileText(dir / "network.gml"),
            "graph [\n"
            "  directed 1\n"
            "  node [ id 0 size 0.5 ]\n"
            "  node [ id 1 size -0.5 ]\n"
            "  node [ id 2 size 3.25 ]\n"
            "  edge [ source 0 target 1 capacity_1_5E_2 0 capacity_7 1 ]\n"
            "  edge [ source 2 target 0 capacity_1_5E_2 1 capacity_7 0 ]\n"
            "]\n");
  // Identifiers return unescaped, quotes included, in the order of the ids 0, 1 and 2 written
  // above.
  EXPECT_EQ(idmap::readIdMap((dir / "network.map.json").string()).nodes,
            (std::vector<std::string>{"alpha", "beta \"b\"", "gamma"}));
  EXPECT_TRUE(contains(run.err, "node attribute \"weight\": left out\n")) << run.err;

  // The argument of -m may begin with a minus sign and is not taken for an option. On this edge
  // angle0 is unreadable and angle1 absent, and both are filled with -1.5.
  run = graphimport({"-m", "-1.5", "-o", ".", fixture("symbol.gxl")}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(fileText(dir / "symbol.gml"), "  edge [ source 2 target 0 angle0 -1.5 angle1 -1.5 frequency 1 "))
      << fileText(dir / "symbol.gml");
}

TEST(Graphimport, ConverterReadsEveryImportedFixture) {
  for (const char *name : {"symbol.gxl", "letter.gxl", "molecule.graphml", "network.gml"}) {
    ScratchDirectory dir;
    RunResult run = graphimport({"-o", ".", fixture(name)}, dir);
    ASSERT_EQ(run.status, 0) << name << run.err;
    std::string graph = fs::path(name).stem().string() + ".gml";
    // The graph is given twice, as pattern and as target, so both sides surely have the same
    // features. An empty error stream is required too, as a warning alone would not change the
    // exit status.
    RunResult converted = runProgram(CORVEL_PATH, {graph, graph}, dir.path().string());
    EXPECT_EQ(converted.status, 0) << name << converted.err;
    EXPECT_FALSE(converted.out.empty()) << name;
    EXPECT_EQ(converted.err, "") << name;
  }
}

// One run of the program. message need only occur somewhere in the error output, while written
// must match exactly; an empty list also covers an output directory that was never created.
struct StatusCase {
  const char *what;
  std::vector<std::string> args;
  int status;
  const char *message;
  std::vector<std::string> written;  // files under out/ afterwards
};

// GoogleTest finds this through the type's namespace and prints the case by its description
// instead of its raw bytes.
void PrintTo(const StatusCase &c, std::ostream *out) { *out << c.what; }

class GraphimportStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GraphimportStatus, EndsWithItsStatusAndWritesOnlyWhatItShould) {
  const StatusCase &c = GetParam();
  ScratchDirectory dir;
  writeText(dir / "bad.gml", "graph [\n  node [ id 1 w NAN ]\n]\n");
  writeText(dir / "a.gml", "graph [ node [ id 1 w 2 ] ]\n");
  fs::create_directory(dir / "sub");
  writeText(dir / "sub/a.gxl", "<gxl><graph><node id='x'/></graph></gxl>");
  writeText(dir / "blocked", "a file where a directory is wanted");
  RunResult run = graphimport(c.args, dir);
  EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
  EXPECT_TRUE(contains(run.err, c.message)) << c.what << "\n" << run.err;
  std::vector<std::string> written;
  // A run may end before it creates out, and iterating over a missing directory would throw.
  if (fs::is_directory(dir / "out"))
    for (const fs::directory_entry &entry : fs::directory_iterator(dir / "out")) written.push_back(entry.path().filename());
  // Directory entries come in no particular order, so they are sorted to match the expected lists.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, c.written) << c.what;
}

// Status 1 means an input was refused, 2 a wrong command line and 3 an output that cannot be made.
// One refused input keeps the whole run from writing, even when a good one precedes it, as with
// a.gml before bad.gml. With -k the good inputs are written, but the status is still 1. Clashes
// between outputs, or of an output with an input, count as command line errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphimportStatus,
    ::testing::Values(
        StatusCase{"all written", {"-o", "out", "a.gml"}, 0, "1 graph from 1 file", {"a.gml", "a.map.json"}},
        StatusCase{"refused input", {"-o", "out", "a.gml", "bad.gml"}, 1, "bad.gml:2: value NAN of key w is not finite", {}},
        StatusCase{"refused input, keep going", {"-k", "-o", "out", "bad.gml", "a.gml"}, 1, "1 input refused", {"a.gml", "a.map.json"}},
        StatusCase{"missing input", {"-o", "out", "none.gxl"}, 1, "none.gxl: cannot open the file", {}},
        StatusCase{"directory as input", {"-o", "out", "sub"}, 1, "sub: is a directory", {}},
        StatusCase{"no output directory", {"a.gml"}, 2, "no output directory (-o)", {}},
        StatusCase{"no input", {"-o", "out"}, 2, "no input file", {}},
        StatusCase{"unknown option", {"-z", "-o", "out", "a.gml"}, 2, "unknown option -z", {}},
        StatusCase{"unknown format", {"-f", "dot", "-o", "out", "a.gml"}, 2, "unknown format dot", {}},
        StatusCase{"bad missing value", {"-m", "nan", "-o", "out", "a.gml"}, 2, "-m needs a finite number", {}},
        StatusCase{"same output twice", {"-o", "out", "a.gml", "sub/a.gxl"}, 2, "both a.gml and sub/a.gxl would be written to a.gml", {}},
        StatusCase{"output over an input", {"-o", ".", "a.gml"}, 2, "would overwrite the input a.gml", {}},
        StatusCase{"output directory blocked", {"-o", "blocked", "a.gml"}, 3, "cannot create the output directory blocked", {}}),
    [](const ::testing::TestParamInfo<StatusCase> &info) {
      // Test names may hold only letters, digits and underscores, so "refused input, keep going"
      // becomes refused_input__keep_going. The descriptions must stay distinct after this
      // replacement. The cast is needed because isalnum is undefined for negative char values.
      std::string name = info.param.what;
      for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A pattern imported with a target that contains it (pattern attributes in
// another order than the target's, node identifiers of their own) is found
// at cost 0, and the map files lead back to the original identifiers.
class RoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(RoundTrip, FindsThePlantedOccurrenceInTheOriginalIdentifiers) {
  ScratchDirectory dir;
  // Pattern and target go through one run so that they share a feature layout. Imported
  // separately, the same attribute could land at different positions and the costs would mean
  // nothing.
  RunResult imported = graphimport({"-o", "in", fixture(GetParam()), fixture("target.gxl")}, dir);
  ASSERT_EQ(imported.status, 0) << imported.err;
  RunResult converted = runProgram(CORVEL_PATH, {"in/pattern.gml", "in/target.gml"}, dir.path().string());
  ASSERT_EQ(converted.status, 0) << converted.err;
  // The converter prints the model on standard output, and the solver takes it as a file.
  writeText(dir / "model.txt", converted.out);
  RunResult solved = runProgram(KESTREL_PATH, {"model.txt"}, dir.path().string());
  ASSERT_EQ(solved.status, 0) << solved.err;

  std::istringstream lines(solved.out);
  std::string line, cost, nodes, edges;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests only the start of the line. A line that repeats a prefix would
    // replace the earlier one, so the last solution printed is the one checked.
    if (line.rfind("cost ", 0) == 0) cost = line.substr(5);
    if (line.rfind("nodes ", 0) == 0) nodes = line.substr(6);
    if (line.rfind("edges ", 0) == 0) edges = line.substr(6);
  }
  // Compared as text, so the solver's six decimals are part of what is expected.
  EXPECT_EQ(cost, "0.000000") << solved.out;
  idmap::IdMap pattern = idmap::readIdMap((dir / "in/pattern.map.json").string());
  idmap::IdMap target = idmap::readIdMap((dir / "in/target.map.json").string());
  std::vector<std::string> found;
  std::istringstream positions(nodes);
  // The i-th number on the nodes line is the target position matched to pattern node i. Both
  // positions are looked up in their own map, which gives pairs such as p0->t5. A position outside
  // a map makes at() throw instead of reading past the end.
  for (std::size_t i = 0, position; positions >> position; ++i)
    found.push_back(pattern.nodes.at(i) + "->" + target.nodes.at(position));
  EXPECT_EQ(found, (std::vector<std::string>{"p0->t5", "p1->t3", "p2->t1"})) << solved.out;
  std::vector<std::string> foundEdges;
  std::istringstream edgePositions(edges);
  // An edge without an original id shows as "?", which makes the comparison below fail with a
  // readable list.
  for (std::size_t position; edgePositions >> position;) foundEdges.push_back(target.edges.at(position).id.value_or("?"));
  EXPECT_EQ(foundEdges, (std::vector<std::string>{"s1", "s2"})) << solved.out;
}

INSTANTIATE_TEST_SUITE_P(PatternFormats, RoundTrip, ::testing::Values("pattern.gxl", "pattern.gml"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           // "pattern." has 8 characters, so gxl or gml is left; the dot could not
                           // stand in a test name.
                           return std::string(info.param).substr(8);  // the extension
                         });
