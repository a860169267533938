// The assignment bound: the unplaced pattern nodes go to distinct target
// nodes, so their options are charged by one minimum-cost assignment rather
// than each taking its own cheapest option (many of which may count the same
// cheap target node). Rows are the unplaced nodes; columns are target nodes
// that some row lists among its options, plus one private column per row
// holding the least that the row can cost anywhere it does not list.
//
// Where the free targets are few enough (graph-edit pairs, small targets),
// every row lists every free target it may go to, at what placing it there
// costs now, and its private column is its deletion: the assignment is then
// a complete matching of the unplaced nodes, whose column per row is the
// best value to try first and whose true cost is an upper bound. On larger
// targets a row lists the targets next to its placed neighbours' images (or,
// with none placed, its ten cheapest targets), and the private column holds
// the least it costs on any other target or deleted: that relaxes
// injectivity only for the options a row does not list, so the assignment
// stays a lower bound, and large targets cost no more than the listed
// options.
#include <algorithm>
#include <cfloat>

#include "assignment.h"
#include "bounds.h"

namespace kestrel {
namespace {

// A node with no placed neighbour lists this many of its cheapest targets.
constexpr int kListed = 10;
// Beyond this many cells the assignment costs more than it saves.
constexpr std::size_t kMaxCells = 20000;
// Every row lists every free target while rows x free targets stays within
// this and the free targets are not many more than the rows (graph-edit
// pairs of up to about 100 nodes, small dense instances; within kMaxCells
// with the private columns): on larger targets the complete listing costs
// more than it prunes.
constexpr std::size_t kMaxCompleteCells = 10000;
constexpr std::size_t kCompleteSlack = 8;
// Cells kept per depth for the children, up to this many per depth.
constexpr std::size_t kMaxKeptCells = 1 << 16;
// What a row held in the parent's assignment, besides a target node.
constexpr int kPrivate = -1;
constexpr int kNone = -2;

// The node that matching `now` places and `before` leaves unplaced, where
// that is all they differ in (a child of the search node `before` was
// kept for); else -1.
int placedSince(const std::vector<int> &before, const std::vector<int> &now) {
  int added = -1;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (before[i] == now[i]) continue;
    if (before[i] != kUnplaced || added >= 0) return -1;
    added = static_cast<int>(i);
  }
  return added;
}

}  // namespace

double Bounds::assignmentRounding(double terms, double magnitude) const {
  // (Where every amount is a multiple of granule_, the potentials are sums
  // and differences of them, exact as long as they stay far within the
  // range of that granule.)
  if (relativeError_ == 0 && (granule_ == 0 || magnitude < std::ldexp(granule_, 50))) return 0;
  return terms * terms * DBL_EPSILON * magnitude;
}

bool Bounds::listsEveryTarget() const {
  const std::size_t rows = problem_.n1 - state_.placedCount;
  const std::size_t free = problem_.n2 - state_.usedTargets;
  // (With no free target every row is deleted: nothing to assign, and many
  // rows would make each search node cost as many. With many rows and few
  // free targets the private columns alone would pass kMaxCells: the
  // assignment would give no bound, where the count of the nodes that can
  // still be placed gives one.)
  return free > 0 && rows * free <= kMaxCompleteCells && free <= 2 * rows + kCompleteSlack &&
         rows * (free + rows) <= kMaxCells;
}

bool Bounds::assignmentBoundBelow(const Frontier &f, double limit) {
  // With no limit the bound prunes nothing; a complete assignment still
  // gives a matching to start from.
  if (limit == kInf && !listsEveryTarget()) {
    if (!warm_.empty()) warm_[state_.placedCount].valid = false;
    return true;
  }
  double margin = 0;
  const double bound = assignmentBound(f, margin, limit);
  return !(onCostGrid(bound - margin) >= limit);  // NaN (no bound) never prunes
}

