// The reading library as other programs use it: several readers at once,
// positions of tokens and errors, feature names, the writer on any stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "graph_reader.h"
#include "harness.h"

namespace {

const std::string kPattern =
    "graph [\n  directed 1\n  node [ id 0 w 1 h 2 ]\n  node [ id 1 w 3 h 0.5 ]\n"
    "  edge [ source 0 target 1 len 10 ]\n]\n";
const std::string kTarget =
    "graph [ directed 1 node [ id 0 w 2 h 2 ] node [ id 1 w 1 h 1 ] node [ id 2 w 3 h 1 ]\n"
    "edge [ source 2 target 0 len 4 ] edge [ source 1 target 2 len 9 ] ]\n";
// Leaves h without a weight and gives one to an edge feature, unused, that neither graph has;
// these two gaps produce the two warnings checked below.
const std::string kWeights = "nodes_features_weights w 2 edges_features_weights len 0.5 unused 1\n";

// Flushes what was written and returns to the start, then reads in pieces until fread gives 0.
// Appending exactly n bytes keeps a short last piece right and null bytes intact.
std::string contents(FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
}

// The cost model and the messages of one conversion of the texts above.
struct Converted {
  std::string model;
  std::string messages;
};

// Runs a whole conversion with a reader and streams of its own, so that calls share only the
// constant texts; the thread test relies on this to call it in parallel.
Converted convertAndWrite() {
  Converted run;
  GraphReader reader([&](std::string_view text) { run.messages.append(text); });
  // The fourth, empty entry means no second weights file is given. The reader does not close the
  // streams, so the caller closes them once the conversion is done.
  ConversionFiles files{{fileWith(kPattern), "p"}, {fileWith(kTarget), "t"}, {fileWith(kWeights), "w"}, {}};
  Conversion conversion = reader.readConversion(files);
  FILE *out = std::tmpfile();
  writeCostModel(conversion, out);
  reportUnusedWeights(conversion, [&](std::string_view text) { run.messages.append(text); });
  run.model = contents(out);
  for (FILE *f : {out, files.pattern.file, files.target.file, files.distanceWeights.file}) std::fclose(f);
  return run;
}

TEST(Reader, ReadersInSeveralThreadsGiveTheSameResults) {
  const Converted single = convertAndWrite();
  // Guards the comparisons below: without it, runs that all produced an empty model would count as
  // equal.
  ASSERT_NE(single.model.find("VerticesDistances {\n"), std::string::npos);
  EXPECT_EQ(single.messages,
            "WARNING: the node feature h has no specified weight, we use default: 0.0\n"
            "WARNING: the edge feature unused in the optional weight file has never been used\n");
  // Sized before the threads start, since each thread keeps a reference to its element and growth
  // would move the elements.
  std::vector<Converted> runs(8);
  std::vector<std::thread> threads;
  for (Converted &run : runs)
    threads.emplace_back([&run] {
      // Twenty rounds in eight threads make 160 conversions; the last one of each thread is kept
      // for comparison.
      for (int i = 0; i < 20; ++i) run = convertAndWrite();
    });
  for (std::thread &t : threads) t.join();
  for (const Converted &run : runs) {
    EXPECT_EQ(run.model, single.model);
    EXPECT_EQ(run.messages, single.messages);
  }
}

TEST(Reader, WritesTheSameModelToAStreamWithoutDescriptor) {
  const Converted reference = convertAndWrite();
  GraphReader reader(nullptr);
  ConversionFiles files{{fileWith(kPattern), "p"}, {fileWith(kTarget), "t"}, {fileWith(kWeights), "w"}, {}};
  Conversion conversion = reader.readConversion(files);
  char *text = nullptr;
  std::size_t size = 0;
  // A POSIX memory stream has no file descriptor behind it, so a writer that needed one would fail
  // here. text and size are certain to be up to date only after fflush or fclose, hence the close
  // before the comparison; the buffer is the caller's to free.
  FILE *memory = open_memstream(&text, &size);
  writeCostModel(conversion, memory);
  std::fclose(memory);
  EXPECT_EQ(std::string(text, size), reference.model);
  std::free(text);
  for (FILE *f : {files.pattern.file, files.target.file, files.distanceWeights.file}) std::fclose(f);
}

TEST(Reader, KeepsFeatureNamesByPositionAndEdgeEndsAsPositions) {
  GraphReader reader(nullptr);
  FILE *file = fileWith(kTarget);
  Graph graph = reader.readGraph(InputFile{file, "t"});
  std::fclose(file);
  EXPECT_EQ(graph.nodeFeatureNames, (std::vector<std::string>{"w", "h"}));
  EXPECT_EQ(graph.edgeFeatureNames, (std::vector<std::string>{"len"}));
  ASSERT_EQ(graph.edges.size(), 2u);
  EXPECT_EQ(graph.sourcePosition(0), 2);
  EXPECT_EQ(graph.targetPosition(0), 0);

  // In the first graph ids and positions coincide, so it could not tell them apart. Here id 5
  // stands at position 0 and id -3 at position 1: the edge keeps -3 and 5 as its ends, while the
  // position functions give 1 and 0.
  FILE *renumbered = fileWith("graph [ directed 0 node [ id 5 ] node [ id -3 ] edge [ source -3 target 5 ] ]");
  Graph other = reader.readGraph(InputFile{renumbered, "r"});
  std::fclose(renumbered);
  EXPECT_EQ(other.edges[0].source, -3);  // as written
  EXPECT_EQ(other.sourcePosition(0), 1);
  EXPECT_EQ(other.targetPosition(0), 0);
}

TEST(Reader, ReadsAWeightsFileAlone) {
  GraphReader reader(nullptr);
  FILE *file = fileWith(kWeights);
  OptionalData creation = reader.readWeights(InputFile{file, "w"}, WeightRole::creation);
  std::fclose(file);
  EXPECT_EQ(creation.nodeWeightNames, (std::vector<std::string>{"w"}));
  EXPECT_EQ(creation.edgeWeights, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(creation.nodeScalar, 1e9);
  EXPECT_EQ(creation.provided, 1);
}

TEST(Reader, ReportsEveryTokenWithItsOffset) {
  GraphReader reader(nullptr);
  std::vector<std::string> seen;
  // Has to be set before the read. Each entry has the form kind@offset+length'text' and is built
  // as a separate string, so it does not depend on the token after the callback returns.
  reader.setTokenObserver([&](const Token &token) {
    seen.push_back(std::string(token.kindName) + "@" + std::to_string(token.offset) + "+" +
                   std::to_string(token.length) + "'" + std::string(token.text) + "'");
  });
  // The comma is skipped without a token yet counts in the offsets: "directed 0" covers bytes 9 to
  // 18, the comma is 19, the space 20, and node starts at 21. The end comes at 45, the length of
  // the text, with length 0.
  FILE *file = fileWith("graph [\n directed 0, node [ id 7 x_1 2.5 ] ]\n");
  reader.readGraph(InputFile{file, "g"});
  std::fclose(file);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"GRAPH@0+5'graph'",
                                      "OPEN_BRACKET@6+1'['",
                                      "DIRECTED@9+10'directed 0'",
                                      "NODE@21+4'node'",
                                      "OPEN_BRACKET@26+1'['",
                                      "ID@28+2'id'",
                                      "INTEGER@31+1'7'",
                                      "NAME@33+3'x_1'",
                                      "REAL@37+3'2.5'",
                                      "CLOSE_BRACKET@41+1']'",
                                      "CLOSE_BRACKET@43+1']'",
                                      "END_OF_INPUT@45+0''"}));
}

