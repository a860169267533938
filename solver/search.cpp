// Branch and bound over the pattern nodes. Each level places one pattern node
// (onto a free target node, or deletes it); a group of pattern edges is
// decided as soon as both its ends are placed. The bound charges every
// unplaced pattern node the cheapest of its options, where an option counts
// its node cost, the exact cost of its edges to placed neighbours and half
// the cheapest possible cost of its edges to unplaced neighbours (the other
// half goes to the other end), so it holds for costs of any sign.
#include "search.h"

#include "assignment.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
constexpr int kUnplaced = -2;
// The first dive, which only looks for an incumbent, tries at most this many
// targets that no placed neighbour's image is next to.
constexpr std::size_t kDiveWidth = 8;
// Searches below widening limits before the unlimited one (see searchInBands).
constexpr int kBands = 16;

struct Option {
  int j;       // target node, or -1 to delete
  double inc;  // exact cost added by this choice
  double key;  // inc plus the half share of the edges to unplaced neighbours
};

// What a search node works out about the unplaced pattern nodes. Used up
// before the search goes one level deeper, so one copy serves all levels.
struct Level {
  std::vector<Option> opts;    // options of the frontier nodes, node by node
  std::vector<int> from, to;   // each node's slice of opts
  std::vector<double> bound;   // each unplaced node's cheapest option
  std::vector<double> far;     // bound on targets next to no placed neighbour
  std::vector<double> place;   // each unplaced node's cheapest placement
  std::vector<double> del;     // and its deletion
};

class Searcher {
 public:
  enum class Outcome { Optimal, Feasible, TimedOutEmpty, None };

  Searcher(const Problem &p, const SearchParams &params) : p_(p), params_(params) {
    const int n1 = p.n1, n2 = p.n2;
    phi_.assign(n1, kUnplaced);
    psi_.assign(p.e1, -1);
    usedT_.assign(n2, 0);
    placedNbrs_.assign(n1, 0);
    mark_.assign(n2, 0);
    choice_.reserve(16);
    groupDel_.resize(p.groups.size());
    for (std::size_t gi = 0; gi < p.groups.size(); ++gi) {
      double c = 0;
      for (int k : p.groups[gi].edges) c += p.edgeDel[k];
      groupDel_[gi] = c;
    }
    delInc0_.assign(n1, 0);
    delHalf_.assign(n1, 0);
    for (int i = 0; i < n1; ++i) {
      delInc0_[i] = p.nodeDel[i] + (p.loopGroup[i] >= 0 ? groupDel_[p.loopGroup[i]] : 0.0);
      double h = 0;
      for (int gi : p.nodeGroups[i]) h += 0.5 * groupDel_[gi];
      delHalf_[i] = h;
    }
    // Static estimate of each placement with all neighbours unplaced and
    // every target node free.
    t_.assign(static_cast<std::size_t>(n1) * n2, kInf);
    sorted_.assign(n1, {});
    for (int i = 0; i < n1; ++i) {
      for (int j = 0; j < n2; ++j) {
        double inc, key;
        evalPlace(i, j, inc, key);
        t_[idx(i, j)] = key;
        if (key < kInf) sorted_[i].push_back(j);
      }
      const double *row = t_.data() + idx(i, 0);
      std::stable_sort(sorted_[i].begin(), sorted_[i].end(), [row](int a, int b) { return row[a] < row[b]; });
    }
    step_ = kInf;
    for (double c : p.nodeDel)
      if (c > 0 && c < step_) step_ = c;
    for (double c : p.edgeDel)
      if (c > 0 && c < step_) step_ = c;
    if (step_ == kInf) step_ = 0;
    sPlace_.assign(n1, kInf);
    nodeMin_.assign(n1, kInf);
    edgeMin_.assign(p.e1, kInf);
    for (int k = 0; k < p.e1; ++k) {
      double m = p.edgeDel[k];
      for (int l = 0; l < p.e2; ++l) m = std::min(m, p.edge(k, l));
      edgeMin_[k] = m;
    }
    s_.assign(n1, kInf);
    level_.from.assign(n1, 0);
    level_.to.assign(n1, 0);
    level_.bound.assign(n1, 0);
    level_.far.assign(n1, kInf);
    level_.place.assign(n1, kInf);
    level_.del.assign(n1, kInf);
    branches_.resize(n1 + 1);
  }