// Lists every free target that unplaced node i may go to, at what placing it
// there costs now; the frontier's options already hold those next to the
// images of i's placed neighbours. A node with no placed neighbour costs on
// a target next to no used target what it costs with every target free: its
// static estimate.
void Bounds::listEveryTarget(int i, const Frontier &f) {
  const Problem &p = problem_;
  if (state_.placedNeighbours[i] == 0) {
    for (int j = 0; j < p.n2; ++j) {
      if (!placeable(i, j)) continue;
      double key = placementEstimate(i, j);
      if (nextToUsed_[j]) {
        double added;
        evaluatePlacement(i, j, added, key);
      }
      if (key < kInf) listed_.push_back({j, key});
    }
    return;
  }
  marks_.next();
  for (int a : p.neighbours[i]) {
    int x = state_.image[a];
    if (x < 0) continue;
    for (int y : p.targetNeighbours[x]) marks_.mark(y);
  }
  for (int q = f.first[i]; q < f.last[i]; ++q)
    if (f.options[q].target >= 0) listed_.push_back({f.options[q].target, f.options[q].key});
  for (int j = 0; j < p.n2; ++j) {
    if (marks_.marked(j) || !placeable(i, j)) continue;
    double added, key;
    evaluatePlacement(i, j, added, key);
    if (key < kInf) listed_.push_back({j, key});
  }
}

bool Bounds::keepsCells() const {
  return !filter_.active() && static_cast<std::size_t>(problem_.n1) * problem_.n2 <= kMaxKeptCells;
}

// listEveryTarget for every unplaced node, where no filter narrows the
// options (so that the frontier's options are just these cells), each row
// in target order; each private column is the node's deletion.
void Bounds::listEveryTargetKept(const Frontier &f) {
  const Problem &p = problem_;
  const std::size_t n2 = static_cast<std::size_t>(p.n2);
  if (keptCells_.size() < static_cast<std::size_t>(p.n1) + 1) keptCells_.resize(p.n1 + 1);
  KeptCells &here = keptCells_[state_.placedCount];
  here.valid = false;
  here.cell.resize(static_cast<std::size_t>(p.n1) * n2);
  // The parent's cells, when this matching adds one placement to theirs.
  const KeptCells *parent = nullptr;
  int added = -1;
  if (state_.placedCount > 0 && keptCells_[state_.placedCount - 1].valid) {
    const KeptCells &k = keptCells_[state_.placedCount - 1];
    added = placedSince(k.image, state_.image);
    if (added >= 0) parent = &k;
  }
  nearPlaced_.assign(n2 + p.n1, 0);
  char *nearTarget = nearPlaced_.data(), *nearNode = nearPlaced_.data() + n2;
  if (parent) {
    for (int a : p.neighbours[added]) nearNode[a] = 1;
    const int b = state_.image[added];
    if (b >= 0)
      for (int y : p.targetNeighbours[b]) nearTarget[y] = 1;
  }
  for (int i = 0; i < p.n1; ++i) {
    if (state_.isPlaced(i)) continue;
    unplacedNodes_.push_back(i);
    listFirst_.push_back(static_cast<int>(listed_.size()));
    privateCost_.push_back(f.deletion[i]);
    double *line = here.cell.data() + static_cast<std::size_t>(i) * n2;
    const double *before = parent && !nearNode[i] ? parent->cell.data() + static_cast<std::size_t>(i) * n2 : nullptr;
    const bool idle = state_.placedNeighbours[i] == 0;
    for (int j = 0; j < p.n2; ++j) {
      double key;
      if (!placeable(i, j)) {
        key = kInf;
      } else if (before && !nearTarget[j]) {
        key = before[j];
      } else if (idle && !nextToUsed_[j]) {
        key = placementEstimate(i, j);
      } else {
        double added;
        evaluatePlacement(i, j, added, key);
      }
      line[j] = key;
      if (key < kInf) listed_.push_back({j, key});
    }
  }
  here.image = state_.image;
  here.valid = true;
}