struct ErrorCase {
  const char *text;
  int status;
  long long offset;
  const char *found;  // "" when the grammar does not say
  std::vector<std::string> expected;
};

void PrintTo(const ErrorCase &c, std::ostream *os) { *os << '\'' << c.text << '\''; }

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

// Failures carry the status, the file and the place; the same reader then
// reads a good file.
TEST_P(ReaderErrors, CarryStatusPlaceAndWhatWasExpected) {
  const ErrorCase &c = GetParam();
  GraphReader reader(nullptr);
  FILE *file = fileWith(c.text);
  try {
    reader.readGraph(InputFile{file, "bad.gml"});
    ADD_FAILURE() << "accepted";
  } catch (const ConversionError &error) {
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.file, "bad.gml");
    EXPECT_EQ(error.offset, c.offset);
    // Grammar errors carry what was found and expected; range and feature-count failures must
    // leave syntax empty, so its presence is asserted before it is read.
    if (*c.found) {
      ASSERT_TRUE(error.syntax.has_value());
      EXPECT_EQ(error.message(), "\nParsing error : syntax error\n");
      EXPECT_EQ(error.syntax->found, c.found);
      EXPECT_EQ(error.syntax->expected, c.expected);
    } else {
      EXPECT_FALSE(error.syntax.has_value());
    }
  }
  std::fclose(file);
  FILE *good = fileWith(kPattern);
  // Nothing of the failed read may remain: leftover nodes would make the count differ from the 2
  // of kPattern.
  EXPECT_EQ(reader.readGraph(InputFile{good, "good.gml"}).nbNodes, 2);
  std::fclose(good);
}

