#include "solution_sequence.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "branch_and_bound.h"
#include "cuts.h"
#include "deletion_split.h"
#include "filtering.h"
#include "lp_search.h"
#include "search_threads.h"

namespace kestrel {
namespace {

using Kept = BranchAndBound::Kept;

// The parts of a split search keep at most this many matchings (and fewer
// once they make all the solutions still wanted): enough for several
// solutions, while each part still prunes against a matching not far above
// the cheapest.
constexpr int kMostKept = 256;
// A search split by deletions has at most this many parts, and builds at
// most this many pattern-target pairs in all (the parts share one problem,
// so this bounds the time of their set-up, about 50 ns a pair, not memory:
// a few seconds at most, where the whole search that the split spares may
// take minutes).
constexpr std::size_t kMostParts = 1000;
constexpr double kMostPartPairs = 1e8;
// Before a band whose parts would cost this many search nodes or more (as
// many as the parts so far cost on average each), the whole search gets a
// try of as many (at most half the split's budget): where it is short
// (deletions cheap to refute in the whole), many parts each refuted on its
// own would cost far more. Where they would cost kLongWholeTryNodes or
// more, a longer try. Once a try fails, the whole search is known to be
// longer than that for this pattern and target, and later searches try it
// only for longer. (Parts that the filter rules out cost no search nodes:
// many of them cost less than a short try.)
constexpr std::uint64_t kWholeTryNodes = 2000;
constexpr std::uint64_t kLongWholeTryNodes = 50000;
// The first search tries the whole search alone before it splits, for
// params.firstTryNodes search nodes for each solution wanted, or one for
// every kFirstTryPairs pattern-target pairs where that is more, plus one
// for each pattern node (a matching is as many search nodes deep): most
// first matchings (planted ones) take a few hundred, in far less time than
// the set-up of the parts of a split, which grows with the pairs.
constexpr double kFirstTryPairs = 10;

// What one search for the next solutions comes to.
struct Round {
  BranchAndBound::Outcome outcome;
  std::vector<Kept> kept;  // cheapest first
  bool bounded;            // matchings not kept may cost as little as the last kept
  std::uint64_t searchNodes;
};

// What the whole search looks for where `wanted` solutions are left: under
// cut 1 all of them (one search keeps them), under cuts 2 and 3 one (the
// matchings that make several are seldom near the cheapest).
int soughtOf(const SearchParams &params, int wanted) { return params.cut == CutKind::SameNodeMap ? wanted : 1; }

// The round that a run of the whole search looking for `sought` solutions
// came to, in `nodes` search nodes: what it kept is bounded unless it holds
// fewer.
Round wholeRound(const ThreadedSearch &search, BranchAndBound::Outcome out, int sought, std::uint64_t nodes) {
  return Round{out, search.kept(), search.kept().size() >= static_cast<std::size_t>(sought), nodes};
}

// Runs the parts of a split (see deletion_split.h) from part `next` on, one
// after another, each starting from what the ones before kept (`round`
// gathers what they come to), each looking below `start.below`, in at most
// `budget` search nodes in all (else the outcome is Unfinished). Stops with
// parts left once they have spent `pauseAt` search nodes in all: `next`
// then says where to go on.
void searchParts(const Problem &problem, const SearchParams &params, ThreadedSearch &search, DeletionSplit &split,
                 const Cuts &cuts, int k, int wanted, const std::vector<DeletableSet> &parts, std::size_t &next,
                 BranchAndBound::Start start, Round &round, std::uint64_t budget, std::uint64_t pauseAt) {
  for (; next < parts.size() && round.searchNodes < pauseAt; ++next) {
    if (round.searchNodes >= budget) {
      round.outcome = BranchAndBound::Outcome::Unfinished;
      break;
    }
    // Matchings of every part are compared, and costed, as the whole
    // problem's: what one part keeps may delete what the next one may not.
    const Problem &restricted = split.restricted(parts[next]);
    // Most parts hold no matching at all, which the filter of undeletable
    // edges alone tells for far less than the set-up of their search.
    if (PairFilter::rulesOutEverything(restricted)) continue;
    BranchAndBound partSearch(restricted, params, &problem);
    partSearch.setRunBudget(budget - round.searchNodes);
    start.carried = &round.kept;
    start.carriedBounded = round.bounded;
    const BranchAndBound::Outcome out = partSearch.run(cuts, k, wanted, kMostKept, start);
    round.searchNodes += partSearch.searchNodes();
    round.kept = partSearch.kept();
    round.bounded = partSearch.bounded();
    // (None: nothing in this part.)
    if (out != BranchAndBound::Outcome::Optimal && out != BranchAndBound::Outcome::None) {
      round.outcome = out;
      break;
    }
  }
  search.remember(round.kept);
}

// The search for the next solutions split by the elements they may delete,
// below widening limits as in the whole search (the least sum plus half a
// step, one and a half, ...), or below the cheapest matching of earlier
// runs that the cuts allow where that is lower; or the whole search where a
// short try of it finishes before a band of many parts (unless a try as
// long failed before: `wholeLongerThan`). None when the split needs too
// many parts or its parts more than params.splitSearchNodes search nodes in
// all: `spent` then says how many it took (the tries included), and
// `start.floorSum` what the bands ruled out where they reached the cheapest
// matching known. (Short of that it is not handed on: the whole search
// widens its limits in steps of its own, which may be far finer, and from a
// higher start each costs more.)
std::optional<Round> searchByParts(const Problem &problem, const SearchParams &params, ThreadedSearch &search,
                                   DeletionSplit &split, const Cuts &cuts, int k, int wanted,
                                   BranchAndBound::Start &start, std::uint64_t &spent,
                                   std::uint64_t &wholeLongerThan) {
  if (!split.worthwhile()) return std::nullopt;
  const double step = split.step();
  const std::vector<Kept> earlier = search.earlierAllowed(cuts);
  BranchAndBound::Start partStart = start;
  const double base = std::max({split.least(), start.floorSum, start.floor ? start.floor->upper : -HUGE_VAL});
  spent = 0;
  std::uint64_t tried = 0;  // of spent, by tries of the whole search
  std::uint64_t partsRun = 0, partNodes = 0;  // in the bands so far
  for (int band = 0; band < 16; ++band) {
    // What is left sums to at least the last band's limit: above the cap,
    // nothing within it is left.
    if (!(partStart.floorSum < search.capLimit())) return Round{BranchAndBound::Outcome::None, {}, false, spent};
    const double m = band < 4 ? band : 3 * std::ldexp(1.0, band - 3);
    double below = base + step * (m + 0.5);
    std::vector<DeletableSet> parts = split.parts(below, kMostParts);
    // Too wide a band: below the cheapest allowed matching known, then.
    const bool belowKnown = parts.empty() && !earlier.empty() && earlier.front().upper < below;
    if (belowKnown) {
      below = earlier.front().upper;
      parts = split.parts(below, kMostParts);
    }
    if (parts.empty() || static_cast<double>(parts.size()) * problem.n1 * problem.n2 > kMostPartPairs)
      return std::nullopt;
    if (spent - tried >= params.splitSearchNodes) return std::nullopt;
    partStart.below = belowKnown ? HUGE_VAL : below;
    // What the band's parts would likely cost, at the cost of the parts so
    // far each.
    const double likely = partsRun == 0 ? 0.0 : static_cast<double>(parts.size()) * partNodes / partsRun;
    Round round{BranchAndBound::Outcome::Optimal, earlier, false, 0};
    for (std::size_t next = 0; next < parts.size();) {
      // The next try of the whole search, where one is left.
      std::uint64_t tryNodes = 0;
      for (std::uint64_t t : {kWholeTryNodes, kLongWholeTryNodes})
        if (tryNodes == 0 && std::min(t, params.splitSearchNodes / 2) > wholeLongerThan)
          tryNodes = std::min(t, params.splitSearchNodes / 2);
      const std::uint64_t partsSpent = partNodes + round.searchNodes;
      if (tryNodes > 0 && (partsSpent >= tryNodes || (next == 0 && partsSpent + likely >= tryNodes))) {
        const int sought = soughtOf(params, wanted);
        const BranchAndBound::Outcome out = search.runAlone(cuts, k, sought, start, tryNodes);
        spent += search.searchNodes();
        tried += search.searchNodes();
        if (out != BranchAndBound::Outcome::Unfinished)
          return wholeRound(search, out, sought, spent + round.searchNodes);
        wholeLongerThan = tryNodes;
        continue;
      }
      const std::uint64_t pauseAt = tryNodes > 0 ? tryNodes - partNodes : UINT64_MAX;
      searchParts(problem, params, search, split, cuts, k, wanted, parts, next, partStart, round,
                  params.splitSearchNodes - (spent - tried), pauseAt);
      if (round.outcome != BranchAndBound::Outcome::Optimal) break;
    }
    partsRun += parts.size();
    partNodes += round.searchNodes;
    round.searchNodes += spent;
    if (round.outcome == BranchAndBound::Outcome::Unfinished) {
      spent = round.searchNodes;
      return std::nullopt;
    }
    if (round.outcome != BranchAndBound::Outcome::Optimal) return round;
    // Matchings outside every part lie at `below` or above: those kept
    // that may not lie below it are not proven.
    if (belowKnown) {
      ExactCosts exact(problem);
      while (!round.kept.empty() && exact.compare(round.kept.back().matching, earlier.front().matching) > 0)
        round.kept.pop_back();
    } else {
      while (!round.kept.empty() && !(round.kept.back().upper < below)) round.kept.pop_back();
    }
    if (!round.kept.empty()) {
      round.bounded = true;
      return round;
    }
    spent = round.searchNodes;
    partStart.floorSum = below;
    if (belowKnown) {
      start.floorSum = below;
      break;
    }
  }
  return std::nullopt;
}

// The first search's try of the whole search alone before a split (see
// kFirstTryPairs), unless one as long failed before. None where it does not
// finish: `tried` then says how many search nodes it took.
std::optional<Round> tryWholeFirst(const Problem &problem, const SearchParams &params, ThreadedSearch &search,
                                   const Cuts &cuts, int sought, const BranchAndBound::Start &start,
                                   std::uint64_t &wholeLongerThan, std::uint64_t &tried) {
  if (params.firstTryNodes == 0) return std::nullopt;
  const std::uint64_t budget =
      std::max(params.firstTryNodes * sought,
               static_cast<std::uint64_t>(static_cast<double>(problem.n1) * problem.n2 / kFirstTryPairs)) +
      static_cast<std::uint64_t>(problem.n1);
  if (budget <= wholeLongerThan) return std::nullopt;
  const BranchAndBound::Outcome out = search.runAlone(cuts, 1, sought, start, budget);
  if (out != BranchAndBound::Outcome::Unfinished) return wholeRound(search, out, sought, search.searchNodes());
  tried = search.searchNodes();
  wholeLongerThan = budget;
  return std::nullopt;
}

// The search for the next solution over the linear relaxation, after a
// short try of the whole search alone (unless an earlier one failed:
// `skipTry`). None where the relaxation's search gives up.
std::optional<Round> searchByRelaxation(const SearchParams &params, ThreadedSearch &search, LpSearch &lp,
                                        const Cuts &cuts, int k, const BranchAndBound::Start &start, bool &skipTry) {
  std::uint64_t nodes = 0;
  std::vector<Kept> known = search.earlierAllowed(cuts);
  if (!skipTry) {
    const BranchAndBound::Outcome out = search.runAlone(cuts, k, 1, start, params.relaxationAfter);
    nodes += search.searchNodes();
    if (out != BranchAndBound::Outcome::Unfinished) return wholeRound(search, out, 1, nodes);
    skipTry = true;
    known.insert(known.end(), search.kept().begin(), search.kept().end());
  }
  const BranchAndBound::Outcome out = lp.run(cuts, k, known, start.floor, lp.budget(params.relaxationSearchNodes));
  nodes += lp.searchNodes();
  search.remember(lp.others());
  search.remember(lp.kept());
  if (out == BranchAndBound::Outcome::Unfinished) return std::nullopt;
  return Round{out, lp.kept(), !lp.kept().empty(), nodes};
}

}  // namespace

// A search that keeps the m cheapest node maps the cuts allow also proves
// that every other allowed matching costs at least the last one kept. So
// the cheapest kept matching that the cuts of the solutions taken since
// still allow is the next solution, as long as one is left: later cuts
// only remove matchings. Under cut 1 one search keeps all that are wanted.
// When the kept ones are used up, the next search starts at that proven
// floor.
SolveResult solveInSequence(const Problem &problem, const SearchParams &params,
                            const std::function<bool(const Solution &)> &onSolution) {
  ThreadedSearch search(problem, params);
  Cuts cuts(problem.n1, problem.n2, params.cut);
  SolveResult result;
  std::optional<Kept> floor;
  DeletionSplit split(problem);
  std::uint64_t wholeLongerThan = 0;  // see kWholeTryNodes
  // Under cuts 2 and 3, from the second solution on, the search over the
  // relaxation.
  std::optional<LpSearch> relaxed;
  if (params.cut != CutKind::SameNodeMap && LpSearch::applies(problem)) {
    relaxed.emplace(problem, params, [&search](const Matching &m) { return search.keptOf(m); });
    if (!relaxed->worthwhile()) relaxed.reset();
  }
  bool skipTry = false;
  for (int k = 1; k <= params.count;) {
    const int wanted = params.count - k + 1;
    BranchAndBound::Start start;
    if (floor) start.floor = &*floor;
    std::optional<Round> round;
    std::uint64_t spent = 0;
    if (relaxed && k >= 2 && relaxed->fits(cuts)) {
      round = searchByRelaxation(params, search, *relaxed, cuts, k, start, skipTry);
      // (Where it gave up, the later solutions are left to the other searches,
      // but for a short try where figures are large.)
      if (!round && !relaxed->largeFigures()) relaxed.reset();
    }
    const int sought = soughtOf(params, wanted);
    std::uint64_t firstTry = 0;  // search nodes of a try that did not finish
    if (!round && k == 1 && split.worthwhile())
      round = tryWholeFirst(problem, params, search, cuts, sought, start, wholeLongerThan, firstTry);
    if (!round) round = searchByParts(problem, params, search, split, cuts, k, wanted, start, spent, wholeLongerThan);
    if (!round) {
      const BranchAndBound::Outcome out = search.run(cuts, k, sought, start);
      round = wholeRound(search, out, sought, spent + search.searchNodes());
    }
    round->searchNodes += firstTry;
    if (round->kept.empty()) {
      const bool timedOut = round->outcome == BranchAndBound::Outcome::TimedOutEmpty;
      result.reason = timedOut ? StopReason::TimeLimit : StopReason::Exhausted;
      result.fruitlessNodes = round->searchNodes;
      return result;
    }
    const bool optimal = round->outcome == BranchAndBound::Outcome::Optimal;
    std::uint64_t nodes = round->searchNodes;
    for (const Kept &kept : round->kept) {
      if (k > params.count) break;
      if (!cuts.allowsMap(kept.matching.nodes)) continue;
      Solution sol;
      sol.index = k++;
      sol.optimal = optimal;
      sol.cost = kept.cost;
      sol.matching = kept.matching;
      sol.nodes = nodes;
      nodes = 0;
      ++result.found;
      if (!onSolution(sol)) {
        result.reason = StopReason::Declined;
        return result;
      }
      // The time limit leaves only the best found, unproven.
      if (!sol.optimal) {
        result.reason = StopReason::TimeLimit;
        return result;
      }
      cuts.add(sol.matching.nodes);
    }
    if (k <= params.count && !round->bounded) {
      result.reason = StopReason::Exhausted;  // the search found every matching the cuts allowed
      return result;
    }
    floor = round->kept.back();
  }
  result.reason = StopReason::CountReached;
  return result;
}

}  // namespace kestrel
