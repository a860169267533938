// A lower bound over the connected pieces of the unplaced pattern. The
// unplaced nodes fall apart into pieces that no pattern edge joins; each
// piece costs at least the cheapest way to match it on its own (its nodes
// and the edges inside it, anywhere the cuts allow), plus the cheapest its
// edges to placed nodes can cost next to their images. Where the cuts have
// used up the real occurrences of the pattern, what is left is matched in
// far-apart bits joined by deleted edges: a piece that cannot be kept
// whole anywhere pays for its own deletions, which the per-node bounds
// (each node on its own cheapest target) cannot see.
//
// A piece's own cost is found by a search of that piece alone (which bounds
// its own pieces the same way), once per piece and round; it is a function
// of the piece and the cuts alone, so the bound is the same whichever
// search, thread or order asks for it first.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "bounds.h"
#include "cuts.h"
#include "partial_matching.h"
#include "problem.h"
#include "search.h"

namespace kestrel {

// The least cost of connected sets of pattern nodes matched on their own,
// under one round's cuts, by set (a bit per node of the outermost pattern).
// Shared by the threads of a search: each figure is a function of its piece
// and the cuts alone, so whichever thread works it out first, it is the same.
class PieceCosts {
 public:
  // Where the cuts gained solutions since the last call, keeps the optima
  // whose matchings they still allow (and the pieces that have none): those
  // stay the optima. Anything else is forgotten.
  void follow(const Cuts &cuts);
  bool find(std::uint64_t piece, double &cost) const;
  // `map` holds (node, target) of the piece's optimal matching; `lasting`
  // says whether the cost is its optimum (or +inf: none).
  void store(std::uint64_t piece, double cost, std::vector<std::pair<int, int>> map, bool lasting);

 private:
  struct Entry {
    double cost;
    std::vector<std::pair<int, int>> map;
    bool lasting;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> least_;
  const Cuts *cuts_ = nullptr;
  std::size_t cutsCount_ = 0;  // solutions the cuts held
};

class PieceBound {
 public:
  PieceBound(const Problem &problem, const PartialMatching &state, const Bounds &bounds, const SearchParams &params);
  ~PieceBound();
  PieceBound(const PieceBound &) = delete;
  PieceBound &operator=(const PieceBound &) = delete;

  // The pieces' costs go to and come from `costs` (shared with the other
  // searches of the same problem), not a table of this object's own.
  void useCosts(PieceCosts *costs) { costs_ = costs; }
  // Makes this the search of a piece of a larger pattern: the bound runs
  // in every round, with the larger search's `costs`, under the larger
  // pattern's numbers `outer`.
  void searchPieceOf(PieceCosts *costs, std::vector<int> outer);
  // Starts a round under `cuts` (which must outlive it); `wanted` says
  // whether the bound runs in it.
  void startRound(const Cuts &cuts, bool wanted);
  bool active() const { return active_; }
  // A lower bound on every matching that completes the partial one, given
  // what `f` (just assessed) charges each unplaced node; `magnitude` gets
  // the sum of the magnitudes of the amounts it adds to the cost.
  double bound(const Frontier &f, double &magnitude);
  // Before unplaced node i is branched on: works out the pieces the other
  // unplaced nodes form. Then, with i placed onto `target` (-1: deleted),
  // whether the same bound at the child may still lie below `limit`; its
  // unplaced neighbours' cheapest options went from `around` (node, before)
  // to `now`. (`depth`: of the search node, whose children are tried in
  // turn.)
  void prepareChildren(const Frontier &f, int i, int depth);
  bool childMayBeBelow(int depth, int target, const std::vector<std::pair<int, double>> &around,
                       const std::vector<double> &now, double limit);

 private:
  // The least cost of the piece `nodes` on its own (+inf: none; -inf when
  // its search could not settle it).
  double pieceCost(const std::vector<int> &nodes, std::uint64_t key);
  // Its optimal matching goes to `map` (outermost numbers), and `lasting`
  // says whether the cost is the optimum (not a floor of a search that
  // gave up).
  double searchPiece(const std::vector<int> &nodes, std::vector<std::pair<int, int>> &map, bool &lasting);
  // The least the edges of group g can cost with its placed end on y
  // (-1: deleted) and its other end, i, unplaced.
  double groupNear(int g, int i, int y) const;

  const Problem &problem_;
  const PartialMatching &state_;
  const Bounds &bounds_;
  const SearchParams &params_;
  const Cuts *cuts_ = nullptr;
  bool possible_ = false;  // the pattern is small enough and has edges
  bool active_ = false;
  bool searchesPiece_ = false;
  PieceCosts own_;
  PieceCosts *costs_ = &own_;
  std::vector<int> outer_;  // each node's number in the outermost pattern
  struct Piece {
    double plain = 0;  // what the frontier charges its nodes
    double own;        // its own least cost, -inf when not known
    double edges = 0;  // the least its edges to placed nodes cost
    // Its edges to the node left out: a range of Branching::toSkip.
    int firstToSkip = 0, lastToSkip = 0;
  };
  // The pieces of the unplaced nodes but one, at one search node.
  struct Branching {
    std::vector<Piece> pieces;
    std::vector<std::pair<int, int>> toSkip;  // edges to the node left out: (group, end in a piece)
    std::vector<int> pieceOf;                 // per pattern node in a piece
    double fixed = 0;                         // what the pieces not next to that node add
    double magnitude = 0;                     // of all the figures (the frontier's and the pieces')
  };
  void collectPieces(const Frontier &f, int skip, Branching &out);
  // What a piece adds to the bound, its nodes' cheapest options risen by
  // `rise` and its edges to the node left out costing `edgesToNode`.
  static double value(const Piece &piece, double rise, double edgesToNode);
  std::vector<Branching> byDepth_;
  Branching scratch_;  // of bound()
  // Scratch.
  std::vector<char> seen_;
  std::vector<double> rise_;
  std::vector<int> piece_;
};

}  // namespace kestrel
