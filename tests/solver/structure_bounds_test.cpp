// The bounds that follow the pattern's structure, on fixtures small enough
// to know their true values.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bounds.h"
#include "cuts.h"
#include "cycle_bound.h"
#include "partial_matching.h"
#include "piece_bound.h"
#include "problem.h"
#include "search.h"
#include "tree_bound.h"

namespace kestrel {
namespace {

constexpr double kBig = 1e9;

GraphCosts graph(int nodes, const std::vector<std::pair<int, int>> &edges, double creation) {
  GraphCosts g;
  g.nodeCost.assign(nodes, creation);
  for (auto [s, t] : edges) {
    g.edgeSource.push_back(s);
    g.edgeTarget.push_back(t);
    g.edgeCost.push_back(creation);
  }
  return g;
}

// All distances 0 unless set.
CostModel model(GraphCosts pattern, GraphCosts target) {
  CostModel m;
  m.pattern = std::move(pattern);
  m.target = std::move(target);
  m.nodeDistance.assign(static_cast<std::size_t>(m.pattern.nodeCount()) * m.target.nodeCount(), 0.0);
  m.edgeDistance.assign(static_cast<std::size_t>(m.pattern.edgeCount()) * m.target.edgeCount(), 0.0);
  return m;
}

// The search's pieces for one model (kept: the problem points into it), a
// round started with no cuts.
struct Search {
  explicit Search(CostModel m, bool directed = false)
      : costs(std::move(m)),
        problem(buildProblem(costs, MatchMode::Subgraph, directed)),
        cuts(problem.n1, problem.n2, CutKind::SameNodeMap),
        state(problem),
        marks(problem.n2),
        bounds(problem, state, marks),
        cycles(problem, state, bounds),
        trees(problem, state, bounds, cycles.groupCosts()) {
    bounds.startRound(cuts);
    if (cycles.active()) cycles.startRound();
  }
  void place(int i, int j) {
    double added, key;
    bounds.evaluatePlacement(i, j, added, key);
    state.place(i, j, added);
  }
  double cycleBound() {
    double magnitude;
    return cycles.bound(magnitude);
  }
  double treeBound() {
    double magnitude;
    return trees.bound(magnitude);
  }
  CostModel costs;
  Problem problem;
  Cuts cuts;
  PartialMatching state;
  TargetMarks marks;
  Bounds bounds;
  CycleBound cycles;
  TreeBound trees;
};

// A triangle against targets with and without a triangle; two triangles
// sharing an edge (a diamond) against a target with none lose one group
// each only if they share none: the bound counts one deletion.
TEST(CycleBound, CountsCyclesNoTargetCycleCarries) {
  const GraphCosts triangle = graph(3, {{0, 1}, {1, 2}, {2, 0}}, kBig);
  const GraphCosts diamond = graph(4, {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}, kBig);
  const GraphCosts hexagon = graph(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, kBig);
  const GraphCosts withTriangle = graph(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {0, 2}}, kBig);
  struct Case {
    const GraphCosts *pattern, *target;
    double want;
  } cases[] = {{&triangle, &hexagon, kBig}, {&triangle, &withTriangle, 0}, {&diamond, &hexagon, kBig}};
  for (const Case &c : cases) {
    Search s(model(*c.pattern, *c.target));
    ASSERT_TRUE(s.cycles.active());
    EXPECT_EQ(s.cycleBound(), c.want);
  }
}

// With the target's only triangle away from where the placed node went, the
// cycle through that node is blocked there: one deletion. A neighbour that
// goes away from the placed node's image loses their edge, which already
// pays for the triangle: ruled out at a limit of one deletion, kept above.
TEST(CycleBound, SeesThePlacedImagesAndNarrowsTheFrontier) {
  const GraphCosts triangle = graph(3, {{0, 1}, {1, 2}, {2, 0}}, kBig);
  // A triangle 0-1-2 with a tail 2-3-4 off it.
  const GraphCosts target = graph(5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, kBig);
  Search s(model(triangle, target));
  EXPECT_EQ(s.cycleBound(), 0);
  s.place(0, 0);
  EXPECT_EQ(s.cycleBound(), 0);
  s.state.unplace(0, 0, 0);
  s.place(0, 4);
  EXPECT_EQ(s.cycleBound(), kBig);
  for (double limit : {kBig, 3 * kBig}) {
    Frontier f;
    f.reset(3);
    s.bounds.assess(f);
    s.cycleBound();
    s.cycles.narrowFrontier(f, limit);
    // Node 1 next to node 0's image (target 3) keeps its edge: untouched.
    EXPECT_EQ(std::isinf(f.farPlacement[1]), limit <= kBig) << "limit " << limit;
    for (int q = f.first[1]; q < f.last[1]; ++q)
      if (f.options[q].target == 3) {
        EXPECT_FALSE(std::isinf(f.options[q].key));
      }
  }
}

// What one search node learns of a cycle is kept for the next: a target
// cycle that carried it, and a partial matching under which none did. A
// placement that takes a target of the carrying cycle, a placement taken
// back from under a blocked cycle, and a node of the cycle placed on the
// target whose use blocked it, each change the answer.
TEST(CycleBound, KeepsWhatItLearnedOnlyWhileItHolds) {
  // A triangle 0-1-2 and a node 3 of its own.
  const GraphCosts pattern = graph(4, {{0, 1}, {1, 2}, {2, 0}}, kBig);
  // The target's only triangle 0-1-2, with a tail 2-3-4.
  const GraphCosts target = graph(5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}, kBig);
  Search s(model(pattern, target));
  s.place(0, 0);
  EXPECT_EQ(s.cycleBound(), 0);
  s.place(3, 1);  // the triangle's target 1 taken: nothing carries it
  EXPECT_EQ(s.cycleBound(), kBig);
  s.state.unplace(3, 0, 0);
  EXPECT_EQ(s.cycleBound(), 0);
  s.place(3, 4);  // away from the triangle
  EXPECT_EQ(s.cycleBound(), 0);
  s.state.unplace(3, 0, 0);
  s.place(3, 2);
  EXPECT_EQ(s.cycleBound(), kBig);
  s.state.unplace(3, 0, 0);
  s.place(2, 2);  // the target that blocked it, now the triangle's own
  EXPECT_EQ(s.cycleBound(), 0);
  s.state.unplace(2, 0, 0);
  s.state.unplace(0, 0, 0);
  s.place(0, 4);
  EXPECT_EQ(s.cycleBound(), kBig);
  s.state.unplace(0, 0, 0);
  s.place(0, 2);
  EXPECT_EQ(s.cycleBound(), 0);

