// The matching problem in the form the search works on: both graphs with
// their adjacency, and the costs rewritten so that graph-edit mode becomes
// subgraph mode plus a constant.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "cost_model.h"

namespace kestrel {

// A cost that no matching may pay (a forbidden deletion or pair).
inline constexpr double kInf = HUGE_VAL;

enum class MatchMode { Subgraph, GraphEdit };

// Pattern edges that share their pair of end nodes. In directed mode the
// edges of a group all run from `u` to `v`; in undirected mode u <= v and the
// edges may be written either way. A self-loop group has u == v.
struct PatternGroup {
  int u = 0;
  int v = 0;
  std::vector<int> edges;
};

// The end of group g that is not pattern node i.
inline int otherEnd(const PatternGroup &g, int i) { return g.u == i ? g.v : g.u; }

// The nodes that peeling away, again and again, every node with at most one
// neighbour left removes (trees, and trees hanging off cycles), marked 1.
// `lists[i]` holds node i's neighbours, each read by `neighbour`.
template <class Lists, class Neighbour>
std::vector<char> peelTrees(const Lists &lists, Neighbour neighbour) {
  const int n = static_cast<int>(lists.size());
  std::vector<char> peeled(n, 0);
  std::vector<int> left(n), peel;
  for (int i = 0; i < n; ++i) {
    left[i] = static_cast<int>(lists[i].size());
    if (left[i] <= 1) peel.push_back(i), peeled[i] = 1;
  }
  for (std::size_t q = 0; q < peel.size(); ++q)
    for (const auto &entry : lists[peel[q]]) {
      const int a = neighbour(entry);
      if (!peeled[a] && --left[a] <= 1) peel.push_back(a), peeled[a] = 1;
    }
  return peeled;
}

// The lengths of the short simple cycles through each target node, as the
// filter works them out for one set of wanted lengths (filtering.h). They
// depend on the target alone, so the problems that differ only in which
// pattern elements may be deleted (the parts of a split search) share them.
struct TargetCycleMemo {
  std::mutex mutex;
  std::map<unsigned, std::vector<unsigned>> byWanted;
};

// The rows of placement estimates that the set-up of the bounds works out
// (bounds.h), one per pattern node, each with the figures it was worked out
// from. The problems that differ only in which pattern elements may be
// deleted (the parts of a split search) share them: a node whose figures
// are the same there has the same row.
struct EstimateMemo {
  struct Row {
    std::vector<double> from;
    std::vector<double> keys;  // per target node
  };
  std::mutex mutex;
  std::vector<std::vector<Row>> byNode;
  std::size_t cells = 0;  // of all the rows' keys
};

struct Problem {
  const CostModel *model = nullptr;
  MatchMode mode = MatchMode::Subgraph;
  bool directed = false;
  int n1 = 0, n2 = 0, e1 = 0, e2 = 0;

  // Substitution costs as the search sees them (+inf forbids the pair). In
  // graph-edit mode the target element's creation cost is already taken off.
  // When the model's figures are so large that sums of them could overflow,
  // every cost the search sees is multiplied by 2^-costScale (exactly, but
  // for figures near the bottom of the double range). In subgraph mode at
  // scale 0 they are the model's own matrices; otherwise adjusted copies live
  // in the *Owned vectors.
  const double *nodeSub = nullptr;  // n1 x n2
  const double *edgeSub = nullptr;  // e1 x e2
  std::vector<double> nodeSubOwned, edgeSubOwned;
  std::vector<double> nodeDel;  // creation cost of each pattern node
  std::vector<double> edgeDel;  // creation cost of each pattern edge
  int costScale = 0;
  // Whether some figure above differs from the model's (a rounded difference
  // or a scaled figure that lost bits at the bottom of the range).
  bool figuresRounded = false;
  // What the search's sums leave out, only for showing a search limit as a
  // cost: in graph-edit mode the creation costs of all target elements whose
  // cost is finite (rounded, possibly +inf). Target elements of infinite
  // creation cost must be covered.
  double costOffset = 0;
  std::vector<char> mustCoverNode;  // n2
  std::vector<char> mustCoverEdge;  // e2
  int mustCoverNodeCount = 0;
  int mustCoverEdgeCount = 0;

  // Pattern structure.
  std::vector<PatternGroup> groups;
  std::vector<std::vector<int>> nodeGroups;  // non-loop groups at each pattern node
  std::vector<int> loopGroup;                // loop group of each pattern node or -1
  std::vector<std::vector<int>> neighbours;  // distinct non-loop neighbours
  std::vector<int> degree;                   // incident pattern edges (loops once)

  // Target structure: non-loop incident edges. In undirected mode every
  // incident edge is in `out`, and `in` is empty.
  std::vector<std::vector<int>> targetOut, targetIn, targetLoops;
  std::vector<std::vector<int>> targetNeighbours;  // distinct, both directions
  std::shared_ptr<TargetCycleMemo> targetCycles = std::make_shared<TargetCycleMemo>();
  std::shared_ptr<EstimateMemo> estimates;  // none unless shared so

  double sub(int i, int j) const { return nodeSub[static_cast<std::size_t>(i) * n2 + j]; }
  Problem() = default;
  Problem(const Problem &) = delete;  // the pointers above may point into it
  Problem(Problem &&) = default;
  double edge(int k, int l) const { return edgeSub[static_cast<std::size_t>(k) * e2 + l]; }

  // Target edges that a pattern group mapped onto (x, y) may use: in directed
  // mode those from x to y, in undirected mode those joining x and y.
  std::span<const int> targetEdgesBetween(int x, int y) const;
  // The end of target edge l that is not target node x.
  int otherTargetEnd(int l, int x) const {
    const GraphCosts &t = model->target;
    return t.edgeSource[l] == x ? t.edgeTarget[l] : t.edgeSource[l];
  }


 private:
  friend Problem buildProblem(const CostModel &, MatchMode, bool);
  // The target edges between each joined pair of target nodes (ordered when
  // directed, the lower node first when not), found by hashing the pair into
  // a table with open addressing (2^(64 - pairShift_) slots, an empty one
  // ends a probe): each slot names its pair's run in pairEdgeList_.
  struct PairSlot {
    std::uint64_t key = 0;
    int first = 0, count = 0;  // count 0: empty slot
  };
  std::vector<PairSlot> pairSlots_;
  int pairShift_ = 64;
  std::vector<int> pairEdgeList_;
};

Problem buildProblem(const CostModel &model, MatchMode mode, bool directed);

// The best way to map the edges of one pattern group onto the target edges
// between the images of its ends: each pattern edge onto a distinct target
// edge or deleted, every target edge that must be covered used. Returns +inf
// when impossible (the cost as the search sees it); with `choice`, fills the
// target edge (or -1) per edge of the group, chosen by exact comparison of
// the model's figures where a single edge is to be placed.
double groupCost(const Problem &p, const PatternGroup &g, int x, int y, std::vector<int> *choice);

// Groups that groupCost settles by an assignment, which rounds, are settled
// again here by trying every choice and comparing exactly, up to this many
// choices.
constexpr double kExactChoiceLimit = 50000;
// `choice` holds a feasible choice of groupCost for the group's edges (by
// position in g.edges) onto (x, y); it becomes the exactly cheapest one.
void chooseGroupEdgesExactly(const Problem &p, const PatternGroup &g, int x, int y, std::vector<int> &choice);

}  // namespace kestrel
