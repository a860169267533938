// What the bounds and the choice of the next node keep up to date as nodes
// are placed and taken back, against the same worked out from scratch, on
// random walks of place / take back over patterns with many interchangeable
// nodes (so the classes of idle nodes hold several members). The walk's
// bounds keep placements evaluated at earlier steps; the fresh ones work
// every one out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "bounds.h"
#include "cuts.h"
#include "idle_classes.h"
#include "ordering.h"
#include "partial_matching.h"
#include "problem.h"

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;

// Pattern nodes of a few kinds: a node's distances and creation cost come
// from its kind (a few nodes get rows of their own), the first nodes are
// joined by edges, the rest isolated. A small target with some edges.
CostModel kindsModel(std::mt19937 &rng) {
  auto uniformInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto figure = [&]() { return uniformInt(0, 9) == 0 ? kInf : uniformInt(-2, 12) * 0.25; };
  const int n1 = uniformInt(66, 90), n2 = uniformInt(4, 9), kinds = uniformInt(1, 4);
  std::vector<std::vector<double>> rows(kinds);
  std::vector<double> creation(kinds);
  for (int k = 0; k < kinds; ++k) {
    for (int j = 0; j < n2; ++j) rows[k].push_back(figure());
    creation[k] = uniformInt(0, 5) == 0 ? kInf : uniformInt(2, 16) * 0.5;
  }
  CostModel m;
  for (int i = 0; i < n1; ++i) {
    const int kind = uniformInt(0, kinds - 1);
    const bool own = uniformInt(0, 7) == 0;
    m.pattern.nodeCost.push_back(own ? uniformInt(1, 12) * 0.5 : creation[kind]);
    for (int j = 0; j < n2; ++j) m.nodeDistance.push_back(own ? figure() : rows[kind][j]);
  }
  const int joined = uniformInt(2, 12);
  for (int e = uniformInt(1, 14); e > 0; --e) {
    m.pattern.edgeSource.push_back(uniformInt(0, joined - 1));
    m.pattern.edgeTarget.push_back(uniformInt(0, joined - 1));
    m.pattern.edgeCost.push_back(uniformInt(0, 6) == 0 ? kInf : uniformInt(1, 8) * 0.5);
  }
  m.target.nodeCost.assign(n2, 1.0);
  for (int e = uniformInt(0, 2 * n2); e > 0; --e) {
    m.target.edgeSource.push_back(uniformInt(0, n2 - 1));
    m.target.edgeTarget.push_back(uniformInt(0, n2 - 1));
    m.target.edgeCost.push_back(1.0);
  }
  for (int q = 0; q < m.pattern.edgeCount() * m.target.edgeCount(); ++q) m.edgeDistance.push_back(figure());
  return m;
}

// Nodes that repeatedly removing nodes of at most one neighbour removes.
std::vector<char> offCycles(const Problem &p) {
  std::vector<char> off(p.n1, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < p.n1; ++i) {
      int left = 0;
      for (int a : p.neighbours[i]) left += !off[a];
      if (!off[i] && left <= 1) off[i] = 1, changed = true;
    }
  }
  return off;
}