  // Two triangles 0-1-2 and 0-3-4 through target 0; nodes 3 and 4 of the
  // pattern on their own. With both triangles taken, a node of the pattern's
  // triangle placed on target 1 (taken before, by node 3) closes it again.
  Search t(model(graph(5, {{0, 1}, {1, 2}, {2, 0}}, kBig),
                 graph(5, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}, kBig)));
  t.place(0, 0);
  EXPECT_EQ(t.cycleBound(), 0);
  t.place(3, 1);
  EXPECT_EQ(t.cycleBound(), 0);
  t.place(4, 3);
  EXPECT_EQ(t.cycleBound(), kBig);
  t.state.unplace(3, 0, 0);
  t.place(1, 1);
  EXPECT_EQ(t.cycleBound(), 0);
}

// A node whose two edges to unplaced neighbours both want the same target
// edge: one takes it, the other its next choice, whichever sums less; with
// that next choice's other end used, a deletion.
TEST(OpenEdges, TwoEdgesWantingOneTargetEdge) {
  const GraphCosts star = graph(4, {{0, 1}, {0, 2}}, 10);  // and a node 3 of its own
  const GraphCosts target = graph(4, {{0, 1}, {0, 2}}, 10);
  CostModel m = model(star, target);
  // Pattern edge k on target edge l at edgeDistance[k * 2 + l].
  m.edgeDistance = {1, 5, 1, 2};
  Search s(m);
  double added, key;
  s.bounds.evaluatePlacement(0, 0, added, key);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(key, 0.5 * (1 + 2));
  s.place(3, 2);  // target edge 1 leads to a used target now
  s.bounds.evaluatePlacement(0, 0, added, key);
  EXPECT_EQ(key, 0.5 * (1 + 10));
}

