/*
 * Bounds from below what the undecided part of a matching must still cost, by splitting the
 * unplaced nodes into connected pieces and running a small branch and bound on each piece of two
 * or more nodes short of the whole pattern. Results go into a mutex-guarded table keyed by node
 * set, which nested piece searches fill too. startRound comes first, as it brings that table in
 * line with the cuts and sets the cuts that piece searches use. After that bound rates the current
 * search node, while prepareChildren must run at a depth before childMayBeBelow rates the children
 * there.
 */
#include "piece_bound.h"

#include <algorithm>
#include <cmath>

#include "branch_and_bound.h"

namespace kestrel {
namespace {

using Kept = BranchAndBound::Kept;
// Patterns of more nodes than a key has bits go without.
constexpr int kMostNodes = 64;

}  // namespace

void PieceCosts::follow(const Cuts &cuts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cuts_ == &cuts && cutsCount_ == cuts.count()) return;
  if (cuts_ == &cuts) {
    // Cuts only take matchings away: an optimum they still allow stays one.
    std::erase_if(least_, [&cuts](const auto &entry) {
      // Floors and unknowns go, since a new search may settle them. A piece with no matching has
      // an empty map, so it passes the loop below and stays.
      if (!entry.second.lasting) return true;
      for (auto [i, j] : entry.second.map)
        if (j >= 0 && !cuts.allows(i, j)) return true;
      return false;
    });
  } else {
    least_.clear();
  }
  cuts_ = &cuts;
  cutsCount_ = cuts.count();
}

bool PieceCosts::find(std::uint64_t piece, double &cost) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto at = least_.find(piece);
  if (at == least_.end()) return false;
  cost = at->second.cost;
  return true;
}

void PieceCosts::store(std::uint64_t piece, double cost, std::vector<std::pair<int, int>> map, bool lasting) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads may both miss a piece and search it; emplace keeps the entry that came first and
  // drops the second.
  least_.emplace(piece, Entry{cost, std::move(map), lasting});
}

PieceBound::PieceBound(const Problem &problem, const PartialMatching &state, const Bounds &bounds,
                       const SearchParams &params)
    : problem_(problem), state_(state), bounds_(bounds), params_(params), seen_(problem.n1, 0) {
  // Only pieces of at least two nodes and fewer than the whole pattern are searched, so a pattern
  // of two nodes has none.
  possible_ = problem.n1 >= 3 && problem.n1 <= kMostNodes && !problem.groups.empty();
  outer_.resize(problem.n1);
  for (int i = 0; i < problem.n1; ++i) outer_[i] = i;
}

PieceBound::~PieceBound() = default;

void PieceBound::searchPieceOf(PieceCosts *costs, std::vector<int> outer) {
  costs_ = costs;
  outer_ = std::move(outer);
  // Keeps startRound from calling follow with the piece's own cuts, a different object, which
  // would empty the table the larger search is still using.
  searchesPiece_ = true;
}

void PieceBound::startRound(const Cuts &cuts, bool wanted) {
  // The costs hold for one set of cuts: a new round starts afresh (a piece
  // search shares the costs of the round that asked for it).
  if (!searchesPiece_) costs_->follow(cuts);
  cuts_ = &cuts;
  active_ = possible_ && (wanted || searchesPiece_);
}

double PieceBound::groupNear(int g, int i, int y) const {
  const Problem &p = problem_;
  if (y < 0) return bounds_.groupDeletion(g);
  // Each edge deleted, or kept on a target edge at y whose other end i may
  // still take.
  double sum = 0;
  // Each edge takes its cheapest choice on its own, so two may share a target edge and the sum can
  // only be too low. With deletion at 4 and target edges at 3 and 1, where the one at 1 leads to a
  // node i cannot take, the edge adds 3.
  for (int k : p.groups[g].edges) {
    const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
    double best = p.edgeDel[k];
    for (const std::vector<int> *at : {&p.targetOut[y], &p.targetIn[y]})
      for (int l : *at)
        if (row[l] < best && bounds_.placeable(i, p.otherTargetEnd(l, y))) best = row[l];
    sum += best;
  }
  return sum;
}