// The choice of the next node by looking at every unplaced node.
int pickByScan(const Problem &p, const PartialMatching &state, const Bounds &bounds, const Frontier &f, double base,
               double limit) {
  const std::vector<char> off = offCycles(p);
  int pick = -1;
  long bestCount = LONG_MAX;
  for (int i = 0; i < p.n1; ++i) {
    if (state.isPlaced(i) || (f.anyFrontierNode && state.placedNeighbours[i] == 0)) continue;
    const double thr = limit - (base - f.cheapest[i]);
    long count = 0;
    if (f.anyFrontierNode) {
      for (int q = f.first[i]; q < f.last[i]; ++q) count += bounds.mayBeBelow(f.options[q].key, thr);
      if (bounds.mayBeBelow(f.farPlacement[i], thr)) count += std::max(1, p.n2 - state.placedCount);
      if (count > 1 && (bounds.filter().hanging(i) || off[i])) count += p.n2;
    } else {
      count = bounds.mayBeBelow(bounds.isolatedDeletion(i), thr);
      for (int j : bounds.targetsByEstimate(i)) {
        if (!bounds.mayBeBelow(bounds.placementEstimate(i, j), thr)) break;
        count += !state.targetUsed[j] && bounds.cuts().allows(i, j);
      }
    }
    if (count == 0) return -1;
    const int more = f.anyFrontierNode ? state.placedNeighbours[i] - state.placedNeighbours[pick < 0 ? i : pick] : 0;
    if (pick < 0 || count < bestCount ||
        (count == bestCount && (more > 0 || (more == 0 && p.degree[i] > p.degree[pick])))) {
      pick = i;
      bestCount = count;
    }
  }
  return pick;
}

struct Placement {
  int node, target;
  double added, costBefore, magnitudeBefore;
};

TEST(IncrementalBounds, MatchWhatIsWorkedOutFromScratch) {
  std::mt19937 rng(2024);
  auto uniformInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int instance = 0; instance < 24; ++instance) {
    SCOPED_TRACE("instance " + std::to_string(instance));
    CostModel model = kindsModel(rng);
    Problem p = buildProblem(model, instance % 3 == 2 ? MatchMode::GraphEdit : MatchMode::Subgraph, instance % 4 == 3);
    // Earlier solutions' cuts, so that under cut 2 some nodes leave their
    // class.
    Cuts cuts(p.n1, p.n2, static_cast<CutKind>(1 + instance % 3));
    for (int s = 0; s < 2; ++s) {
      std::vector<int> earlier(p.n1, -1);
      for (int j = 0; j < p.n2; ++j) earlier[uniformInt(0, p.n1 - 1)] = j;
      cuts.add(earlier);
    }
    PartialMatching state(p);
    TargetMarks marks(p.n2);
    Bounds bounds(p, state, marks);
    BranchOrdering ordering(p, state, bounds, marks);
    bounds.startRound(cuts);
    Frontier kept;
    kept.reset(p.n1);
    std::vector<Placement> placed;
    for (int step = 0; step < 160; ++step) {
      // A walk as the search makes it: place a node, or take back the last.
      if (!placed.empty() && (state.placedCount == p.n1 || uniformInt(0, 9) < 4)) {
        const Placement &last = placed.back();
        state.unplace(last.node, last.costBefore, last.magnitudeBefore);
        placed.pop_back();
      } else {
        int i;
        do i = uniformInt(0, p.n1 - 1);
        while (state.isPlaced(i));
        int j = uniformInt(-1, p.n2 - 1);
        double added = kInf, key;
        if (j >= 0 && !state.targetUsed[j]) bounds.evaluatePlacement(i, j, added, key);
        if (added == kInf) j = -1, bounds.evaluateDeletion(i, added, key);
        if (added == kInf) continue;
        placed.push_back({i, j, added, state.cost, state.costMagnitude});
        state.place(i, j, added);
      }
      // The same matching from scratch: the round starts on it (the
      // bounds' static tables are made with nothing placed), and the idle
      // nodes are taken one by one.
      PartialMatching again(p);
      TargetMarks marksAgain(p.n2);
      Bounds fresh(p, again, marksAgain);
      fresh.useIdleClassesFrom(INT_MAX);
      for (const Placement &q : placed) again.place(q.node, q.target, q.added);
      fresh.startRound(cuts);
      Frontier scratch;
      scratch.reset(p.n1);
      // Each placement as the walk's bounds keep it (worked out at some
      // earlier step, where its surroundings have not changed since).
      for (int i = 0; i < p.n1; ++i)
        for (int j = 0; j < p.n2 && !state.isPlaced(i); ++j) {
          if (state.targetUsed[j]) continue;
          double keptAdded, keptKey, added, key;
          bounds.evaluatePlacement(i, j, keptAdded, keptKey);
          fresh.evaluatePlacement(i, j, added, key);
          ASSERT_EQ(keptAdded, added) << "node " << i << " on " << j << ", step " << step;
          ASSERT_EQ(keptKey, key) << "node " << i << " on " << j << ", step " << step;
        }
      const double want = fresh.assess(scratch);
      const double got = bounds.assess(kept);
      SCOPED_TRACE("step " + std::to_string(step));
      EXPECT_EQ(got, want);
      if (want == kInf || got == kInf) continue;
      EXPECT_EQ(kept.magnitude, scratch.magnitude);
      EXPECT_EQ(kept.anyFrontierNode, scratch.anyFrontierNode);
      // The sum against one taken node by node, and the nodes that may not
      // be deleted against a count.
      double sum = 0, magnitude = 0;
      int mustPlace = 0;
      for (int i = 0; i < p.n1; ++i) {
        if (state.isPlaced(i)) continue;
        EXPECT_EQ(kept.cheapest[i], scratch.cheapest[i]) << "node " << i;
        EXPECT_EQ(kept.placement[i], scratch.placement[i]) << "node " << i;
        EXPECT_EQ(kept.deletion[i], scratch.deletion[i]) << "node " << i;
        sum += scratch.cheapest[i];
        magnitude += std::fabs(scratch.cheapest[i]);
        mustPlace += scratch.deletion[i] == kInf;
      }
      EXPECT_NEAR(got, sum, 1e-12 * magnitude);
      EXPECT_EQ(kept.mustPlace, mustPlace);
      // The choice of the next node, with no limit and with limits that
      // leave some options out.
      const double base = state.cost + got;
      for (double limit : {kInf, base + 0.25, base + 1.0, base + 3.0}) {
        const int scan = pickByScan(p, state, bounds, kept, base, limit);
        EXPECT_EQ(ordering.pick(kept, base, limit), scan) << "limit " << limit - base << " above the bound";
      }
      // The least limit (in steps of 1/16 above the bound: every figure
      // here is a multiple of 1/8) below which the placements may fit, by
      // class and node by node.
      auto leastFittingLimit = [&](Bounds &b, Frontier &f) {
        long lo = 0, hi = 1 << 16;
        if (!b.placementsFit(f, base + hi / 16.0)) return hi + 1;
        while (lo < hi) {
          const long mid = (lo + hi) / 2;
          if (b.placementsFit(f, base + mid / 16.0)) hi = mid;
          else lo = mid + 1;
        }
        return lo;
      };
      EXPECT_EQ(leastFittingLimit(bounds, kept), leastFittingLimit(fresh, scratch));
    }
  }
}