// An edge a-b whose ends are cheap only on targets that no target edge
// joins: a costs 0 on target 0 and 4 elsewhere, b 0 on target 2 and 4
// elsewhere; target edges 0-1 and 2-3; deleting the edge costs 1. Charged
// half at each end at its cheapest, the edge costs nothing and the bound is
// 0; with each end's excess carried by the edge, keeping it on 0-1 costs
// b's 4 more, so each end pays half the deletion and the bound is the
// optimum, 1 (a on 0, b on 2, the edge deleted).
TEST(SharedExcess, AnEdgeBetweenCheapTargetsNoTargetEdgeJoins) {
  CostModel m = model(graph(2, {{0, 1}}, 10), graph(4, {{0, 1}, {2, 3}}, 10));
  m.pattern.edgeCost = {1};
  m.nodeDistance = {0, 4, 4, 4, 4, 4, 0, 4};
  Search s(m);
  double added, key;
  s.bounds.evaluatePlacement(0, 0, added, key);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(key, 0.5);
  // On target 1, a keeps half its excess; the edge on 1-0 would put b on 0.
  s.bounds.evaluatePlacement(0, 1, added, key);
  EXPECT_EQ(added, 4);
  EXPECT_EQ(key, 0.5 * 4 + 0.5 * 1);
  EXPECT_EQ(s.bounds.rootBound(), 1);
  // A figure below 0 anywhere (here the edge on 2-3, far from target 0):
  // nothing shared, the halves at their cheapest.
  m.edgeDistance = {0, -0.5};
  Search plain(m);
  plain.bounds.evaluatePlacement(0, 0, added, key);
  EXPECT_EQ(key, 0);
}

// The edge to a placed neighbour costs what the target edges between the
// two images offer: in its direction where directed, either way where not;
// one, two or none of them.
TEST(PlacedNeighbours, EdgeCostsBetweenTheImages) {
  const GraphCosts pair = graph(2, {{0, 1}}, 10);
  const GraphCosts target = graph(3, {{0, 1}, {1, 0}, {0, 2}, {0, 2}}, 10);
  CostModel m = model(pair, target);
  m.edgeDistance = {2, 3, 4, 1};
  struct Case {
    bool directed;
    int neighbourOn, nodeOn;
    double want;
  } cases[] = {{true, 1, 0, 2},  {true, 0, 1, 3},  {false, 0, 1, 2}, {true, 2, 0, 1},
               {false, 0, 2, 1}, {true, 1, 2, 10}, {true, 0, 2, 10}, {false, 1, 2, 10}};
  for (const Case &c : cases) {
    Search s(m, c.directed);
    s.place(1, c.neighbourOn);
    double added, key;
    s.bounds.evaluatePlacement(0, c.nodeOn, added, key);
    EXPECT_EQ(added, c.want) << (c.directed ? "directed" : "undirected") << ", 1 on " << c.neighbourOn
                             << ", 0 on " << c.nodeOn;
  }
}

// A path a-b-c: a may only go to target 0; b costs 5 next to it and 0 on
// target 4, far away; c costs 0 anywhere. Deleting the edge a-b costs 100,
// so the cheapest completion pays 5 for b, which every per-node bound
// misses (b's cheapest option anywhere is 0).
TEST(TreeBound, ChildrenLieNextToTheirParents) {
  const GraphCosts path = graph(3, {{0, 1}, {1, 2}}, 100);
  const GraphCosts target = graph(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 100);
  CostModel m = model(path, target);
  for (int j = 1; j < 5; ++j) m.nodeDistance[j] = HUGE_VAL;  // a only on 0
  for (int j = 0; j < 4; ++j) m.nodeDistance[5 + j] = 5;     // b: 5 but on 4
  Search s(m);
  ASSERT_TRUE(s.trees.active());
  EXPECT_EQ(s.treeBound(), 5);
  s.place(0, 0);
  EXPECT_EQ(s.treeBound(), 5);
  // With b placed next to a, c still has a free target next to b's.
  s.place(1, 1);
  EXPECT_EQ(s.treeBound(), 5);
}

