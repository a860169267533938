// corvel as a whole: command lines run against the fixture files, compared
// byte for byte on standard output and standard error, with the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "corvel_run.h"

namespace {

// Reads a file byte for byte, so that line ends are compared as they are. A file that cannot be
// opened gives an empty string and no error of its own, so a misspelt name shows up as output that
// differs from nothing.
std::string fixture(const std::string &relative) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One command line and what it must give. The name also becomes part of the gtest name, so it has
// to be unique and made of letters, digits and underscores.
struct RunCase {
  const char *name;
  std::vector<std::string> args;  // relative to the fixture folder
  const char *expectedOut;        // file under expected/, or "" for no output
  const char *expectedErr;
  // In these cases 0 goes with a written model, even if there are warnings on standard error; 1
  // with input that cannot be parsed or an integer out of range; 2 with a failed read; 3 with a
  // failed write; and 255 with a wrong command line, files that cannot be opened, or graphs whose
  // identifiers or feature counts do not fit.
  int status;
  // On Linux /dev/full opens normally but fails writes as if the disk were full; "-" is used by
  // the case with standard output closed. Neither leaves output to compare, so expectedOut is ""
  // with both.
  const char *stdoutPath = nullptr;  // standard output elsewhere than a capture file
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class CorvelRuns : public testing::TestWithParam<RunCase> {};

TEST_P(CorvelRuns, OutputErrorsAndStatus) {
  const RunCase &c = GetParam();
  RunResult r = runCorvel(c.args, FIXTURE_DIR, c.stdoutPath);
  EXPECT_EQ(r.status, c.status);
  // The first character tells a file name from "". An empty name still demands that nothing was
  // written; it does not switch the comparison off.
  EXPECT_EQ(r.out, *c.expectedOut ? fixture(std::string("expected/") + c.expectedOut) : "");
  // Compared for successful runs as well, so a warning that appears or disappears fails the case
  // even with status 0 and an unchanged model.
  EXPECT_EQ(r.err, *c.expectedErr ? fixture(std::string("expected/") + c.expectedErr) : "");
}

// Strings and not literals, so that G + "name.gml" joins them: two literals cannot be added.
const std::string G = "graphs/";
const std::string W = "weights/";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvelRuns,
    testing::Values(
        // Command line
        RunCase{"no_arguments", {}, "", "usage.err", 255},
        RunCase{"one_argument", {G + "fig_pattern.gml"}, "", "usage.err", 255},
        RunCase{"graphs_missing", {"missing1.gml", "missing2.gml"}, "", "open_errors_graphs.err", 255},
        RunCase{"distance_weights_missing", {G + "fig_pattern.gml", G + "fig_target.gml", "missing.w"}, "",
                "open_error_distance.err", 255},
        RunCase{"creation_weights_missing",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "fig_distance.w", "missing.w"}, "",
                "open_error_creation.err", 255},
        RunCase{"all_missing", {"missing1.gml", "missing2.gml", "missing3.w", "missing4.w"}, "",
                "open_errors_all.err", 255},
        RunCase{"fifth_argument_ignored",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "fig_distance.w", W + "fig_creation.w",
                 "not-a-file"},
                "figures_weighted.out", "", 0},
        // Worked examples and figures
        RunCase{"worked_model", {G + "worked_pattern.gml", G + "worked_target.gml"}, "worked_model.out", "", 0},
        RunCase{"figures_plain", {G + "fig_pattern.gml", G + "fig_target.gml"}, "figures_plain.out", "", 0},
        RunCase{"figures_distance_only",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "fig_distance.w"}, "figures_distance_only.out",
                "", 0},
        RunCase{"figures_weighted",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "fig_distance.w", W + "fig_creation.w"},
                "figures_weighted.out", "", 0},
        RunCase{"figures_negated_weights",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "fig_distance_negated.w",
                 W + "fig_creation_negated.w"},
                "figures_negated.out", "", 0},
        RunCase{"weights_without_names_or_default",
                {G + "fig_pattern.gml", G + "fig_target.gml", W + "keywords_only.w"},
                "figures_no_listed_weights.out", "figures_no_listed_weights.err", 0},
        RunCase{"weights_worked_example", {G + "parse_example.gml", G + "parse_example.gml", W + "worked.w"},
                "weights_worked_example.out", "weights_worked_example.err", 0},
        RunCase{"unused_weights_in_both_files",
                {G + "parse_example.gml", G + "parse_example.gml", W + "unused.w", W + "unused.w"},
                "unused_both_files.out", "unused_both_files.err", 0},
        RunCase{"name_used_by_target_only", {G + "name_a.gml", G + "name_b.gml", W + "name_b.w"},
                "target_name_used.out", "target_name_used.err", 0},
        RunCase{"infinite_values",
                {G + "infinite_pattern.gml", G + "infinite_target.gml", W + "x_one.w", W + "x_one.w"},
                "infinite_values.out", "", 0},
        // Shapes of graphs
        RunCase{"empty_graphs", {G + "empty.gml", G + "empty.gml"}, "empty_graphs.out", "", 0},
        RunCase{"target_without_nodes", {G + "featureless.gml", G + "empty.gml"}, "featureless_vs_empty.out", "",
                0},
        RunCase{"pattern_without_nodes", {G + "empty.gml", G + "featureless.gml"}, "empty_vs_featureless.out", "",
                0},
        // Identifiers: edge ends written as the positions of the nodes they name
        RunCase{"identifiers_permuted", {G + "ids_permuted.gml", G + "ids_from_ten.gml"}, "ids_permuted.out", "", 0},
        RunCase{"identifier_repeated", {G + "odd_ids.gml", G + "fig_target.gml"}, "", "ids_repeated.err", 255},
        RunCase{"edge_end_names_no_node", {G + "fig_pattern.gml", G + "ids_dangling.gml"}, "", "ids_dangling.err",
                255},
        RunCase{"node_counts_differ", {G + "fig_pattern.gml", G + "one_feature.gml"}, "",
                "node_count_mismatch.err", 255},
        RunCase{"pattern_without_nodes_against_features", {G + "empty.gml", G + "fig_target.gml"}, "",
                "node_count_mismatch.err", 255},
        RunCase{"target_edges_carry_more", {G + "edges_one.gml", G + "edges_two.gml"},
                "edge_counts_target_more.out", "", 0},
        RunCase{"target_edges_carry_fewer", {G + "edges_two.gml", G + "edges_one.gml"}, "",
                "edge_counts_target_fewer.err", 255},
        RunCase{"target_edges_featureless", {G + "edges_one.gml", G + "edges_none_featured.gml"}, "",
                "edge_counts_target_featureless.err", 255},
        RunCase{"too_many_node_features", {G + "too_many_node.gml", G + "fig_target.gml"}, "", "too_many_node.err",
                255},
        RunCase{"too_many_edge_features", {G + "fig_pattern.gml", G + "too_many_edge.gml"}, "",
                "too_many_edge.err", 255},
        RunCase{"too_few_node_features", {G + "fig_pattern.gml", G + "too_few_node.gml"}, "", "too_few_node.err",
                255},
        RunCase{"too_few_edge_features", {G + "too_few_edge.gml", G + "fig_target.gml"}, "", "too_few_edge.err",
                255},
        // Reading errors
        RunCase{"syntax_error_after_actions",
                {G + "syntax_after_actions.gml", G + "fig_target.gml", W + "keywords_only.w"}, "",
                "syntax_after_actions.err", 1},
        RunCase{"name_without_number", {G + "name_without_number.gml", G + "fig_target.gml"}, "",
                "syntax_error.err", 1},
        RunCase{"weights_file_in_graph_form", {G + "fig_pattern.gml", G + "fig_target.gml", G + "fig_pattern.gml"},
                "", "syntax_error.err", 1},
        RunCase{"graph_file_in_weights_form", {W + "fig_distance.w", G + "fig_target.gml"}, "",
                "too_many_node.err", 255},
        RunCase{"target_file_in_weights_form", {G + "fig_pattern.gml", W + "fig_distance.w"}, "",
                "too_many_node.err", 255},
        RunCase{"graph_file_in_weights_form_without_entries", {W + "keywords_only.w", G + "fig_target.gml"}, "",
                "syntax_error.err", 1},
        RunCase{"weights_error_stops_before_graphs",
                {G + "too_many_node.gml", G + "fig_target.gml", W + "missing_edge_keyword.w"}, "",
                "syntax_error.err", 1},
        RunCase{"directory_as_graph_file", {".", "."}, "", "read_failure.err", 2},
        RunCase{"integer_out_of_range", {G + "integer_out_of_range.gml", G + "fig_target.gml"}, "",
                "integer_out_of_range.err", 1},
        RunCase{"model_cannot_be_written", {G + "worked_pattern.gml", G + "worked_target.gml"}, "",
                "write_failure.err", 3, "/dev/full"},
        RunCase{"standard_output_closed", {G + "worked_pattern.gml", G + "worked_target.gml"}, "",
                "closed_output.err", 3, "-"}),
    [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });
// clang-format on

}  // namespace

namespace {

// A model larger than the writer's buffer, with integer distances whose
// text is known without the converter's arithmetic: every row, boundary
// and block must come out whole and in order.
TEST(CorvelLargeModel, StreamsEveryEntryInOrder) {
  // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dirTemplate[] = "/tmp/corvel-large-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  // The edges must not outnumber the nodes of their graph, because edge i starts at node i. The
  // two matrices hold 40 * 4000 + 30 * 2000 = 220000 entries.
  const int patternNodes = 40, targetNodes = 4000, patternEdges = 30, targetEdges = 2000;

  // Each node and edge gets a single feature, its index modulo 1000, written as an integer for
  // nodes and as a real number for edges. The target of edge i is (i * 7) % nodes: in the pattern,
  // edge 6 goes to 42 % 40 = 2. The stream is closed when the lambda returns, so the files are
  // complete before corvel reads them.
  auto writeGraph = [&](const std::string &path, int nodes, int edges, int modulus) {
    std::ofstream out(path);
    out << "graph [ directed 1\n";
    for (int i = 0; i < nodes; ++i) out << "node [ id " << i << " x " << i % modulus << " ]\n";
    for (int i = 0; i < edges; ++i)
      out << "edge [ source " << i << " target " << i * 7 % nodes << " w " << i % modulus << ".0 ]\n";
    out << "]\n";
  };
  writeGraph(dir + "/p.gml", patternNodes, patternEdges, 1000);
  writeGraph(dir + "/t.gml", targetNodes, targetEdges, 1000);

  // The expected text of one graph. No weights files are given, so each node and edge is expected
  // at the same creation cost. The edge ends repeat the formula of writeGraph and must change with
  // it; identifiers equal positions here, so no translation shows.
  auto graphBlock = [](int nodes, int edges) {
    std::string text = "Graph {\nnbVertices = " + std::to_string(nodes) + "\ncreationCost {\n";
    for (int i = 0; i < nodes; ++i) text += "\t1000000000.000000\n";
    text += "}\nnbEdges = " + std::to_string(edges) + " {\n";
    for (int i = 0; i < edges; ++i) text += "\t" + std::to_string(i) + " -> " + std::to_string(i * 7 % nodes) + "\n";
    text += "}\ncreationCost {\n";
    for (int i = 0; i < edges; ++i) text += "\t1000000000.000000\n";
    return text + "}\n}\n";
  };
  // With one feature and no weights, the distance is the absolute difference of the two values.
  // Row 3 and column 1005 give |3 - 5| = 2, written as 2.000000. The 1000 must stay equal to the
  // modulus passed to writeGraph. Adding the zeros as text keeps floating-point formatting out of
  // the expectation.
  auto matrix = [](const char *opening, int rows, int columns) {
    std::string text = opening;
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) text += "\t" + std::to_string(std::abs(i % 1000 - j % 1000)) + ".000000";
      text += "\n";
    }
    return text + "}\n";
  };
  std::string expected = graphBlock(patternNodes, patternEdges) + graphBlock(targetNodes, targetEdges) +
                         matrix("VerticesDistances {\n", patternNodes, targetNodes) +
                         matrix("EdgesDistances {\n", patternEdges, targetEdges);
  // Stops the test if smaller sizes bring the model down to 2 MiB or less, where it might no
  // longer show what it is for. An entry takes at least 9 bytes, and 11 when the distance has
  // three digits.
  ASSERT_GT(expected.size(), 2u << 20);

  RunResult r = runCorvel({dir + "/p.gml", dir + "/t.gml"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // A plain comparison and not EXPECT_EQ, which on a difference would print both texts, megabytes
  // of them.
  EXPECT_TRUE(r.out == expected) << "output of " << r.out.size() << " bytes differs from the expected "
                                 << expected.size();
  // The files go first, since rmdir removes only an empty directory.
  std::remove((dir + "/p.gml").c_str());
  std::remove((dir + "/t.gml").c_str());
  rmdir(dir.c_str());
}

}  // namespace