// Offsets point at the offending token. In the last case the first node has one feature and the
// second node gets two; the name b is at 53, but the error is placed at its value, at 55. An input
// that ends too early is reported at its length, 36 in the third case. The order of the expected
// kinds matters, as the vectors are compared element by element.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ReaderErrors,
    testing::Values(
        ErrorCase{"graph [ directed 1 node [ id 0 ] edge [ source 0 ] ]", 1, 49, "CLOSE_BRACKET", {"TARGET"}},
        ErrorCase{"graph [ directed 1 node [ id 0 a ] ]", 1, 33, "CLOSE_BRACKET", {"INTEGER", "REAL"}},
        ErrorCase{"graph [ directed 1 node [ id 0 a 1 ]", 1, 36, "END_OF_INPUT", {"NODE", "EDGE", "CLOSE_BRACKET"}},
        ErrorCase{"graph [ directed 1 node [ id 99999999999 ] ]", 1, 29, "", {}},
        ErrorCase{"graph [ directed 1 node [ id 0 a 1 ] node [ id 1 a 1 b 2 ] ]", 255, 55, "", {}}));

TEST(Reader, ReadsAConversionFromPaths) {
  const std::string dir = FIXTURE_DIR;
  GraphReader reader(nullptr);
  Conversion conversion = reader.readConversion(
      dir + "/graphs/fig_pattern.gml", dir + "/graphs/fig_target.gml", dir + "/weights/fig_distance.w");
  EXPECT_EQ(conversion.distanceWeights->provided, 1);
  EXPECT_EQ(conversion.creationWeights->provided, 0);
  EXPECT_EQ(conversion.graph1.nodeFeatureNames, (std::vector<std::string>{"x", "y"}));
  try {
    reader.readConversion(dir + "/graphs/fig_pattern.gml", dir + "/graphs/fig_target.gml", "", dir + "/none.w");
    ADD_FAILURE() << "accepted";
  } catch (const ConversionError &error) {
    // A file that cannot be opened ends the read with 255, not the 1 of a syntax error, and the
    // message says which role the file had.
    EXPECT_EQ(error.status(), 255);
    EXPECT_EQ(error.message(), "ERROR: could not open creation cost weights file: " + dir + "/none.w\n");
  }
}

TEST(Reader, OpeningAMissingFileIsAnError) {
  GraphReader reader(nullptr);
  try {
    reader.readGraph(std::string("/nonexistent/graph.gml"));
    ADD_FAILURE() << "accepted";
  } catch (const ConversionError &error) {
    EXPECT_EQ(error.status(), 255);
    EXPECT_EQ(error.message(), "ERROR: could not open data file: /nonexistent/graph.gml\n");
  }
}

}  // namespace