  Outcome run(const Cuts &cuts, int index) {
    cuts_ = &cuts;
    index_ = index;
    nodes_ = 0;
    have_ = false;
    ub_ = kInf;
    stop_ = false;
    if (!std::isfinite(p_.constant)) return Outcome::None;
    for (int i = 0; i < p_.n1; ++i) {
      sPlace_[i] = kInf;
      for (int j : sorted_[i])
        if (cuts.allows(i, j)) {
          sPlace_[i] = t_[idx(i, j)];
          break;
        }
      s_[i] = std::min(sPlace_[i], delInc0_[i] + delHalf_[i]);
      double d = kInf;
      for (int j = 0; j < p_.n2; ++j)
        if (t_[idx(i, j)] < kInf && cuts.allows(i, j)) d = std::min(d, p_.sub(i, j) + loopCost(i, j));
      nodeMin_[i] = d;
    }
    lastProgress_ = Clock::now();
    if (expired()) return Outcome::TimedOutEmpty;
    // A first dive gives an incumbent; the full search then starts with a
    // finite bound, which also guides the choice of the first node.
    dive_ = true;
    diveDone_ = false;
    dfs(0);
    dive_ = false;
    diveDone_ = false;
    if (!stop_) searchInBands();
    if (stop_) return have_ ? Outcome::Feasible : Outcome::TimedOutEmpty;
    return have_ ? Outcome::Optimal : Outcome::None;
  }

  // The full search. When the incumbent lies far above the root bound (with
  // creation costs of 1e9, a dive that needed several deletions), first look
  // only for matchings below root bound + step / 2, then + 3 steps / 2, ...:
  // each such search prunes hard, and the first band that holds a matching
  // ends with that band's optimum, which is the overall optimum.
  void searchInBands() {
    const double incumbent = ub_;
    double root = 0;
    for (int i = 0; i < p_.n1; ++i) root += s_[i];
    if (step_ > 0 && std::isfinite(root)) {
      for (int band = 0; band < kBands && !stop_; ++band) {
        // Room for m = 0, 1, 2, 3, 6, 12, ... steps, plus half a step: the
        // bound charges a forced edge deletion half at each end, so a lone
        // half step beyond m steps already leaves the band.
        const double m = band < 4 ? band : 3 * std::ldexp(1.0, band - 3);
        const double limit = root + step_ * (m + 0.5);
        if (!(limit < incumbent)) break;
        ub_ = limit;
        dfs(0);
        if (ub_ < limit) return;  // found below the limit: optimal unless stopped
        ub_ = incumbent;
      }
      if (stop_) return;
    }
    dfs(0);
  }

  double bestCost() const { return ub_; }
  const std::vector<int> &bestNodes() const { return bestPhi_; }
  const std::vector<int> &bestEdges() const { return bestPsi_; }
  std::uint64_t nodes() const { return nodes_; }

 private:
  std::size_t idx(int i, int j) const { return static_cast<std::size_t>(i) * p_.n2 + j; }

  bool expired() const { return params_.deadline && Clock::now() >= *params_.deadline; }

  void tick() {
    Clock::time_point now = Clock::now();
    if (params_.deadline && now >= *params_.deadline) stop_ = true;
    if (params_.onProgress && now - lastProgress_ >= std::chrono::seconds(1)) {
      lastProgress_ = now;
      params_.onProgress(index_, nodes_, have_ ? ub_ + p_.constant : kInf);
    }
  }

  double loopCost(int i, int j) const {
    int gi = p_.loopGroup[i];
    return gi < 0 ? 0.0 : groupCost(p_, p_.groups[gi], j, j, nullptr);
  }

  int otherEnd(const PatternGroup &g, int i) const { return g.u == i ? g.v : g.u; }