// The pieces of the unplaced nodes other than `skip` (-1: none), with what
// each costs as far as the placed nodes tell.
void PieceBound::collectPieces(const Frontier &f, int skip, Branching &out) {
  const Problem &p = problem_;
  out.pieces.clear();
  out.toSkip.clear();
  out.pieceOf.resize(p.n1);
  out.magnitude = f.magnitude;
  std::fill(seen_.begin(), seen_.end(), 0);
  // The skipped node neither starts nor joins a piece, so the pattern falls apart there: the path
  // 0-1-2 without 1 gives {0} and {2}.
  if (skip >= 0) seen_[skip] = 1;
  for (int start = 0; start < p.n1; ++start) {
    if (state_.isPlaced(start) || seen_[start]) continue;
    // The piece of `start`: the unplaced nodes joined to it by pattern edges.
    piece_.assign(1, start);
    seen_[start] = 1;
    // piece_ is also the queue of the walk and grows inside the loop, hence the index and the size
    // read anew each time.
    for (std::size_t q = 0; q < piece_.size(); ++q)
      for (int b : p.neighbours[piece_[q]])
        if (!state_.isPlaced(b) && !seen_[b]) {
          seen_[b] = 1;
          piece_.push_back(b);
        }
    Piece piece;
    for (int i : piece_) piece.plain += f.cheapest[i];
    piece.own = -kInf;
    // (The whole pattern of this search is what the search itself settles.)
    if (piece_.size() >= 2 && static_cast<int>(piece_.size()) < p.n1) {
      std::sort(piece_.begin(), piece_.end());
      std::uint64_t key = 0;
      // The bits are outermost numbers, so searches at different nesting levels agree on the key:
      // nodes numbered 3 and 5 there give 8 + 32 = 40.
      for (int i : piece_) key |= std::uint64_t{1} << outer_[i];
      piece.own = pieceCost(piece_, key);
    }
    piece.firstToSkip = static_cast<int>(out.toSkip.size());
    for (int i : piece_) {
      out.pieceOf[i] = static_cast<int>(out.pieces.size());
      // An edge between two nodes of the piece meets neither case below, because the piece's own
      // cost already includes it.
      for (int g : p.nodeGroups[i]) {
        const int other = otherEnd(p.groups[g], i);
        if (other == skip)
          out.toSkip.push_back({g, i});
        else if (state_.isPlaced(other) && piece.own != -kInf)
          piece.edges += groupNear(g, i, state_.image[other]);
      }
    }
    piece.lastToSkip = static_cast<int>(out.toSkip.size());
    if (piece.own != -kInf) out.magnitude += std::fabs(piece.own) + std::fabs(piece.edges);
    out.pieces.push_back(piece);
  }
}

double PieceBound::bound(const Frontier &f, double &magnitude) {
  collectPieces(f, -1, scratch_);
  double total = state_.cost;
  magnitude = scratch_.magnitude;
  // The pieces share no node and no edge, so their bounds can be added.
  for (const Piece &piece : scratch_.pieces) total += value(piece, 0, 0);
  return total;
}

void PieceBound::prepareChildren(const Frontier &f, int i, int depth) {
  // One slot per depth, because deeper search nodes prepare theirs while the children at this
  // depth are still being tried. The reference is taken after the resize, which may move the
  // slots.
  if (byDepth_.size() <= static_cast<std::size_t>(depth)) byDepth_.resize(depth + 1);
  Branching &b = byDepth_[depth];
  collectPieces(f, i, b);
  b.fixed = 0;
  // Pieces with no edge to node i add the same amount whichever target i takes, so they are summed
  // once for all its children.
  for (const Piece &piece : b.pieces)
    if (piece.lastToSkip == piece.firstToSkip) b.fixed += value(piece, 0, 0);
}

// Both figures bound the same nodes, so the larger counts, not their sum. With plain 5, rise 1,
// own 4, edges 1 and edgesToNode 2 the result is max(6, 7) = 7; with own unknown it is 6.
double PieceBound::value(const Piece &piece, double rise, double edgesToNode) {
  return piece.own == -kInf ? piece.plain + rise : std::max(piece.plain + rise, piece.own + piece.edges + edgesToNode);
}

bool PieceBound::childMayBeBelow(int depth, int target, const std::vector<std::pair<int, double>> &around,
                                 const std::vector<double> &now, double limit) {
  const Branching &b = byDepth_[depth];
  double total = state_.cost + b.fixed, magnitude = b.magnitude + state_.costMagnitude;
  rise_.assign(b.pieces.size(), 0.0);
  for (std::size_t q = 0; q < now.size(); ++q) {
    if (now[q] == kInf) return false;  // that neighbour has no option left
    // Rises add up per piece: two neighbours in one piece going from 2 to 3 and from 1 to 3 raise
    // it by 3.
    rise_[b.pieceOf[around[q].first]] += now[q] - around[q].second;
    magnitude += std::fabs(now[q]) + std::fabs(around[q].second);
  }
  for (std::size_t q = 0; q < b.pieces.size(); ++q) {
    const Piece &piece = b.pieces[q];
    if (piece.lastToSkip == piece.firstToSkip) continue;
    double edges = 0;
    if (piece.own != -kInf)
      for (int r = piece.firstToSkip; r < piece.lastToSkip; ++r)
        edges += groupNear(b.toSkip[r].first, b.toSkip[r].second, target);
    magnitude += std::fabs(edges);
    total += value(piece, rise_[q], edges);
  }
  // The rounding allowance is taken off first, so that a child is not given up for an error in the
  // sums alone.
  return total - bounds_.sumError(magnitude) < limit;
}

