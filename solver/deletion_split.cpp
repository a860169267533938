#include "deletion_split.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kestrel {
namespace {

// Sets looked at while listing the parts, at most.
constexpr int kMostSetsListed = 20000;

// Lists the maximal sets of candidates whose extra costs fit in `room`.
class SetLister {
 public:
  SetLister(const Problem &p, const std::vector<double> &nodeExtra, const std::vector<double> &edgeExtra,
            double room)
      : p_(p), nodeExtra_(nodeExtra), edgeExtra_(edgeExtra), room_(room), nodes_(p.n1, 0), edges_(p.e1, 0) {
    // Elements deleted at no extra cost are in every set.
    for (int i = 0; i < p.n1; ++i) nodes_[i] = nodeExtra[i] == 0;
    for (int k = 0; k < p.e1; ++k) edges_[k] = edgeExtra[k] == 0;
    // Candidates: edges first, then nodes (each with its edges).
    for (int k = 0; k < p.e1; ++k)
      if (!edges_[k] && edgeExtra[k] <= room) candidates_.push_back(k);
    for (int i = 0; i < p.n1; ++i)
      if (!nodes_[i] && nodeExtra[i] <= room) candidates_.push_back(p.e1 + i);
  }

  // False when there are too many.
  bool list(std::size_t mostParts, std::vector<DeletableSet> &parts) {
    parts.clear();
    mostParts_ = mostParts;
    return grow(0, 0.0, parts);
  }

 private:
  // Extra cost of adding candidate c to the current set.
  double addedCost(int c) const {
    if (c < p_.e1) return edges_[c] ? kInf : edgeExtra_[c];
    const int i = c - p_.e1;
    if (nodes_[i]) return kInf;
    double cost = nodeExtra_[i];
    for (int k = 0; k < p_.e1; ++k)
      if (!edges_[k] && (p_.model->pattern.edgeSource[k] == i || p_.model->pattern.edgeTarget[k] == i))
        cost += edgeExtra_[k];
    return cost;
  }
  // Adds (true) or takes out candidate c; returns the edges it added.
  void toggle(int c, bool on, std::vector<int> &addedEdges) {
    if (c < p_.e1) {
      edges_[c] = on;
      return;
    }
    const int i = c - p_.e1;
    nodes_[i] = on;
    if (on) {
      addedEdges.clear();
      for (int k = 0; k < p_.e1; ++k)
        if (!edges_[k] && (p_.model->pattern.edgeSource[k] == i || p_.model->pattern.edgeTarget[k] == i)) {
          edges_[k] = 1;
          addedEdges.push_back(k);
        }
    } else {
      for (int k : addedEdges) edges_[k] = 0;
    }
  }

  bool grow(std::size_t from, double used, std::vector<DeletableSet> &parts) {
    if (++listed_ > kMostSetsListed) return false;
    bool extended = false;
    for (std::size_t q = from; q < candidates_.size(); ++q) {
      const int c = candidates_[q];
      const double cost = addedCost(c);
      if (!(used + cost <= room_)) continue;
      extended = true;
      std::vector<int> addedEdges;
      toggle(c, true, addedEdges);
      const bool ok = grow(q + 1, used + cost, parts);
      toggle(c, false, addedEdges);
      if (!ok) return false;
    }
    if (extended) return true;
    // Maximal only if no candidate, earlier ones included, still fits.
    for (int c : candidates_)
      if (used + addedCost(c) <= room_) return true;
    DeletableSet part{nodes_, edges_};
    for (const DeletableSet &other : parts)
      if (other.nodes == part.nodes && other.edges == part.edges) return true;
    if (parts.size() == mostParts_) return false;
    parts.push_back(std::move(part));
    return true;
  }

