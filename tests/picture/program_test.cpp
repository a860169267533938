// draw-matches as a whole, on the fixture files and the example.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
// The trailing slash lets the tests append a bare file name.
const std::string kFixtures = std::string(PICTURE_FIXTURES) + "/";
const std::string kExamples = std::string(EXAMPLES_DIR) + "/";

// Makes one shell word of any text, for the command given to std::system. A single quote cannot be
// escaped inside single quotes, so the quoting is closed, an escaped quote added and the quoting
// reopened: it's becomes 'it'\''s'.
std::string quote(const std::string &word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads raw bytes, which the PNG signature check relies on. A file that cannot be opened yields an
// empty string, so a comparison with expected text fails instead of throwing.
std::string contents(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test an empty directory of its own and runs the program against it. Inputs made by a
// test and the pictures written both go there, so files() can show exactly what a run left behind.
class DrawMatches : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep tests that run at the same time in separate
    // processes out of each other's directory.
    dir_ = fs::temp_directory_path() / ("draw_matches_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an aborted run could have the same name if the process id comes round
    // again, and its files would upset the files() checks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // draw-matches with these arguments, standard input from `input` (a file).
  RunResult run(const std::vector<std::string> &args, const std::string &input = "/dev/null") const {
    return runProgram(DRAW_MATCHES, args, dir_.string(), nullptr, 0, input.c_str());
  }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  // Lists the top level only, directories included. Tests compare the whole set, so a stray
  // temporary file makes them fail as surely as a missing picture does.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// EXPECT is used because ASSERT needs a function returning void. After a parse failure the caller
// goes on with whatever document there is, and the message shows the first 200 characters of the
// text.
pugi::xml_document parsed(const std::string &svg) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(svg.c_str())) << svg.substr(0, 200);
  return doc;
}

// Collects the target nodes highlighted for one solution, found by its rank and not by its place
// in the picture. An unknown rank gives an empty set, and a circle without data-node would count
// as node 0, since as_int falls back to 0.
std::set<int> matchedNodes(const pugi::xml_document &doc, int rank) {
  std::set<int> nodes;
  std::string query = "/svg/g[@class='solution' and @data-rank='" + std::to_string(rank) + "']/circle[@class='matched-node']";
  for (pugi::xpath_node n : doc.select_nodes(query.c_str())) nodes.insert(n.node().attribute("data-node").as_int());
  return nodes;
}

TEST_F(DrawMatches, DrawsTheExampleAndRsvgRendersIt) {
  RunResult r = run({"-o", path("example.svg"), kExamples + "pattern.gml", kExamples + "target.gml",
               kFixtures + "example_solutions.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  pugi::xml_document doc = parsed(contents(path("example.svg")));
  EXPECT_EQ(matchedNodes(doc, 1), (std::set<int>{24, 11, 4, 32, 25, 7, 31, 12}));
  EXPECT_EQ(matchedNodes(doc, 3), (std::set<int>{22, 21, 30, 6, 20, 5, 29, 19}));
  EXPECT_EQ(doc.select_nodes("/svg/g[@class='pattern']").size(), 3u);
  EXPECT_EQ(doc.select_nodes("/svg/g[@class='target']//circle").size(), 62u);

  // The shell sends the converter's error output to a file, so the checks below can demand silence
  // as well as exit status 0: a mere warning about the SVG fails the test.
  std::string render = std::string(RSVG_CONVERT) + " -o " + quote(path("example.png")) + " " +
                       quote(path("example.svg")) + " 2>" + quote(path("rsvg.err"));
  EXPECT_EQ(std::system(render.c_str()), 0) << contents(path("rsvg.err"));
  // These eight bytes are the PNG signature; a missing or empty image gives a shorter string and
  // fails.
  EXPECT_EQ(contents(path("example.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(contents(path("rsvg.err")), "");
}

TEST_F(DrawMatches, ReadsStandardInputWritesStandardOutputAndSelectsSolutions) {
  // With only two file arguments the solutions come from standard input, and without -o the
  // picture goes to standard output.
  RunResult r = run({"-s", "2", kFixtures + "path_pattern.gml", kFixtures + "square_target.gml"},
              kFixtures + "three_solutions.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  pugi::xml_document doc = parsed(r.out);
  EXPECT_EQ(doc.select_nodes("/svg/g[@class='solution']").size(), 1u);
  // The selected solution keeps its rank: it is still 2, although it is the only one drawn.
  EXPECT_EQ(matchedNodes(doc, 2), (std::set<int>{4, 5, 6}));
}

TEST_F(DrawMatches, EachSolutionInAPictureOfItsOwn) {
  RunResult r = run({"--each", "-o", path("sol.svg"), "-s", "1,3", kFixtures + "path_pattern.gml",
               kFixtures + "square_target.gml", kFixtures + "three_solutions.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The rank goes in before the extension, so selecting 1 and 3 turns sol.svg into sol-1.svg and
  // sol-3.svg, and no plain sol.svg may appear.
  EXPECT_EQ(files(), (std::set<std::string>{"sol-1.svg", "sol-3.svg"}));
  pugi::xml_document first = parsed(contents(path("sol-1.svg"))), third = parsed(contents(path("sol-3.svg")));
  EXPECT_EQ(matchedNodes(first, 1), (std::set<int>{0, 1, 2}));
  // Solution 3 maps only two pattern nodes, so the third has no image to highlight.
  EXPECT_EQ(matchedNodes(third, 3), (std::set<int>{3, 0}));
  EXPECT_EQ(third.select_nodes("/svg/g[@class='solution']").size(), 1u);
  // Colours follow the selection, so the two pictures tell their solutions apart.
  EXPECT_STRNE(first.select_node("/svg/g[@class='solution']").node().attribute("data-colour").value(),
               third.select_node("/svg/g[@class='solution']").node().attribute("data-colour").value());
}

TEST_F(DrawMatches, MapFileLabelsAndGraphvizLayoutForGraphsWithoutCoordinates) {
  RunResult r = run({"--pattern-map", kFixtures + "path_pattern.map.json", kFixtures + "bare_pattern.gml",
               kFixtures + "square_target.gml", kFixtures + "three_solutions.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  pugi::xml_document doc = parsed(r.out);
  // If the note is missing, pugixml hands back an empty string through the null node, and the
  // searches below fail without a crash.
  std::string note = doc.select_node("/svg/text[@class='note']").node().text().get();
  EXPECT_NE(note.find("laid out by Graphviz"), std::string::npos) << note;
  EXPECT_NE(note.find("original identifiers"), std::string::npos) << note;
  // Only the pattern has a map file, so pattern node 1 shows its name from there while target node
  // 1 keeps its number.
  EXPECT_STREQ(doc.select_node("/svg/g[@class='pattern' and @data-rank='1']/text[@data-pattern-node='1']").node().text().get(),
               "corner \u2192 1");
}

TEST_F(DrawMatches, RefusesBadInputWithoutWritingAnything) {
  const std::string pattern = kFixtures + "path_pattern.gml", target = kFixtures + "square_target.gml",
                    solutions = kFixtures + "three_solutions.txt", empty = path("empty.txt"),
                    broken = path("broken.gml");
  // Opening the stream is enough to create the file, with no content.
  std::ofstream(empty).flush();
  // The outer bracket is left open, so the text ends inside the graph.
  std::ofstream(broken) << "graph [ directed 0 node [ id 0 x 1 ]";
  std::ofstream(path("picture.svg")) << "earlier picture";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{pattern, target, kFixtures + "outside_target.txt"}, 1,
       "outside_target.txt: solution 1: pattern node 2 is mapped to target node 9, but the target has 7 nodes"},
      {{pattern, target, empty}, 1, "empty.txt: no solutions"},
      {{"-x", "width", pattern, target, solutions}, 1, "path_pattern.gml: no node feature named 'width'"},
      {{"-s", "4", pattern, target, solutions}, 1, "three_solutions.txt: no solution 4 (it holds solutions 1 to 3)"},
      {{pattern, target, path("missing.txt")}, 1, "missing.txt: cannot open the solutions file"},
      {{"--target-map", kFixtures + "path_pattern.map.json", pattern, target, solutions}, 1,
       "path_pattern.map.json: the map lists 3 nodes, but"},
      {{"--pattern-map", solutions, pattern, target, solutions}, 1, "three_solutions.txt: not a JSON map file"},
      {{broken, target, solutions}, 1, "broken.gml"},
      {{path("nothing.gml"), target, solutions}, 1, "nothing.gml"},
      {{target, pattern, solutions}, 1, "solution 1: 'nodes' lists 3 entries, but the pattern has 7 nodes"},
      {{"--frame", pattern, target}, 2, "unknown option '--frame'"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    // Each case aims at a picture that already exists, so a program that opened its output before
    // checking its input would destroy the earlier content.
    args.insert(args.begin(), {"-o", path("picture.svg")});
    RunResult r = run(args);
    // Status 1 stands for bad input and 2 for a wrong command line; the next test expects 3 for
    // output that cannot be written.
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the program's name.
    EXPECT_EQ(r.err.rfind("draw-matches: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(contents(path("picture.svg")), "earlier picture") << c.message;
    EXPECT_EQ(files(), (std::set<std::string>{"empty.txt", "broken.gml", "picture.svg"})) << c.message;
  }
}

TEST_F(DrawMatches, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
  RunResult r = run({"-o", path("no/such/dir/p.svg"), kFixtures + "path_pattern.gml", kFixtures + "square_target.gml",
               kFixtures + "three_solutions.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("no/such/dir/p.svg"), std::string::npos) << r.err;
  fs::create_directories(path("p.svg"));  // a directory where the picture should go
  r = run({"-o", path("p.svg"), kFixtures + "path_pattern.gml", kFixtures + "square_target.gml",
           kFixtures + "three_solutions.txt"});
  EXPECT_EQ(r.status, 3);
  // Both runs share the directory, so this also shows that the first one did not create the
  // missing parent "no" and that neither left a temporary file.
  EXPECT_EQ(files(), std::set<std::string>{"p.svg"});
}

}  // namespace
