// The assignment bound: the unplaced pattern nodes go to distinct target
// nodes, so their options are charged by one minimum-cost assignment rather
// than each taking its own cheapest option (many of which may count the same
// cheap target node). Rows are the unplaced nodes; columns are the targets
// that some row lists among its cheapest options, plus one private column
// per row holding the least that the row can cost anywhere else (deleted, or
// on a target it does not list). The private columns relax injectivity only
// for the options a row does not list, so the assignment stays a lower
// bound, and large targets cost no more than the listed options.
#include <algorithm>
#include <cfloat>

#include "assignment.h"
#include "bounds.h"

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
// A node with no placed neighbour lists this many of its cheapest targets.
constexpr int kListed = 10;
// Beyond this many cells the assignment costs more than it saves.
constexpr std::size_t kMaxCells = 20000;
// What a row held in the parent's assignment, besides a target node.
constexpr int kPrivate = -1;
constexpr int kNone = -2;

}  // namespace

// Shortest augmenting path from free row `row` (1-based) over the dense
// matrix `cost` (rows x cols), keeping the potentials dual feasible: every
// cell's reduced cost cost - u - v stays >= 0 and column potentials <= 0.
// False when the row reaches no column at finite cost.
bool Bounds::augmentRow(int row, int cols) {
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  minReduced_.assign(cols + 1, kInf);
  visited_.assign(cols + 1, 0);
  holder[0] = row;
  int j0 = 0;
  do {
    visited_[j0] = 1;
    const int i0 = holder[j0];
    const double *line = saving_.data() + static_cast<std::size_t>(i0 - 1) * cols;
    double delta = kInf;
    int j1 = -1;
    for (int j = 1; j <= cols; ++j) {
      if (visited_[j]) continue;
      double cur = line[j - 1] - u[i0] - v[j];
      if (cur < minReduced_[j]) {
        minReduced_[j] = cur;
        via_[j] = j0;
      }
      if (minReduced_[j] < delta) {
        delta = minReduced_[j];
        j1 = j;
      }
    }
    if (j1 < 0) return false;
    for (int j = 0; j <= cols; ++j) {
      if (visited_[j]) {
        u[holder[j]] += delta;
        v[j] -= delta;
      } else {
        minReduced_[j] -= delta;
      }
    }
    j0 = j1;
  } while (holder[j0] != 0);
  do {
    int j1 = via_[j0];
    holder[j0] = holder[j1];
    j0 = j1;
  } while (j0);
  return true;
}

bool Bounds::assignmentBoundBelow(const Frontier &f, double limit) {
  if (limit == kInf) {
    if (!warm_.empty()) warm_[state_.placedCount].valid = false;
    return true;
  }
  double margin = 0;
  const double bound = assignmentBound(f, margin);
  return !(bound - margin >= limit);  // NaN (no bound) never prunes
}