  // Cost of placing unplaced node i onto free target node j: `inc` is what
  // it adds now, `key` also the share of i's edges to unplaced neighbours.
  void evalPlace(int i, int j, double &inc, double &key) {
    double c = p_.sub(i, j);
    if (c < kInf) c += loopCost(i, j);
    diffs_[0].clear();
    diffs_[1].clear();
    double open = 0;  // cheapest cost of the edges to unplaced neighbours
    for (int gi : p_.nodeGroups[i]) {
      if (c == kInf) break;
      const PatternGroup &g = p_.groups[gi];
      int o = otherEnd(g, i);
      int img = phi_[o];
      if (img == kUnplaced) {
        for (int k : g.edges) {
          bool out = !p_.directed || p_.model->pattern.edgeSource[k] == i;
          double m = cheapestFree(k, out, j);
          open += m;
          diffs_[out ? 0 : 1].push_back(p_.edgeDel[k] - m);
        }
      } else if (img < 0) {
        c += groupDel_[gi];
      } else {
        c += g.u == i ? groupCost(p_, g, j, img, nullptr) : groupCost(p_, g, img, j, nullptr);
      }
    }
    inc = c;
    if (c == kInf || open == kInf) {
      key = kInf;
      return;
    }
    // More such edges than free target edges at j: the surplus is deleted,
    // at the least extra cost.
    for (int cls = 0; cls < 2; ++cls) {
      std::vector<double> &d = diffs_[cls];
      if (d.empty()) continue;
      int surplus = static_cast<int>(d.size()) - freeEdgesAt(j, cls == 0);
      if (surplus <= 0) continue;
      std::partial_sort(d.begin(), d.begin() + surplus, d.end());
      for (int q = 0; q < surplus; ++q) open += d[q];
    }
    key = c + 0.5 * open;
  }

  const std::vector<int> &edgesAt(int j, bool out) const { return out ? p_.targetOut[j] : p_.targetIn[j]; }

  int freeEnd(int l, int j) const {
    const GraphCosts &tg = p_.model->target;
    return tg.edgeSource[l] == j ? tg.edgeTarget[l] : tg.edgeSource[l];
  }

  // The cheapest a non-loop pattern edge k can cost with its end at j: its
  // deletion, or a target edge at j (leaving j when `out`, in undirected
  // mode any) whose other end is still free.
  double cheapestFree(int k, bool out, int j) const {
    double best = p_.edgeDel[k];
    const double *row = p_.edgeSub + static_cast<std::size_t>(k) * p_.e2;
    for (int l : edgesAt(j, out))
      if (!usedT_[freeEnd(l, j)] && row[l] < best) best = row[l];
    return best;
  }

  int freeEdgesAt(int j, bool out) const {
    int n = 0;
    for (int l : edgesAt(j, out)) n += !usedT_[freeEnd(l, j)];
    return n;
  }

  void evalDelete(int i, double &inc, double &key) const {
    double c = delInc0_[i];
    double half = 0;
    for (int gi : p_.nodeGroups[i]) {
      if (phi_[otherEnd(p_.groups[gi], i)] == kUnplaced)
        half += 0.5 * groupDel_[gi];
      else
        c += groupDel_[gi];
    }
    inc = c;
    key = c + half;
  }

  bool placeable(int i, int j) const { return !usedT_[j] && t_[idx(i, j)] < kInf && cuts_->allows(i, j); }

  // Starts a new round of marks; after the counter wraps, old marks are
  // cleared so none can pass for the new round.
  void nextMark() {
    if (++gen_ == 0) {
      std::fill(mark_.begin(), mark_.end(), 0u);
      gen_ = 1;
    }
  }

  // Marks every target node next to the image of a placed neighbour of i.
  int markUnion(int i) {
    nextMark();
    int seen = 0;
    for (int a : p_.neighbours[i]) {
      int x = phi_[a];
      if (x < 0) continue;
      for (int y : p_.targetNeighbours[x])
        if (mark_[y] != gen_) {
          mark_[y] = gen_;
          ++seen;
        }
    }
    return seen;
  }