// A few pattern nodes with many edges (parallel ones and loops too) in a
// target of `n2` nodes; edge figures from a short list, so that edges of a
// node often want the same target edge and often cost alike.
CostModel crowdedModel(std::mt19937 &rng, int n2) {
  auto uniformInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto figure = [&]() { return uniformInt(0, 11) == 0 ? kInf : uniformInt(0, 4) * 0.5; };
  const int n1 = uniformInt(4, 8);
  CostModel m;
  for (int i = 0; i < n1; ++i) m.pattern.nodeCost.push_back(uniformInt(1, 8) * 0.5);
  for (int q = 0; q < n1 * n2; ++q) m.nodeDistance.push_back(figure());
  for (int e = uniformInt(n1, 3 * n1); e > 0; --e) {
    m.pattern.edgeSource.push_back(uniformInt(0, n1 - 1));
    m.pattern.edgeTarget.push_back(uniformInt(0, n1 - 1));
    m.pattern.edgeCost.push_back(uniformInt(0, 5) == 0 ? kInf : uniformInt(1, 6) * 0.5);
  }
  m.target.nodeCost.assign(n2, 1.0);
  for (int e = uniformInt(n2, 3 * n2); e > 0; --e) {
    m.target.edgeSource.push_back(uniformInt(0, n2 - 1));
    m.target.edgeTarget.push_back(uniformInt(0, n2 - 1));
    m.target.edgeCost.push_back(1.0);
  }
  for (int q = 0; q < m.pattern.edgeCount() * m.target.edgeCount(); ++q) m.edgeDistance.push_back(figure());
  return m;
}