double Bounds::assignmentBound(const Frontier &f, double &roundingMargin, double limit) {
  const Problem &p = problem_;
  const int rows = p.n1 - state_.placedCount;
  const double kNoBound = std::nan("");
  if (warm_.empty()) warm_.resize(p.n1 + 1);
  WarmStart &slot = warm_[state_.placedCount];
  slot.valid = false;
  slot.complete = false;
  forcedValid_ = false;
  for (int j : forcedTargets_) forcedColumn_[j] = -1;
  forcedTargets_.clear();
  if (rows < 1) return kNoBound;
  const bool complete = listsEveryTarget();
  if (rows < 2 && !complete) return kNoBound;
  if (complete) {
    nextToUsed_.assign(p.n2, 0);
    for (int j = 0; j < p.n2; ++j)
      if (state_.targetUsed[j])
        for (int y : p.targetNeighbours[j]) nextToUsed_[y] = 1;
  }
  // Listed options per row, as (target, key); and each row's private cost.
  listed_.clear();
  listFirst_.clear();
  privateCost_.clear();
  unplacedNodes_.clear();
  const bool kept = complete && keepsCells();
  if (kept) listEveryTargetKept(f);
  for (int i = 0; i < p.n1 && !kept; ++i) {
    if (state_.isPlaced(i)) continue;
    unplacedNodes_.push_back(i);
    listFirst_.push_back(static_cast<int>(listed_.size()));
    double other;
    if (complete) {
      listEveryTarget(i, f);
      other = kInf;
    } else if (state_.placedNeighbours[i] > 0) {
      for (int q = f.first[i]; q < f.last[i]; ++q)
        if (f.options[q].target >= 0) listed_.push_back({f.options[q].target, f.options[q].key});
      other = f.farPlacement[i];
    } else {
      other = kInf;
      int taken = 0;
      for (int j : targetsByEstimate_[i]) {
        if (state_.targetUsed[j] || !cuts_->allows(i, j)) continue;
        if (taken == kListed) {
          other = placementEstimate(i, j);
          break;
        }
        listed_.push_back({j, placementEstimate(i, j)});
        ++taken;
      }
    }
    privateCost_.push_back(std::min(other, f.deletion[i]));
  }
  listFirst_.push_back(static_cast<int>(listed_.size()));
  const double terms = p.n1 + 2.0;
  // When every row's cheapest column is a different one, the assignment
  // gives each row its minimum: no need to work it out.
  {
    marks_.next();
    bool clash = false;
    double sum = state_.cost, magnitude = std::fabs(state_.cost);
    // Each row's cheapest cell, also for boundWith.
    forcedRowBest_.resize(rows);
    for (int r = 0; r < rows && !clash; ++r) {
      double best = privateCost_[r];
      int at = -1;
      for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q)
        if (listed_[q].second < best) best = listed_[q].second, at = listed_[q].first;
      if (best == kInf) return kInf;  // a node with no option at all
      if (at >= 0 && !marks_.markNew(at)) clash = true;
      forcedRowBest_[r] = best;
      sum += best;
      magnitude += std::fabs(best);
    }
    if (!clash) {
      roundingMargin = assignmentRounding(terms, magnitude);
      recordForced(complete, false, sum, magnitude);
      return sum;
    }
  }
  // Columns: the listed targets, numbered on first sight, then the private
  // columns.
  columnTargets_.clear();
  marks_.next();
  for (const auto &o : listed_)
    if (marks_.markNew(o.first)) columnTargets_.push_back(o.first);
  const int shared = static_cast<int>(columnTargets_.size());
  const int cols = shared + rows;
  if (static_cast<std::size_t>(rows) * cols > kMaxCells) return kNoBound;
  if (columnOf_.size() < static_cast<std::size_t>(p.n2)) columnOf_.assign(p.n2, -1);
  for (int c = 0; c < shared; ++c) columnOf_[columnTargets_[c]] = c;
  Assignment &a = assignment_;
  a.reset(rows, cols, true);
  for (int r = 0; r < rows; ++r) {
    double *line = a.row(r);
    for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q) {
      double &cell = line[columnOf_[listed_[q].first]];
      cell = std::min(cell, listed_[q].second);
    }
    line[shared + r] = privateCost_[r];
  }

  // The parent search node's column potentials carry over for the columns
  // still held by the same rows; row potentials are then the most that
  // keeps every reduced cost >= 0, so the start is dual feasible whatever
  // changed.
  const WarmStart *parent = nullptr;
  if (state_.placedCount > 0 && warm_[state_.placedCount - 1].valid) {
    const WarmStart &w = warm_[state_.placedCount - 1];
    if (placedSince(w.image, state_.image) >= 0) parent = &w;
  }
  if (parent) {
    for (std::size_t c = 0; c < parent->columnTarget.size(); ++c) {
      int t = parent->columnTarget[c], c2 = columnOf_[t];
      if (c2 >= 0 && parent->columnHolder[c] >= 0 && !state_.isPlaced(parent->columnHolder[c]))
        a.setColumnPotential(c2, parent->columnPotential[c]);
    }
    for (int r = 0; r < rows; ++r)
      if (parent->privateHeld[unplacedNodes_[r]])
        a.setColumnPotential(shared + r, parent->privatePotential[unplacedNodes_[r]]);
  }
  // (Row by row over its listed cells and its own column: the others are
  // forbidden.)
  for (int r = 0; r < rows; ++r) {
    // (A row's finite cells: those it lists and its own column.)
    const double *line = a.row(r);
    double m = line[shared + r] - a.columnPotential(shared + r);
    for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q) {
      const int c = columnOf_[listed_[q].first];
      m = std::min(m, line[c] - a.columnPotential(c));
    }
    if (m == kInf) {
      for (int c = 0; c < shared; ++c) columnOf_[columnTargets_[c]] = -1;
      return kInf;  // a node with no option at all
    }
    a.setRowPotential(r, m);
  }
  if (parent) {
    // The parent's pairs that are still tight stay assigned.
    for (int r = 0; r < rows; ++r) {
      int was = parent->assigned[unplacedNodes_[r]];
      int c = was >= 0 ? columnOf_[was] : was == kPrivate ? shared + r : -1;
      if (c < 0 || a.holderOf(c) >= 0) continue;
      // Cells summed in different orders differ in their last bits, so
      // a pair within rounding of tight counts as tight (the potentials stay
      // feasible either way; the assignment is just that close to optimal).
      const double cell = a.cell(r, c), v = a.columnPotential(c), u = a.rowPotential(r);
      if (cell < kInf && cell - v - u <= 16 * DBL_EPSILON * (std::fabs(cell) + std::fabs(v) + std::fabs(u)))
        a.assign(r, c);
    }
    // A free column keeps a potential below 0 only as far as some row
    // needs it to (the rows that list it, or own it).
    columnNeed_.assign(cols, 0.0);
    for (int r = 0; r < rows; ++r) {
      const double *line = a.row(r);
      double &own = columnNeed_[shared + r];
      own = std::min(own, line[shared + r] - a.rowPotential(r));
      for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q) {
        const int c = columnOf_[listed_[q].first];
        columnNeed_[c] = std::min(columnNeed_[c], line[c] - a.rowPotential(r));
      }
    }
    for (int c = 0; c < cols; ++c)
      if (a.holderOf(c) < 0 && a.columnPotential(c) < 0) a.setColumnPotential(c, columnNeed_[c]);
  }
  for (int c = 0; c < shared; ++c) columnOf_[columnTargets_[c]] = -1;
  // Each augmenting path raises the dual by its length: once it reaches
  // the limit (with the rounding that the potentials may carry, which each
  // path raises by at most 2 * cols + 1 times its length) the search node
  // is pruned, and the rest of the assignment is not needed.
  {
    double potentials;
    double bound = state_.cost + a.dual(potentials);
    double scale = std::fabs(state_.cost) + potentials;
    for (int r = 0; r < rows; ++r) {
      if (a.columnOf(r) >= 0) continue;
      const double margin = assignmentRounding(terms, scale);
      if (limit < kInf && onCostGrid(bound - margin) >= limit) {
        roundingMargin = margin;
        return bound;
      }
      if (!a.augment(r)) return kInf;
      bound += a.lastRise();
      scale += (2.0 * cols + 2) * a.lastRise();
    }
  }

  // The dual objective bounds the assignment from below, optimal or not.
  const double dual = a.dual();
  double magnitude = std::fabs(state_.cost);
  for (int r = 0; r < rows; ++r) magnitude += std::fabs(a.cell(r, a.columnOf(r)));

  // Kept for the children.
  slot.valid = true;
  slot.complete = complete;
  slot.image = state_.image;
  slot.columnTarget.assign(columnTargets_.begin(), columnTargets_.end());
  slot.columnPotential.resize(shared);
  slot.columnHolder.assign(shared, -1);
  slot.privatePotential.assign(p.n1, 0);
  slot.privateHeld.assign(p.n1, 0);
  slot.assigned.assign(p.n1, kNone);
  for (int c = 0; c < shared; ++c) slot.columnPotential[c] = a.columnPotential(c);
  for (int r = 0; r < rows; ++r) {
    const int i = unplacedNodes_[r], c = a.columnOf(r);
    if (c < shared) {
      slot.columnHolder[c] = i;
      slot.assigned[i] = columnTargets_[c];
    } else {
      slot.privateHeld[i] = 1;
      slot.assigned[i] = kPrivate;
    }
    slot.privatePotential[i] = a.columnPotential(shared + r);
  }

  // The sum rounds at the scale of its largest terms; prune only past that.
  roundingMargin = assignmentRounding(terms, magnitude);
  if (forcedColumn_.size() < static_cast<std::size_t>(p.n2)) forcedColumn_.assign(p.n2, -1);
  for (int c = 0; c < shared; ++c) forcedColumn_[columnTargets_[c]] = c;
  forcedTargets_.assign(columnTargets_.begin(), columnTargets_.end());
  recordForced(complete, true, state_.cost + dual, magnitude);
  return state_.cost + dual;
}

