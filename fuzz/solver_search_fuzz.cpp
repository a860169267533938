// kestrel's search on small cost models, with every solution checked as the
// program checks it before printing, and compared with the optimum found by
// enumerating every matching.
//
// Input: one byte of options, then the cost-model text.
//   bit 0: directed; bit 1: graph edit mode; bits 2-3: cut 1, 2, 3
//   (and 1 again); bits 4-5: one to four solutions; bits 6-7: no cost cap,
//   or a cap of 0, 5 or 1e9 + 5.
// Where the input's length is odd, later solutions under cuts 2 and 3 go
// over to the search over the linear relaxation at once.
// Models beyond kMax* are skipped, so that the enumeration stays cheap (and
// it is left out where parallel edges make it too long); the search also runs
// under a time limit, and a run that strikes it is only checked, not compared.
// Every optimal solution must cost exactly the enumeration's optimum.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <optional>
#include <string_view>
#include <vector>

#include "brute_force.h"
#include "cost_model.h"
#include "problem.h"
#include "search.h"
#include "solution_check.h"

namespace {

constexpr int kMaxPatternNodes = 5;
constexpr int kMaxTargetNodes = 6;
constexpr int kMaxPatternEdges = 6;
constexpr int kMaxTargetEdges = 8;
constexpr auto kTimeLimit = std::chrono::seconds(2);

[[noreturn]] void failCheck(const char *what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// An upper bound of the matchings the enumeration walks through: every node
// map, and for each pattern edge deletion or one of the target edges between
// a pair of nodes. Parallel edges make it explode, so above a limit the
// solutions are only checked, not compared.
double enumerationSize(const kestrel::CostModel &model) {
  std::map<std::pair<int, int>, int> parallel;
  int most = 0;
  for (int l = 0; l < model.target.edgeCount(); ++l) {
    int a = model.target.edgeSource[l], b = model.target.edgeTarget[l];
    most = std::max(most, ++parallel[{std::min(a, b), std::max(a, b)}]);
  }
  return std::pow(model.target.nodeCount() + 1.0, model.pattern.nodeCount()) *
         std::pow(most + 1.0, model.pattern.edgeCount());
}
constexpr double kMaxEnumeration = 2e6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace kestrel;
  if (size < 1) return -1;
  const std::uint8_t options = data[0];
  CostModel model;
  try {
    model = parseCostModel({reinterpret_cast<const char *>(data + 1), size - 1});
  } catch (const ModelError &) {
    return -1;
  }
  if (model.pattern.nodeCount() > kMaxPatternNodes || model.target.nodeCount() > kMaxTargetNodes ||
      model.pattern.edgeCount() > kMaxPatternEdges || model.target.edgeCount() > kMaxTargetEdges)
    return -1;

  CheckRules rules;
  rules.directed = (options & 1) != 0;
  rules.mode = (options & 2) != 0 ? MatchMode::GraphEdit : MatchMode::Subgraph;
  rules.cut = static_cast<CutKind>(1 + ((options >> 2) & 3) % 3);
  const test::Rules reference{rules.directed, rules.mode == MatchMode::GraphEdit};

  const Problem problem = buildProblem(model, rules.mode, rules.directed);
  SearchParams params;
  params.count = 1 + ((options >> 4) & 3);
  params.cut = rules.cut;
  params.deadline = Clock::now() + kTimeLimit;
  if (size % 2) params.relaxationAfter = 0;
  if (size % 3 == 0) params.firstTryNodes = 0;  // first searches straight to the split
  static constexpr double kCaps[] = {0, 5, 1e9 + 5};
  if (options >> 6) params.costCap = rules.costCap = kCaps[(options >> 6) - 1];

  const bool compare = enumerationSize(model) <= kMaxEnumeration;
  std::vector<std::vector<int>> earlier;
  const SolveResult result = solve(problem, params, [&](const Solution &sol) {
    if (sol.index != static_cast<int>(earlier.size()) + 1) failCheck("solutions out of order");
    double cost = 0;
    try {
      cost = checkSolution(model, rules, earlier, sol.matching, sol.cost);
    } catch (const CheckError &e) {
      std::fprintf(stderr, "fuzz: solution %d: %s\n", sol.index, e.what());
      failCheck("a solution failed its check");
    }
    if (sol.optimal && compare) {
      std::optional<test::ExactTotal> best = test::bruteForceOptimum(model, reference, rules.cut, earlier, params.costCap);
      if (!best) failCheck("a solution where enumeration finds no matching");
      std::optional<test::ExactTotal> own = test::definitionCost(model, reference, sol.matching);
      if (!own) failCheck("a solution that the definition does not cost");
      // Exactly the optimum, whatever the sizes of the figures.
      if (!(*own == *best)) {
        std::fprintf(stderr, "fuzz: solution %d costs %.17g, the optimum is %.17g\n", sol.index, cost,
                     best->approx());
        failCheck("a solution reported optimal is not");
      }
    }
    earlier.push_back(sol.matching.nodes);
    return true;
  });

  if (result.found != static_cast<int>(earlier.size())) failCheck("the count of solutions is wrong");
  switch (result.reason) {
    case StopReason::CountReached:
      if (result.found != params.count) failCheck("stopped short of the count");
      break;
    case StopReason::Exhausted:
      if (compare && test::bruteForceOptimum(model, reference, rules.cut, earlier, params.costCap))
        failCheck("reported no further matching, but enumeration finds one");
      break;
    case StopReason::TimeLimit:
      break;
    case StopReason::Declined:
      failCheck("declined without being asked");
  }
  return 0;
}