  // Bound on placing i onto a target node next to no placed neighbour's
  // image: every edge to a placed neighbour is then deleted.
  double farBound(int i) const {
    double placedDel = 0, open = 0;
    for (int gi : p_.nodeGroups[i]) {
      if (phi_[otherEnd(p_.groups[gi], i)] != kUnplaced) {
        placedDel += groupDel_[gi];
      } else {
        for (int k : p_.groups[gi].edges) open += edgeMin_[k];
      }
    }
    return std::max(sPlace_[i] + 0.5 * placedDel, nodeMin_[i] + placedDel + 0.5 * open);
  }

  double placedEdgeHalfDel(int i) const {
    double h = 0;
    for (int gi : p_.nodeGroups[i])
      if (phi_[otherEnd(p_.groups[gi], i)] != kUnplaced) h += 0.5 * groupDel_[gi];
    return h;
  }

  // With more unplaced pattern nodes than free target nodes, all but that
  // many are deleted: a bound that the per-node minima miss. False when it
  // shows that nothing here beats the incumbent.
  bool placementsFit(const Level &L) {
    const int freeTargets = p_.n2 - usedCount_;
    if (p_.n1 - placed_ <= freeTargets) return true;
    double total = g_;
    // Both bounds below add deletion costs and then take back savings of
    // nearly the same size, so they round at the scale of the largest terms
    // (a deletion cost of 4e16 hides a difference of 8). They only prune when
    // they clear the incumbent by more than that rounding.
    double magnitude = std::fabs(g_);
    int mustPlace = 0;
    gaps_.clear();
    for (int i = 0; i < p_.n1; ++i) {
      if (phi_[i] != kUnplaced) continue;
      if (L.del[i] == kInf) {
        total += L.place[i];
        magnitude += std::fabs(L.place[i]);
        ++mustPlace;
      } else {
        total += L.del[i];
        magnitude += std::fabs(L.del[i]);
        if (L.place[i] < L.del[i]) {
          gaps_.push_back(L.place[i] - L.del[i]);
          magnitude += std::fabs(L.place[i]);
        }
      }
    }
    const double terms = p_.n1 + 2.0;
    const double roundingAllowance = terms * terms * DBL_EPSILON * magnitude;
    if (mustPlace > freeTargets) return false;
    std::size_t room = static_cast<std::size_t>(freeTargets - mustPlace);
    if (gaps_.size() > room) {
      std::nth_element(gaps_.begin(), gaps_.begin() + room, gaps_.end());
      gaps_.resize(room);
    }
    double simple = total;
    for (double gap : gaps_) simple += gap;
    if (!(simple - roundingAllowance < ub_)) return false;
    if (mustPlace > 0 || freeTargets == 0 || ub_ == kInf) return true;
    // Sharper: the free targets go to distinct nodes. Row = free target,
    // column = unplaced node, entry = what placing it there saves at most
    // against deleting it.
    freeList_.clear();
    for (int j = 0; j < p_.n2; ++j)
      if (!usedT_[j]) freeList_.push_back(j);
    unplacedList_.clear();
    for (int i = 0; i < p_.n1; ++i)
      if (phi_[i] == kUnplaced) unplacedList_.push_back(i);
    const int rows = static_cast<int>(freeList_.size()), cols = static_cast<int>(unplacedList_.size());
    saving_.assign(static_cast<std::size_t>(rows) * cols, 0.0);
    for (int c = 0; c < cols; ++c) {
      int i = unplacedList_[c];
      bool frontier = placedNbrs_[i] > 0;
      for (int r = 0; r < rows; ++r) {
        int j = freeList_[r];
        if (!placeable(i, j)) continue;
        double v = frontier ? L.far[i] : t_[idx(i, j)];
        saving_[static_cast<std::size_t>(r) * cols + c] = std::min(0.0, v - L.del[i]);
      }
      if (frontier) {
        nextMark();
        for (int r = 0; r < rows; ++r) mark_[freeList_[r]] = gen_;
        for (int q = L.from[i]; q < L.to[i]; ++q) {
          int j = L.opts[q].j;
          if (j < 0 || mark_[j] != gen_) continue;
          int r = static_cast<int>(std::lower_bound(freeList_.begin(), freeList_.end(), j) - freeList_.begin());
          saving_[static_cast<std::size_t>(r) * cols + c] = std::min(0.0, L.opts[q].key - L.del[i]);
        }
      }
    }
    if (!minCostAssignment(rows, cols, saving_, rowToCol_)) return true;
    double sharp = total;
    for (int r = 0; r < rows; ++r) sharp += saving_[static_cast<std::size_t>(r) * cols + rowToCol_[r]];
    return sharp - roundingAllowance < ub_;
  }