void Bounds::recordForced(bool complete, bool solved, double bound, double magnitude) {
  if (forcedRow_.size() < static_cast<std::size_t>(problem_.n1)) forcedRow_.assign(problem_.n1, -1);
  for (std::size_t r = 0; r < unplacedNodes_.size(); ++r) forcedRow_[unplacedNodes_[r]] = static_cast<int>(r);
  forcedValid_ = true;
  forcedSolved_ = solved;
  forcedComplete_ = complete;
  forcedBound_ = bound;
  forcedMagnitude_ = magnitude;
}

// Row r's cell for target j (-1: its private column) in the last
// assignment's terms; a target the row does not list costs at least its
// private column where not every target is listed.
double Bounds::cellOf(int r, int j) const {
  if (j < 0) return privateCost_[r];
  double cell = kInf;
  for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q)
    if (listed_[q].first == j) cell = std::min(cell, listed_[q].second);
  if (cell == kInf && !forcedComplete_) return privateCost_[r];
  return cell;
}

// Any assignment with row r on column c costs at least the dual plus that
// cell's reduced cost (every column potential is <= 0, so the columns left
// unused only lower the dual); without a solved assignment, the other rows
// keep their cheapest cells.
double Bounds::boundWith(int i, int j) const {
  if (!forcedValid_) return -kInf;
  const int r = forcedRow_[i];
  return boundWithCell(r, j, cellOf(r, j));
}