// A path p0-...-p5 (deleting a node or an edge costs 1) against a target
// path t0-...-t5 and two stars of three leaves (centre t6: t7 t8 t9; centre
// t10: t11 t12 t13). Every node finds a target where its own edges fit, but
// once an earlier solution took the path (cut 3), a piece of four or more
// path nodes fits nowhere whole, as a star holds no path of three edges:
// with p0 on the leaf t7, the piece p1-...-p5 pays one deletion.
TEST(PieceBound, APieceThatFitsNowhereWholePaysItsDeletion) {
  const GraphCosts path = graph(6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, 1);
  const GraphCosts target =
      graph(14, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {6, 8}, {6, 9}, {10, 11}, {10, 12}, {10, 13}}, 1);
  for (bool cut : {false, true}) {
    Search s(model(path, target));
    SearchParams params;
    params.cut = CutKind::UsedTargets;
    Cuts cuts(6, 14, CutKind::UsedTargets);
    if (cut) cuts.add({0, 1, 2, 3, 4, 5});
    s.bounds.startRound(cuts);
    PieceBound pieces(s.problem, s.state, s.bounds, params);
    pieces.startRound(cuts, true);
    ASSERT_TRUE(pieces.active());
    s.place(0, 7);
    Frontier f;
    f.reset(6);
    EXPECT_EQ(s.state.cost + s.bounds.assess(f), 0);  // each node on its own
    double magnitude;
    EXPECT_EQ(pieces.bound(f, magnitude), cut ? 1 : 0) << "cut " << cut;
    // The same bound at the children of p1, before they are searched. On
    // the centre t6, p2 only keeps its edge to p1 on a leaf, where it loses
    // half its edge to p3, and under the cut the piece p2-...-p5 loses an
    // edge of its own. Deleting p1 costs it, its edges and that piece.
    pieces.prepareChildren(f, 1, 1);
    struct Child {
      int target;
      double bound;
    } children[] = {{6, cut ? 1.0 : 0.5}, {-1, cut ? 4.0 : 3.0}};
    for (const Child &c : children) {
      const double costBefore = s.state.cost, magnitudeBefore = s.state.costMagnitude;
      double added, key;
      if (c.target >= 0)
        s.bounds.evaluatePlacement(1, c.target, added, key);
      else
        s.bounds.evaluateDeletion(1, added, key);
      const std::vector<std::pair<int, double>> around{{2, f.cheapest[2]}};
      s.state.place(1, c.target, added);
      const std::vector<double> now{s.bounds.frontierCheapest(2)};
      EXPECT_FALSE(pieces.childMayBeBelow(1, c.target, around, now, c.bound)) << "cut " << cut << " on " << c.target;
      EXPECT_TRUE(pieces.childMayBeBelow(1, c.target, around, now, c.bound + 0.25))
          << "cut " << cut << " on " << c.target;
      s.state.unplace(1, costBefore, magnitudeBefore);
    }
  }
}

// Many pattern nodes for few free targets, all alike: at most as many of
// them as there are free targets can be placed, the others pay their
// deletion, also where each node could list every free target (the
// assignment with a column of its own for each node is then too large to
// work out, and its bound was lost: 200 nodes for 3 targets took 17 million
// search nodes).
TEST(PlacementsFit, NodesBeyondTheFreeTargetsPayTheirDeletions) {
  for (int n1 : {20, 200}) {
    Search s(model(graph(n1, {}, kBig), graph(3, {}, kBig)));
    Frontier f;
    f.reset(n1);
    EXPECT_EQ(s.bounds.assess(f), 0) << n1;  // each node on its own
    const double optimum = (n1 - 3) * kBig;
    EXPECT_FALSE(s.bounds.placementsFit(f, optimum - 1)) << n1;
    EXPECT_TRUE(s.bounds.placementsFit(f, optimum + 1)) << n1;
  }
}

}  // namespace
}  // namespace kestrel