  void apply(int i, const Option &o) {
    phi_[i] = o.j;
    if (o.j >= 0) {
      usedT_[o.j] = 1;
      ++usedCount_;
      if (p_.mustCoverNode[o.j]) ++mustUsed_;
    }
    g_ += o.inc;
    ++placed_;
    for (int a : p_.neighbours[i]) ++placedNbrs_[a];
    for (int gi : p_.nodeGroups[i]) {
      const PatternGroup &g = p_.groups[gi];
      int img = phi_[otherEnd(g, i)];
      if (img == kUnplaced) continue;
      decideGroup(g, g.u == i ? o.j : img, g.u == i ? img : o.j);
    }
    if (p_.loopGroup[i] >= 0) decideGroup(p_.groups[p_.loopGroup[i]], o.j, o.j);
  }

  void decideGroup(const PatternGroup &g, int x, int y) {
    if (x < 0 || y < 0) {
      for (int k : g.edges) psi_[k] = -1;
      return;
    }
    choice_.assign(g.edges.size(), -1);
    groupCost(p_, g, x, y, &choice_);
    for (std::size_t r = 0; r < g.edges.size(); ++r) psi_[g.edges[r]] = choice_[r];
  }

  void undo(int i, double savedG) {
    int j = phi_[i];
    for (int gi : p_.nodeGroups[i])
      for (int k : p_.groups[gi].edges) psi_[k] = -1;
    if (p_.loopGroup[i] >= 0)
      for (int k : p_.groups[p_.loopGroup[i]].edges) psi_[k] = -1;
    for (int a : p_.neighbours[i]) --placedNbrs_[a];
    --placed_;
    g_ = savedG;
    if (j >= 0) {
      usedT_[j] = 0;
      --usedCount_;
      if (p_.mustCoverNode[j]) --mustUsed_;
    }
    phi_[i] = kUnplaced;
  }

  void leaf() {
    if (mustUsed_ < p_.mustCoverNodeCount) return;
    if (p_.mustCoverEdgeCount > 0) {
      int covered = 0;
      for (int l : psi_)
        if (l >= 0 && p_.mustCoverEdge[l]) ++covered;
      if (covered < p_.mustCoverEdgeCount) return;
    }
    if (cuts_->repeats(phi_)) return;
    if (g_ < ub_) {
      ub_ = g_;
      bestPhi_ = phi_;
      bestPsi_ = psi_;
      have_ = true;
      if (dive_) diveDone_ = true;
    }
  }

