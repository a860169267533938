/*
 * Tests the two stages a solutions file goes through. readSolutions checks the form of the text
 * and turns it into Solution values without seeing any graph; checkSolutions then compares those
 * values with the pattern and target. Both report trouble by throwing an InputError, whose message
 * has to name the file and the place of the fault. One test feeds the reader with the solver's own
 * formatter, so a change of format on either side shows up here.
 */
#include "solutions.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "solution_output.h"

namespace {

using picture::InputError;
using picture::readSolutions;
using picture::Solution;
using namespace picture_test;

// Returns the refusal text, or "(accepted)" if reading succeeds; no expected message occurs in
// that word, so a wrongly accepted text fails the search.
std::string messageOf(const std::string &text) {
  try {
    readSolutions(text, "sol.txt");
  } catch (const InputError &error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(SolutionReading, ReadsWhatTheSolverWrites) {
  // Each Matching holds node images first, then edge images, with -1 for a deleted element. Both
  // have to survive the trip through text.
  kestrel::Matching first{{3, 5, -1}, {4, -1}}, second{{0, 1, 2}, {0, 1}};
  std::string text = kestrel::formatSolution(1, true, 12.5, first) + kestrel::formatSolution(2, false, -0.25, second);
  std::vector<Solution> solutions = readSolutions(text, "sol.txt");
  ASSERT_EQ(solutions.size(), 2u);
  EXPECT_EQ(solutions[0].rank, 1);
  EXPECT_TRUE(solutions[0].optimal);
  // The cost is kept twice, as the text that was read and as a number. 12.5 and -0.25 are exact in
  // binary, so plain equality works.
  EXPECT_EQ(solutions[0].costText, "12.500000");
  EXPECT_EQ(solutions[0].cost, 12.5);
  EXPECT_EQ(solutions[0].nodes, first.nodes);
  EXPECT_EQ(solutions[0].edges, first.edges);
  EXPECT_EQ(solutions[1].rank, 2);
  EXPECT_FALSE(solutions[1].optimal);
  EXPECT_EQ(solutions[1].cost, -0.25);
  EXPECT_EQ(solutions[1].nodes, second.nodes);
}

TEST(SolutionReading, AcceptsBlankLinesBetweenBlocksCarriageReturnsAndEmptyLists) {
  // Ranks need not start at 1 or be consecutive, as 2 followed by 5 shows. Tabs and repeated
  // spaces separate words, a line of only blanks counts as blank, and the last line may lack its
  // newline.
  std::vector<Solution> s =
      readSolutions("\n\nsolution 2\r\nstatus optimal\r\ncost 0.000000\r\nnodes\r\nedges\r\n\n \t\nsolution 5\n"
                    "status  feasible\ncost\t3\nnodes -\nedges", "sol.txt");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].rank, 2);
  EXPECT_TRUE(s[0].nodes.empty());
  EXPECT_TRUE(s[0].edges.empty());
  EXPECT_EQ(s[1].rank, 5);
  // A dash is an entry of its own, read as -1, whereas a bare "nodes" line gives an empty list.
  EXPECT_EQ(s[1].nodes, std::vector<int>{-1});
  EXPECT_EQ(s[1].cost, 3);
}

TEST(SolutionReading, RefusesMalformedTextsNamingTheLine) {
  const std::string block = "solution 1\nstatus optimal\ncost 1.000000\nnodes 0 1\nedges 0\n";
  struct Case {
    std::string text;
    // Only a part of the message, so most cases leave out the file name. Entries count from 0,
    // which makes x entry 1 in "1 x 2". In the last case each unprintable byte is shown as a
    // question mark, and the literal is split there because two question marks and a quote would
    // form a trigraph.
    std::string message;
  } cases[] = {
      {"", "sol.txt: no solutions"},
      {"\n  \n", "sol.txt: no solutions"},
      {"kestrel: solution 1: cost 5", "sol.txt: line 1: expected 'solution NUMBER', found 'kestrel:'"},
      {"solution 0\n", "line 1: expected 'solution' and one whole number from 1 up"},
      {"solution -1\n", "line 1: expected 'solution' and one whole number from 1 up"},
      {"solution 99999999999\n", "line 1: expected 'solution' and one whole number"},
      {"solution 1 2\n", "line 1: expected 'solution' and one whole number"},
      {"solution 1\nstatus proven\n", "line 2: expected 'status optimal' or 'status feasible'"},
      {"solution 1\nstatus optimal\ncost nan\n", "line 3: expected 'cost' and a finite decimal number"},
      {"solution 1\nstatus optimal\ncost 1e5\n", "line 3: expected 'cost' and a finite decimal number"},
      {"solution 1\nstatus optimal\ncost 1.\n", "line 3: expected 'cost' and a finite decimal number"},
      {"solution 1\nstatus optimal\ncost .5\n", "line 3: expected 'cost' and a finite decimal number"},
      {"solution 1\nstatus optimal\ncost 1.0\nedges 1\n", "line 4: expected the 'nodes' line, found 'edges'"},
      {"solution 1\nstatus optimal\ncost 1.0\nnodes 1 x 2\n",
       "line 4: entry 1 of 'nodes' is 'x', not a position (a whole number from 0 up) or '-'"},
      {"solution 1\nstatus optimal\ncost 1.0\nnodes 1 +2\n", "line 4: entry 1 of 'nodes' is '+2'"},
      {"solution 1\nstatus optimal\ncost 1.0\nnodes 1\nedges 3000000000\n", "line 5: entry 0 of 'edges'"},
      {"solution 1\nstatus optimal\n\ncost 1.0\n", "line 3: blank line inside the block of solution 1"},
      {"solution 1\nstatus optimal\ncost 1.0\nnodes 1\n", "line 4: the text ends inside the block of solution 1"},
      {block + block, "line 6: solution 1 comes after solution 1"},
      {"solution 3\nstatus optimal\ncost 1.0\nnodes\nedges\n" + block, "line 6: solution 1 comes after solution 3"},
      {"solution 1\nstatus optimal\ncost 1.0\nnodes \x01\xff\n", "entry 0 of 'nodes' is '?" "?'"},
  };
  for (const Case &c : cases) {
    std::string message = messageOf(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << "text: " << c.text << "\nmessage: " << message;
  }
}

TEST(SolutionChecking, AcceptsSolutionsThatFitAndRefusesThoseThatDoNot) {
  picture::Graph pattern = pathPattern(), target = squareTarget();
  EXPECT_NO_THROW(checkSolutions(threeSolutions(), pattern, target, "sol.txt"));
  // Pattern edge 0 joins pattern nodes 0 and 1 in either direction of a target edge.
  EXPECT_NO_THROW(checkSolutions({makeSolution(1, "1", {1, 0, 3}, {0, 3})}, pattern, target, "sol.txt"));

  // Indices 7 and 8 are the first ones out of range for 7 nodes and 8 edges. Where a node image is
  // at fault, edge 1 stays unmapped, so no edge error can get in first. Edges {0, 0} also break
  // the rule about ends, so the repeated image has to be noticed before that.
  struct Case {
    std::vector<int> nodes, edges;
    std::string message;
  } cases[] = {
      {{0, 1}, {0, 1}, "sol.txt: solution 4: 'nodes' lists 2 entries, but the pattern has 3 nodes"},
      {{0, 1, 2}, {0}, "'edges' lists 1 entries, but the pattern has 2 edges"},
      {{0, 1, 7}, {0, -1}, "pattern node 2 is mapped to target node 7, but the target has 7 nodes"},
      {{0, 1, 0}, {0, -1}, "target node 0 is the image of both pattern nodes 0 and 2"},
      {{0, 1, 2}, {0, 8}, "pattern edge 1 is mapped to target edge 8, but the target has 8 edges"},
      {{0, 1, 2}, {0, 0}, "target edge 0 is the image of both pattern edges 0 and 1"},
      {{0, 1, -1}, {0, 1}, "pattern edge 1 is mapped, but an end of it is deleted"},
      {{0, 1, 2}, {0, 4}, "pattern edge 1 is mapped to target edge 4, which joins target nodes 0 and 2, not the "
                          "images 1 and 2 of its ends"},
  };
  for (const Case &c : cases) {
    try {
      // The rank 4 appears in the message although the solution stands at position 0 of the list.
      checkSolutions({makeSolution(4, "1", c.nodes, c.edges)}, pattern, target, "sol.txt");
      // Reached only if nothing was thrown; it records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const InputError &error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
