// The solver's solutions, read back from its standard output:
//
//   solution 1
//   status optimal
//   cost 12.500000
//   nodes 3 5 -
//   edges 4 -
//
// `nodes` gives the target node position of each pattern node, `edges` the
// target edge position of each pattern edge, `-` where it was deleted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph.h"

namespace picture {

struct Solution {
  int rank = 0;          // the number after "solution"
  bool optimal = true;   // false for "status feasible"
  double cost = 0;
  std::string costText;  // the cost as the solver wrote it
  std::vector<int> nodes;  // target node of each pattern node, -1 where deleted
  std::vector<int> edges;  // target edge of each pattern edge, -1 where deleted
};

// Reads every solution block of `text`. Blank lines may separate blocks and
// spaces or tabs separate words; anything else out of place, numbers out of
// range, solutions not numbered in increasing order and a text without any
// solution are refused with InputError "NAME: line N: ...".
std::vector<Solution> readSolutions(std::string_view text, const std::string &name);

// Checks that every solution fits these graphs: one entry per pattern node and
// edge, images inside the target, no target node or edge used twice, and each
// mapped pattern edge on a target edge that joins the images of its ends (in
// either direction). Throws InputError "NAME: solution K: ...".
void checkSolutions(const std::vector<Solution> &solutions, const Graph &pattern, const Graph &target,
                    const std::string &name);

}  // namespace picture