  void dfs(int depth) {
    if (stop_) return;
    if ((++nodes_ & 1023) == 0) {
      tick();
      if (stop_) return;
    }
    const int n1 = p_.n1;
    if (placed_ == n1) {
      leaf();
      return;
    }
    if (p_.mustCoverNodeCount - mustUsed_ > n1 - placed_) return;

    Level &L = level_;
    L.opts.clear();
    double sumB = 0;
    bool anyFrontier = false;
    for (int i = 0; i < n1; ++i) {
      if (phi_[i] != kUnplaced) continue;
      if (placedNbrs_[i] == 0) {
        L.bound[i] = s_[i];
        L.place[i] = sPlace_[i];
        L.del[i] = delInc0_[i] + delHalf_[i];
      } else {
        anyFrontier = true;
        L.from[i] = static_cast<int>(L.opts.size());
        double best = kInf, inc, key;
        evalDelete(i, inc, key);
        L.del[i] = key;
        if (key < kInf) L.opts.push_back({-1, inc, key});
        nextMark();
        for (int a : p_.neighbours[i]) {
          int x = phi_[a];
          if (x < 0) continue;
          for (int y : p_.targetNeighbours[x]) {
            if (mark_[y] == gen_) continue;
            mark_[y] = gen_;
            if (!placeable(i, y)) continue;
            evalPlace(i, y, inc, key);
            if (key < kInf) {
              L.opts.push_back({y, inc, key});
              best = std::min(best, key);
            }
          }
        }
        L.to[i] = static_cast<int>(L.opts.size());
        L.far[i] = farBound(i);
        L.place[i] = std::min(best, L.far[i]);
        L.bound[i] = std::min(L.place[i], L.del[i]);
      }
      sumB += L.bound[i];
      if (sumB == kInf) return;
    }
    const double base = g_ + sumB;
    if (!(base < ub_)) return;
    if (!placementsFit(L)) return;

    // Most constrained node: the fewest options that can still beat the
    // incumbent.
    int pick = -1;
    long bestCount = LONG_MAX;
    if (anyFrontier) {
      for (int i = 0; i < n1; ++i) {
        if (phi_[i] != kUnplaced || placedNbrs_[i] == 0) continue;
        double thr = ub_ - (base - L.bound[i]);
        long count = 0;
        for (int q = L.from[i]; q < L.to[i]; ++q)
          if (L.opts[q].key < thr) ++count;
        if (L.far[i] < thr) count += std::max(1, p_.n2 - placed_);  // an estimate, never 0
        if (count == 0) return;
        if (pick < 0 || count < bestCount ||
            (count == bestCount && (placedNbrs_[i] > placedNbrs_[pick] ||
                                    (placedNbrs_[i] == placedNbrs_[pick] && p_.degree[i] > p_.degree[pick])))) {
          pick = i;
          bestCount = count;
        }
      }
    } else {
      for (int i = 0; i < n1; ++i) {
        if (phi_[i] != kUnplaced) continue;
        double thr = ub_ - (base - L.bound[i]);
        long count = delInc0_[i] + delHalf_[i] < thr ? 1 : 0;
        for (int j : sorted_[i]) {
          if (count > bestCount) break;
          if (!(t_[idx(i, j)] < thr)) break;
          if (!usedT_[j] && cuts_->allows(i, j)) ++count;
        }
        if (count == 0) return;
        if (pick < 0 || count < bestCount || (count == bestCount && p_.degree[i] > p_.degree[pick])) {
          pick = i;
          bestCount = count;
        }
      }
    }

    const int i = pick;
    const double rest = base - L.bound[i];
    double thr = ub_ - rest;
    std::vector<Option> &br = branches_[depth];
    br.clear();
    if (placedNbrs_[i] > 0) {
      for (int q = L.from[i]; q < L.to[i]; ++q)
        if (L.opts[q].key < thr) br.push_back(L.opts[q]);
      if (L.far[i] < thr) {
        markUnion(i);
        double lift = placedEdgeHalfDel(i);
        int taken = 0;
        for (int j : sorted_[i]) {
          if (!(t_[idx(i, j)] + lift < thr)) break;
          if (dive_ && taken == static_cast<int>(kDiveWidth)) break;  // the dive only wants a few
          if (mark_[j] == gen_ || usedT_[j] || !cuts_->allows(i, j)) continue;
          double inc, key;
          evalPlace(i, j, inc, key);
          if (key < thr) br.push_back({j, inc, key}), ++taken;
        }
      }
    } else {
      double inc, key;
      evalDelete(i, inc, key);
      if (key < thr) br.push_back({-1, inc, key});
      for (int j : sorted_[i]) {
        double t = t_[idx(i, j)];
        if (!(t < thr)) break;
        if (dive_ && br.size() > kDiveWidth) break;
        if (usedT_[j] || !cuts_->allows(i, j)) continue;
        br.push_back({j, p_.sub(i, j) + loopCost(i, j), t});
      }
    }
    std::stable_sort(br.begin(), br.end(), [](const Option &a, const Option &b) { return a.key < b.key; });

    const double savedG = g_;
    for (std::size_t q = 0; q < br.size(); ++q) {
      const Option o = br[q];
      if (!(o.key < ub_ - rest)) break;
      apply(i, o);
      dfs(depth + 1);
      undo(i, savedG);
      if (stop_ || diveDone_) return;
    }
  }

  const Problem &p_;
  const SearchParams &params_;
  const Cuts *cuts_ = nullptr;
  int index_ = 0;