// The estimates made at set-up, with nothing placed, against each placement
// worked out alone: the same on small tables; on large ones (where edges
// that may all be deleted count their own cheapest choices) never above it
// and finite where it is.
TEST(SetUpEstimates, AreThePlacementsWorkedOutAlone) {
  std::mt19937 rng(77);
  for (int instance = 0; instance < 24; ++instance) {
    SCOPED_TRACE("instance " + std::to_string(instance));
    const bool large = instance % 2 == 1;
    CostModel model = large ? crowdedModel(rng, 1100) : instance % 4 == 0 ? crowdedModel(rng, 12) : kindsModel(rng);
    Problem p = buildProblem(model, instance % 3 == 2 ? MatchMode::GraphEdit : MatchMode::Subgraph, instance % 4 >= 2);
    ASSERT_EQ(large, static_cast<long>(p.n1) * p.n2 >= 4096);
    Cuts cuts(p.n1, p.n2, CutKind::SameNodeMap);
    PartialMatching state(p);
    TargetMarks marks(p.n2);
    Bounds bounds(p, state, marks);
    bounds.startRound(cuts);
    for (int i = 0; i < p.n1; ++i)
      for (int j = 0; j < p.n2; ++j) {
        if (!bounds.mayUse(i, j)) continue;
        double added, key;
        bounds.evaluatePlacement(i, j, added, key);
        const double estimate = bounds.placementEstimate(i, j);
        if (large) {
          ASSERT_LE(estimate, key) << "node " << i << " on " << j;
          ASSERT_EQ(estimate < kInf, key < kInf) << "node " << i << " on " << j;
        } else {
          ASSERT_EQ(estimate, key) << "node " << i << " on " << j;
        }
      }
  }
}

// Under cuts 2 and 3 the estimates follow the round's cuts: each is what
// the placement worked out alone comes to under them (an edge whose far end
// may no longer go next to the target must lie elsewhere or be deleted),
// and they and the order of the targets depend on the round's cuts alone,
// not on the rounds that object saw before (the threads of a search see
// different rounds, and must search alike).
TEST(SetUpEstimates, FollowTheCutsOfTheRoundAlone) {
  std::mt19937 rng(78);
  auto uniformInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int changed = 0;
  for (int instance = 0; instance < 24; ++instance) {
    SCOPED_TRACE("instance " + std::to_string(instance));
    CostModel model = instance % 2 == 0 ? crowdedModel(rng, 12) : kindsModel(rng);
    Problem p = buildProblem(model, instance % 3 == 2 ? MatchMode::GraphEdit : MatchMode::Subgraph, instance % 4 >= 2);
    const CutKind kind = instance % 4 < 2 ? CutKind::UsedPairs : CutKind::UsedTargets;
    // Few cuts, then more (the first solution of both the same).
    Cuts few(p.n1, p.n2, kind), more(p.n1, p.n2, kind);
    for (int s = 0; s < 3; ++s) {
      std::vector<int> earlier(p.n1, -1), targets(p.n2);
      for (int j = 0; j < p.n2; ++j) targets[j] = j;
      std::shuffle(targets.begin(), targets.end(), rng);
      for (int i = 0, q = 0; i < p.n1 && q < p.n2; ++i)
        if (uniformInt(0, 2) > 0) earlier[i] = targets[q++];
      if (s == 0) few.add(earlier);
      more.add(earlier);
    }
    auto tables = [&](Bounds &b) {
      std::vector<double> estimates;
      std::vector<std::vector<int>> orders;
      for (int i = 0; i < p.n1; ++i) {
        for (int j = 0; j < p.n2; ++j) estimates.push_back(b.placementEstimate(i, j));
        orders.push_back(b.targetsByEstimate(i));
      }
      return std::pair{estimates, orders};
    };
    PartialMatching state(p);
    TargetMarks marks(p.n2);
    Bounds walked(p, state, marks);
    const auto setUp = tables(walked);
    for (const Cuts *cuts : {&few, &more, &few}) {
      walked.startRound(*cuts);
      PartialMatching freshState(p);
      TargetMarks freshMarks(p.n2);
      Bounds fresh(p, freshState, freshMarks);
      fresh.startRound(*cuts);
      const auto now = tables(walked);
      ASSERT_TRUE(now == tables(fresh)) << (cuts == &few ? "few" : "more") << " cuts";
      if (now != setUp) ++changed;
      for (int i = 0; i < p.n1; ++i)
        for (int j = 0; j < p.n2; ++j) {
          if (!walked.mayUse(i, j)) continue;
          double added, key;
          walked.evaluatePlacement(i, j, added, key);
          ASSERT_EQ(walked.placementEstimate(i, j), key) << "node " << i << " on " << j;
        }
    }
  }
  EXPECT_GT(changed, 20);  // the cuts reached the estimates
}