double Bounds::assignmentBound(const Frontier &f, double &roundingMargin) {
  const Problem &p = problem_;
  const int rows = p.n1 - state_.placedCount;
  const double kNoBound = std::nan("");
  if (warm_.empty()) warm_.resize(p.n1 + 1);
  WarmStart &slot = warm_[state_.placedCount];
  slot.valid = false;
  if (rows < 2) return kNoBound;
  // Listed options per row, as (target, key); and each row's private cost.
  listed_.clear();
  listFirst_.clear();
  privateCost_.clear();
  unplacedNodes_.clear();
  for (int i = 0; i < p.n1; ++i) {
    if (state_.isPlaced(i)) continue;
    unplacedNodes_.push_back(i);
    listFirst_.push_back(static_cast<int>(listed_.size()));
    double other;
    if (state_.placedNeighbours[i] > 0) {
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
  // When every row's cheapest column is a different one, the assignment
  // gives each row its minimum: no need to work it out.
  {
    marks_.next();
    bool clash = false;
    double sum = state_.cost, magnitude = std::fabs(state_.cost);
    for (int r = 0; r < rows && !clash; ++r) {
      double best = privateCost_[r];
      int at = -1;
      for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q)
        if (listed_[q].second < best) best = listed_[q].second, at = listed_[q].first;
      if (best == kInf) return kInf;  // a node with no option at all
      if (at >= 0 && !marks_.markNew(at)) clash = true;
      sum += best;
      magnitude += std::fabs(best);
    }
    if (!clash) {
      const double terms = p.n1 + 2.0;
      roundingMargin = terms * terms * DBL_EPSILON * magnitude;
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
  saving_.assign(static_cast<std::size_t>(rows) * cols, kInf);
  for (int r = 0; r < rows; ++r) {
    double *line = saving_.data() + static_cast<std::size_t>(r) * cols;
    for (int q = listFirst_[r]; q < listFirst_[r + 1]; ++q) {
      double &cell = line[columnOf_[listed_[q].first]];
      cell = std::min(cell, listed_[q].second);
    }
    line[shared + r] = privateCost_[r];
  }

  // Potentials (1-based; column 0 is the search's root). The parent search
  // node's column potentials carry over for the columns still held by the
  // same rows; row potentials are then the most that keeps every reduced
  // cost >= 0, so the start is dual feasible whatever changed.
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  u.assign(rows + 1, 0);
  v.assign(cols + 1, 0);
  holder.assign(cols + 1, 0);
  via_.assign(cols + 1, 0);
  const WarmStart *parent = nullptr;
  if (state_.placedCount > 0 && warm_[state_.placedCount - 1].valid) {
    const WarmStart &w = warm_[state_.placedCount - 1];
    int differ = 0;
    for (int i = 0; i < p.n1 && differ < 2; ++i)
      if (w.image[i] != state_.image[i]) differ += w.image[i] == kUnplaced ? 1 : 2;
    if (differ == 1) parent = &w;
  }
  if (parent) {
    for (std::size_t c = 0; c < parent->columnTarget.size(); ++c) {
      int t = parent->columnTarget[c], c2 = columnOf_[t];
      if (c2 >= 0 && parent->columnHolder[c] >= 0 && !state_.isPlaced(parent->columnHolder[c]))
        v[c2 + 1] = parent->columnPotential[c];
    }
    for (int r = 0; r < rows; ++r)
      if (parent->privateHeld[unplacedNodes_[r]]) v[shared + r + 1] = parent->privatePotential[unplacedNodes_[r]];
  }
  for (int r = 0; r < rows; ++r) {
    const double *line = saving_.data() + static_cast<std::size_t>(r) * cols;
    double m = kInf;
    for (int c = 0; c < cols; ++c) m = std::min(m, line[c] - v[c + 1]);
    if (m == kInf) {
      for (int c = 0; c < shared; ++c) columnOf_[columnTargets_[c]] = -1;
      return kInf;  // a node with no option at all
    }
    u[r + 1] = m;
  }
  rowHasColumn_.assign(rows, 0);
  if (parent) {
    // The parent's pairs that are still tight stay assigned.
    for (int r = 0; r < rows; ++r) {
      int was = parent->assigned[unplacedNodes_[r]];
      int c = was >= 0 ? columnOf_[was] : was == kPrivate ? shared + r : -1;
      if (c < 0 || holder[c + 1] != 0) continue;
      if (saving_[static_cast<std::size_t>(r) * cols + c] - u[r + 1] - v[c + 1] <= 0) {
        holder[c + 1] = r + 1;
        rowHasColumn_[r] = 1;
      }
    }
    // A free column keeps a potential below 0 only as far as some row
    // needs it to.
    for (int c = 0; c < cols; ++c) {
      if (holder[c + 1] != 0 || v[c + 1] >= 0) continue;
      double m = 0;
      for (int r = 0; r < rows; ++r) m = std::min(m, saving_[static_cast<std::size_t>(r) * cols + c] - u[r + 1]);
      v[c + 1] = m;
    }
  }
  for (int c = 0; c < shared; ++c) columnOf_[columnTargets_[c]] = -1;
  for (int r = 0; r < rows; ++r)
    if (!rowHasColumn_[r] && !augmentRow(r + 1, cols)) return kInf;

  // The dual objective bounds the assignment from below, optimal or not.
  double dual = 0, magnitude = std::fabs(state_.cost);
  for (int r = 1; r <= rows; ++r) dual += u[r];
  for (int c = 1; c <= cols; ++c) dual += v[c];
  for (int c = 1; c <= cols; ++c)
    if (holder[c] != 0) magnitude += std::fabs(saving_[static_cast<std::size_t>(holder[c] - 1) * cols + c - 1]);

  // Kept for the children.
  slot.valid = true;
  slot.image = state_.image;
  slot.columnTarget.assign(columnTargets_.begin(), columnTargets_.end());
  slot.columnPotential.assign(v.begin() + 1, v.begin() + 1 + shared);
  slot.columnHolder.assign(shared, -1);
  slot.privatePotential.assign(p.n1, 0);
  slot.privateHeld.assign(p.n1, 0);
  slot.assigned.assign(p.n1, kNone);
  for (int c = 1; c <= cols; ++c) {
    if (holder[c] == 0) continue;
    int i = unplacedNodes_[holder[c] - 1];
    if (c <= shared) {
      slot.columnHolder[c - 1] = i;
      slot.assigned[i] = columnTargets_[c - 1];
    } else {
      slot.privateHeld[i] = 1;
      slot.assigned[i] = kPrivate;
    }
  }
  for (int r = 0; r < rows; ++r) slot.privatePotential[unplacedNodes_[r]] = v[shared + r + 1];

  // The sum rounds at the scale of its largest terms; prune only past that.
  const double terms = p.n1 + 2.0;
  roundingMargin = terms * terms * DBL_EPSILON * magnitude;
  return state_.cost + dual;
}

}  // namespace kestrel