double PieceBound::pieceCost(const std::vector<int> &nodes, std::uint64_t key) {
  double cost;
  // The table's lock is not held during the search below, which may itself look up and store
  // smaller pieces in the same table.
  if (costs_->find(key, cost)) return cost;
  std::vector<std::pair<int, int>> map;
  bool lasting = false;
  cost = searchPiece(nodes, map, lasting);
  costs_->store(key, cost, std::move(map), lasting);
  return cost;
}

// The piece as a pattern of its own against the whole target, with the
// costs as this search sees them, under the same cuts.
double PieceBound::searchPiece(const std::vector<int> &nodes, std::vector<std::pair<int, int>> &map,
                               bool &lasting) {
  const Problem &p = problem_;
  const int n = static_cast<int>(nodes.size());
  std::vector<int> local(p.n1, -1);
  for (int q = 0; q < n; ++q) local[nodes[q]] = q;
  CostModel model;
  model.target = p.model->target;
  model.nodeDistance.reserve(static_cast<std::size_t>(n) * p.n2);
  for (int i : nodes) {
    model.pattern.nodeCost.push_back(p.nodeDel[i]);
    const double *row = p.nodeSub + static_cast<std::size_t>(i) * p.n2;
    model.nodeDistance.insert(model.nodeDistance.end(), row, row + p.n2);
  }
  const GraphCosts &pattern = p.model->pattern;
  for (int k = 0; k < p.e1; ++k) {
    const int s = local[pattern.edgeSource[k]], t = local[pattern.edgeTarget[k]];
    // Edges leaving the piece are left out here; collectPieces prices them through groupNear or
    // lists them in toSkip.
    if (s < 0 || t < 0) continue;
    model.pattern.edgeSource.push_back(s);
    model.pattern.edgeTarget.push_back(t);
    model.pattern.edgeCost.push_back(p.edgeDel[k]);
    const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
    model.edgeDistance.insert(model.edgeDistance.end(), row, row + p.e2);
  }
  Problem piece = buildProblem(model, MatchMode::Subgraph, p.directed);
  piece.targetCycles = p.targetCycles;  // the same target
  SearchParams params;
  params.count = 1;
  params.cut = params_.cut;
  params.deadline = params_.deadline;
  params.threads = 1;
  params.restartUnit = params_.restartUnit;
  params.pieceSearchNodes = params_.pieceSearchNodes;
  const Cuts cuts = cuts_->restrictedTo(nodes);
  BranchAndBound search(piece, params);
  std::vector<int> outer(n);
  for (int q = 0; q < n; ++q) outer[q] = outer_[nodes[q]];
  // Nested searches end, since each piece searched has fewer nodes than the pattern it came from.
  search.searchPieceOf(costs_, std::move(outer));
  search.setNodeBudget(params_.pieceSearchNodes);
  const BranchAndBound::Outcome out = search.run(cuts, 1, 1);
  // Further cuts only remove matchings, so these two outcomes can outlive the round; a floor may
  // still be improved on.
  lasting = out == BranchAndBound::Outcome::None || out == BranchAndBound::Outcome::Optimal;
  if (out == BranchAndBound::Outcome::None) return kInf;
  // (A floor in the piece's own sums, which are ours unless it scaled them.)
  if (out == BranchAndBound::Outcome::Unfinished) return piece.costScale == 0 ? search.provenFloor() : -kInf;
  // The unknown result is stored as well, so the piece is not searched again until follow drops
  // it.
  if (out != BranchAndBound::Outcome::Optimal) return -kInf;
  const Kept &best = search.kept().front();
  // Outermost numbers, because follow checks the map against the outermost search's cuts.
  for (int q = 0; q < n; ++q) map.push_back({outer_[nodes[q]], best.matching.nodes[q]});
  return best.cost;
}

}  // namespace kestrel