// A pattern edge a-b and the target path 0-1-2; an earlier solution under
// cut 3 took target 1. Node a on target 0 then has its one target edge
// leading to a target b may no longer take, so its edge is deleted: the
// placement (and its estimate) charge half the deletion, not half the edge
// on target edge 0-1 as without the cut.
TEST(IncrementalBounds, AnEdgeWhoseFarEndIsCutOffIsDeleted) {
  CostModel m;
  m.pattern.nodeCost = {100, 100};
  m.pattern.edgeSource = {0};
  m.pattern.edgeTarget = {1};
  m.pattern.edgeCost = {10};
  m.target.nodeCost = {1, 1, 1};
  m.target.edgeSource = {0, 1};
  m.target.edgeTarget = {1, 2};
  m.target.edgeCost = {1, 1};
  m.nodeDistance.assign(6, 0.0);
  m.edgeDistance = {1, 1};
  const Problem p = buildProblem(m, MatchMode::Subgraph, false);
  for (CutKind kind : {CutKind::SameNodeMap, CutKind::UsedTargets}) {
    Cuts cuts(p.n1, p.n2, kind);
    cuts.add({1, -1});
    PartialMatching state(p);
    TargetMarks marks(p.n2);
    Bounds bounds(p, state, marks);
    bounds.startRound(cuts);
    double added, key;
    bounds.evaluatePlacement(0, 0, added, key);
    const double want = kind == CutKind::UsedTargets ? 5 : 0.5;
    EXPECT_EQ(key, want) << "cut " << static_cast<int>(kind);
    EXPECT_EQ(bounds.placementEstimate(0, 0), want) << "cut " << static_cast<int>(kind);
  }
}

TEST(IdleClasses, LowestPresentMemberOfEachClass) {
  std::mt19937 rng(7);
  auto uniformInt = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n : {1, 2, 5, 37, 130}) {
    const int classes = uniformInt(1, std::min(n, 6));
    std::vector<int> classOf(n);
    std::vector<char> present(n);
    for (int i = 0; i < n; ++i) classOf[i] = i < classes ? i : uniformInt(0, classes - 1), present[i] = uniformInt(0, 1);
    IdleClasses idle;
    idle.build(classOf, classes, present);
    for (int step = 0; step < 400; ++step) {
      const int i = uniformInt(0, n - 1);
      present[i] = !present[i];
      idle.setPresent(i, present[i]);
      for (int c = 0; c < classes; ++c) {
        int want = -1;
        for (int k = 0; k < n && want < 0; ++k)
          if (classOf[k] == c && present[k]) want = k;
        ASSERT_EQ(idle.lowest(c), want) << "n " << n << ", class " << c;
      }
    }
  }
}

}  // namespace
}  // namespace kestrel