  // Static data.
  std::vector<double> groupDel_;       // all edges of a group deleted
  std::vector<double> delInc0_;        // node deletion with its loops
  std::vector<double> delHalf_;        // half of all its other edges deleted
  std::vector<double> t_;              // placement estimate, no neighbour placed
  std::vector<std::vector<int>> sorted_;  // targets by t_, finite only
  std::vector<double> sPlace_, s_;     // per round: cheapest allowed placement / option
  std::vector<double> nodeMin_;        // per round: cheapest allowed node cost with loops
  std::vector<double> edgeMin_;        // cheapest cost of each pattern edge anywhere
  double step_ = 0;                    // smallest positive creation cost in the pattern
  Level level_;
  std::vector<std::vector<Option>> branches_;  // options being tried, per depth

  // Search state.
  std::vector<int> phi_, psi_;
  std::vector<char> usedT_;
  std::vector<int> placedNbrs_;
  std::vector<std::uint32_t> mark_;
  std::uint32_t gen_ = 0;  // current mark; marks of older rounds differ
  std::vector<int> choice_;
  std::vector<double> diffs_[2];  // scratch of evalPlace
  std::vector<double> gaps_;      // scratch of placementsFit
  std::vector<int> freeList_, unplacedList_, rowToCol_;
  std::vector<double> saving_;
  int usedCount_ = 0;
  double g_ = 0;
  int placed_ = 0;
  int mustUsed_ = 0;

  // Incumbent and control.
  double ub_ = kInf;
  bool have_ = false;
  std::vector<int> bestPhi_, bestPsi_;
  bool dive_ = false, diveDone_ = false, stop_ = false;
  std::uint64_t nodes_ = 0;
  Clock::time_point lastProgress_;
};

SolveResult solveOnThisStack(const Problem &problem, const SearchParams &params,
                             const std::function<bool(const Solution &)> &onSolution) {
  Searcher searcher(problem, params);
  Cuts cuts(problem.n1, problem.n2, params.cut);
  SolveResult result;
  for (int k = 1; k <= params.count; ++k) {
    Searcher::Outcome out = searcher.run(cuts, k);
    if (out == Searcher::Outcome::None) {
      result.reason = StopReason::Exhausted;
      return result;
    }
    if (out == Searcher::Outcome::TimedOutEmpty) {
      result.reason = StopReason::TimeLimit;
      return result;
    }
    Solution sol;
    sol.index = k;
    sol.optimal = out == Searcher::Outcome::Optimal;
    sol.cost = searcher.bestCost() + problem.constant;
    sol.matching.nodes = searcher.bestNodes();
    sol.matching.edges = searcher.bestEdges();
    sol.nodes = searcher.nodes();
    ++result.found;
    if (!onSolution(sol)) {
      result.reason = StopReason::Declined;
      return result;
    }
    if (!sol.optimal) {
      result.reason = StopReason::TimeLimit;
      return result;
    }
    cuts.add(sol.matching.nodes);
  }
  result.reason = StopReason::CountReached;
  return result;
}

struct ThreadJob {
  const Problem *problem;
  const SearchParams *params;
  const std::function<bool(const Solution &)> *onSolution;
  SolveResult result;
  std::exception_ptr error;
};

void *runJob(void *arg) {
  auto *job = static_cast<ThreadJob *>(arg);
  try {
    job->result = solveOnThisStack(*job->problem, *job->params, *job->onSolution);
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

SolveResult solve(const Problem &problem, const SearchParams &params,
                  const std::function<bool(const Solution &)> &onSolution) {
  // The search recurses once per pattern node; give it a stack to match.
  std::size_t stack = std::size_t{16} << 20;
  stack += static_cast<std::size_t>(problem.n1) * 8192;
  ThreadJob job{&problem, &params, &onSolution, {}, nullptr};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, stack) == 0 &&
                 pthread_create(&thread, &attr, runJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    // The main stack is only good for patterns of modest size.
    if (problem.n1 > 1000) throw std::bad_alloc();
    return solveOnThisStack(problem, params, onSolution);
  }
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return job.result;
}

}  // namespace kestrel