namespace {

// Memory running out while a graph is read: a message and status 4, and
// no model. The sanitizers reserve far more address space than any limit
// that would show this, so only the plain build runs it.
TEST(CorvelMemory, ExhaustionEndsWithAMessageAndNoModel) {
#ifdef CORVEL_SANITIZED
  // GTEST_SKIP returns from the test, so the rest is compiled in this build but not run.
  GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
  // 16 MiB, passed to both runs below. It has to be enough for the small run and too little for
  // the huge graph.
  const unsigned long limit = 16ul << 20;
  char name[] = "/tmp/corvel-huge-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string text = "graph [ directed 1 node [ id 0 ";
  // Two million features on a single node make about 8 MB of text. Under the limit that leaves
  // less than 9 bytes of address space for each feature, even before the program's own code and
  // libraries are counted.
  for (int i = 0; i < 2000000; ++i) text += "a 1 ";
  text += "] ]\n";
  // Checks the whole length, because write may store less than asked. A graph cut short could fail
  // as a syntax error and not for lack of memory.
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);

  // The same limit leaves room for an ordinary run.
  RunResult small = runCorvel({"graphs/worked_pattern.gml", "graphs/worked_target.gml"}, FIXTURE_DIR, nullptr, limit);
  // Shows that the limit alone does not break corvel, so the failure of the next run comes from
  // the size of its graph.
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.out, fixture("expected/worked_model.out"));

  RunResult huge = runCorvel({name, "graphs/fig_target.gml"}, FIXTURE_DIR, nullptr, limit);
  EXPECT_EQ(huge.status, 4);
  EXPECT_EQ(huge.err, "ERROR: out of memory\n");
  // Not even the start of a model may be written, or a program reading the output could take it
  // for a result.
  EXPECT_EQ(huge.out, "");
  unlink(name);
}

}  // namespace