  const Problem &p_;
  const std::vector<double> &nodeExtra_, &edgeExtra_;
  const double room_;
  std::vector<char> nodes_, edges_;
  std::vector<int> candidates_;
  std::size_t mostParts_ = 0;
  int listed_ = 0;
};

// Largest minus smallest finite figure (0 when none).
double spread(const double *figures, int count) {
  double low = kInf, high = -kInf;
  for (int q = 0; q < count; ++q)
    if (std::isfinite(figures[q])) {
      low = std::min(low, figures[q]);
      high = std::max(high, figures[q]);
    }
  return high >= low ? high - low : 0.0;
}

}  // namespace

DeletionSplit::DeletionSplit(const Problem &p) : problem_(p), nodeExtra_(p.n1), edgeExtra_(p.e1) {
  // Every matching sums to at least the cheapest way of settling each
  // element on its own, plus, for each element it deletes, the deletion's
  // extra cost over that cheapest way.
  step_ = kInf;
  auto settle = [&](double keep, double del, double &extra) {
    const double lowest = std::min(keep, del);
    least_ += lowest;
    magnitude_ += std::fabs(lowest) + (std::isfinite(del) ? std::fabs(del) : 0.0);
    extra = del == lowest ? 0.0 : del - lowest;  // +inf when it may not be deleted
    if (extra > 0 && extra < step_) step_ = extra;
  };
  for (int i = 0; i < p.n1; ++i) {
    double keep = kInf;
    for (int j = 0; j < p.n2; ++j) keep = std::min(keep, p.sub(i, j));
    settle(keep, p.nodeDel[i], nodeExtra_[i]);
  }
  for (int k = 0; k < p.e1; ++k) {
    double keep = kInf;
    for (int l = 0; l < p.e2; ++l) keep = std::min(keep, p.edge(k, l));
    settle(keep, p.edgeDel[k], edgeExtra_[k]);
  }
  if (step_ == kInf) step_ = 0;
  // The split pays where deletions order the matchings: where one costs
  // more than the whole range of what keeping the elements may cost.
  double range = 0;
  for (int i = 0; i < p.n1; ++i) range += spread(p.nodeSub + static_cast<std::size_t>(i) * p.n2, p.n2);
  for (int k = 0; k < p.e1; ++k) range += spread(p.edgeSub + static_cast<std::size_t>(k) * p.e2, p.e2);
  // (And only where a step is not lost in the rounding of the sums: the
  // widening limits would then never rise.)
  const double rounding = 64 * (p.n1 + p.e1 + 4.0) * DBL_EPSILON * magnitude_;
  // (And only at cost scale 0, where the parts' problems are at the whole
  // one's scale, so that their sums compare.)
  worthwhile_ = p.costScale == 0 && step_ > 0 && step_ > range && step_ > rounding;
}

std::vector<DeletableSet> DeletionSplit::parts(double below, std::size_t mostParts) const {
  const Problem &p = problem_;
  if (!std::isfinite(below) || !std::isfinite(least_) || !std::isfinite(magnitude_) || mostParts == 0) return {};
  // Generous by far more than the rounding of these sums: a part too many
  // costs a little time, a part too few would lose matchings.
  const double room =
      below - least_ + 16 * (p.n1 + p.e1 + 4.0) * DBL_EPSILON * (magnitude_ + std::fabs(below));
  std::vector<DeletableSet> parts;
  SetLister lister(p, nodeExtra_, edgeExtra_, room);
  if (!lister.list(mostParts, parts)) return {};
  return parts;
}

const Problem &DeletionSplit::restricted(const DeletableSet &part) {
  const Problem &whole = problem_;
  if (!restricted_) {
    restricted_.emplace(buildProblem(*whole.model, whole.mode, whole.directed));
    restricted_->targetCycles = whole.targetCycles;  // the same target
    restricted_->estimates = std::make_shared<EstimateMemo>();
  }
  Problem &p = *restricted_;
  for (int i = 0; i < p.n1; ++i) p.nodeDel[i] = part.nodes[i] ? whole.nodeDel[i] : kInf;
  for (int k = 0; k < p.e1; ++k) p.edgeDel[k] = part.edges[k] ? whole.edgeDel[k] : kInf;
  return p;
}

}  // namespace kestrel