long Bounds::optionsWithin(int i, double limit) const {
  if (!forcedValid_ || !forcedComplete_) return -1;
  const int r = forcedRow_[i];
  long count = onCostGrid(boundWithCell(r, -1, privateCost_[r])) < limit ? 1 : 0;
  for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q)
    if (onCostGrid(boundWithCell(r, listed_[q].first, listed_[q].second)) < limit) ++count;
  return count;
}

double Bounds::boundWithCell(int r, int j, double cell) const {
  const double terms = problem_.n1 + 2.0;
  double reduced;
  if (cell == kInf) return kInf;
  if (!forcedSolved_) {
    reduced = cell - forcedRowBest_[r];
  } else {
    const Assignment &a = assignment_;
    const int shared = a.cols() - a.rows();
    int c = j >= 0 ? forcedColumn_[j] : -1;
    if (c < 0 || a.cell(r, c) == kInf) c = shared + r;  // (a cell the row does not list)
    reduced = a.reduced(r, c);
  }
  const double roundingMargin = assignmentRounding(terms, forcedMagnitude_ + std::fabs(cell));
  return forcedBound_ + reduced - roundingMargin;
}

bool Bounds::completion(std::vector<int> &image) const {
  if (warm_.empty()) return false;
  const WarmStart &slot = warm_[state_.placedCount];
  // Only the assignment made for this very partial matching describes a
  // completion of it.
  if (!slot.valid || !slot.complete || slot.image != state_.image) return false;
  image = state_.image;
  for (int i = 0; i < problem_.n1; ++i) {
    if (state_.isPlaced(i)) continue;
    if (slot.assigned[i] == kNone) return false;
    image[i] = slot.assigned[i] == kPrivate ? -1 : slot.assigned[i];
  }
  return true;
}

}  // namespace kestrel