#ifdef KESTREL_PATH
namespace {

// Graphs whose identifiers are not their positions, matched by the solver
// against the same graph: a path written centre first against the same path
// numbered in order, and a graph numbered from 10 against itself. Each match
// costs nothing and maps every node onto its counterpart (by position).
TEST(CorvelIdentifiers, GraphsMatchThemselvesThroughTheSolver) {
  // The last two fields are whole lines expected in the solver's output, with the target position
  // for each pattern node or edge in order.
  struct Case {
    const char *pattern;
    const char *target;
    const char *nodes;
    const char *edges;
  };
  // In the first pair the centre of the path is pattern node 0 but target node 1, so the node line
  // begins with 1 and its two neighbours go to 0 and 2. In the second the answer is 0 1 2 3 and
  // not identifiers from 10 on, because the model carries positions.
  for (const Case &c :
       {Case{"graphs/ids_permuted.gml", "graphs/ids_path_plain.gml", "nodes 1 0 2\n", "edges 0 1\n"},
        Case{"graphs/ids_from_ten.gml", "graphs/ids_from_ten.gml", "nodes 0 1 2 3\n", "edges 0 1 2\n"}}) {
    char model[] = "/tmp/corvel-model-XXXXXX";
    int fd = mkstemp(model);
    ASSERT_GE(fd, 0);
    // mkstemp is used just to reserve a unique name. The descriptor is not needed, since the runs
    // below are given the path.
    close(fd);
    // The model goes straight into the file, as the stdoutPath argument.
    RunResult convert = runCorvel({c.pattern, c.target}, FIXTURE_DIR, model);
    // ASSERT, because solving the result of a failed conversion would only add misleading
    // failures.
    ASSERT_EQ(convert.status, 0) << convert.err;
    RunResult solve = runProgram(KESTREL_PATH, {}, FIXTURE_DIR, nullptr, 0, model);
    EXPECT_EQ(solve.status, 0) << solve.err;
    // The two lines are searched as one string, so the zero cost must directly follow the optimal
    // status. Searching, not comparing the whole output, leaves the solver free to print other
    // lines.
    EXPECT_NE(solve.out.find("status optimal\ncost 0.000000\n"), std::string::npos) << c.pattern << ":\n" << solve.out;
    // The newline at the end of the expected text keeps a longer list that merely begins with the
    // same numbers from matching.
    EXPECT_NE(solve.out.find(c.nodes), std::string::npos) << c.pattern << ":\n" << solve.out;
    EXPECT_NE(solve.out.find(c.edges), std::string::npos) << c.pattern << ":\n" << solve.out;
    unlink(model);
  }
}

}  // namespace
#endif
