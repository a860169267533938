/*
 * Computes and compares matching costs without accumulated rounding. Terms are stored as they come
 * and worked out only when a sign or value is asked for, by folding them one at a time into
 * components that keep the rounding error of each addition. A walk over a matching feeds its terms
 * into such a sum, while comparing two matchings feeds in only the terms where they differ. That
 * comparison relies on marks that are back at zero after each call.
 */
#include "exact_cost.h"

#include <algorithm>
#include <cmath>
#include <cfloat>

namespace kestrel {
namespace {

// a + b = s + e exactly (Knuth's two-sum).
inline void twoSum(double a, double b, double &s, double &e) {
  s = a + b;
  // bv is the part of b that reached s, and av the part of a. Neither operand has to be the
  // larger, but the compiler must not reorder these operations as algebra, or e would fold to 0.
  double bv = s - a;
  double av = s - bv;
  e = (a - av) + (b - bv);
}

}  // namespace

std::vector<double> ExactSum::expansion(int &scaleDown) const {
  // Partial sums stay below the number of terms times the largest one.
  double largest = 0;
  for (double t : terms_) largest = std::max(largest, std::fabs(t));
  scaleDown = 0;
  const double room = DBL_MAX / (static_cast<double>(terms_.size()) + 2) / 4;
  // Terms must be finite: scaling never brings an infinity below room, so the loop would not end.
  while (largest > room) {
    largest = std::ldexp(largest, -64);
    scaleDown += 64;
  }
  std::vector<double> components, next;
  for (double t : terms_) {
    double q = scaleDown ? std::ldexp(t, -scaleDown) : t;
    next.clear();
    // q carries the running sum upwards while each rounding error stays behind as a smaller
    // component. For 1e16, 1, -1e16 the list goes {1e16}, {1, 1e16}, {1}, where plain addition
    // gives 0. Dropping zeros leaves the list empty exactly when the sum is 0.
    for (double c : components) {
      double s, e;
      twoSum(q, c, s, e);
      if (e != 0) next.push_back(e);
      q = s;
    }
    if (q != 0) next.push_back(q);
    components.swap(next);
  }
  return components;
}

int ExactSum::sign() const {
  int scaleDown;
  std::vector<double> c = expansion(scaleDown);
  if (c.empty()) return 0;
  // The last component outweighs all the smaller ones together, so its sign is that of the sum.
  return c.back() > 0 ? 1 : -1;
}

double ExactSum::value() const {
  int scaleDown;
  std::vector<double> c = expansion(scaleDown);
  // Adding the components from the smallest up rounds close to once.
  double v = 0;
  for (double x : c) v += x;
  return scaleDown ? std::ldexp(v, scaleDown) : v;
}

bool sumIsExact(double a, double b) {
  double s, e;
  twoSum(a, b, s, e);
  return e == 0 && std::isfinite(s);
}

bool differenceLess(double a, double b, double c, double d) {
  ExactSum s;
  s.add(a);
  s.subtract(b);
  s.subtract(c);
  s.add(d);
  // Tests a - b - c + d < 0, so neither difference is rounded first.
  return s.sign() < 0;
}

ExactCosts::ExactCosts(const Problem &problem)
    : problem_(problem),
      model_(*problem.model),
      targetNodeMark_(problem.n2, 0),
      targetEdgeMark_(problem.e2, 0) {}

template <typename Visit>
void ExactCosts::forEachTerm(const Matching &m, Visit visit) const {
  const CostModel &md = model_;
  const int n2 = problem_.n2, e2 = problem_.e2;
  for (int i = 0; i < problem_.n1; ++i)
    visit(m.nodes[i] < 0 ? md.pattern.nodeCost[i] : md.nodeDistance[static_cast<std::size_t>(i) * n2 + m.nodes[i]]);
  for (int k = 0; k < problem_.e1; ++k)
    visit(m.edges[k] < 0 ? md.pattern.edgeCost[k] : md.edgeDistance[static_cast<std::size_t>(k) * e2 + m.edges[k]]);
  if (problem_.mode == MatchMode::GraphEdit) {
    std::vector<char> nodeUsed(n2, 0), edgeUsed(e2, 0);
    for (int j : m.nodes)
      if (j >= 0) nodeUsed[j] = 1;
    for (int l : m.edges)
      if (l >= 0) edgeUsed[l] = 1;
    for (int j = 0; j < n2; ++j)
      if (!nodeUsed[j]) visit(md.target.nodeCost[j]);
    for (int l = 0; l < e2; ++l)
      if (!edgeUsed[l]) visit(md.target.edgeCost[l]);
  }
}

double ExactCosts::cost(const Matching &m) const {
  ExactSum sum;
  bool infinite = false;
  forEachTerm(m, [&](double t) {
    // Infinite terms are kept out of the sum, which takes finite ones only.
    if (std::isinf(t))
      infinite = true;
    else
      sum.add(t);
  });
  return infinite ? HUGE_VAL : sum.value();
}

int ExactCosts::compareWith(const Matching &m, double value) const {
  ExactSum sum;
  forEachTerm(m, [&](double t) { sum.add(t); });
  sum.subtract(value);
  return sum.sign();
}

double ExactCosts::searchScaleAbove(double value) const {
  const int scale = problem_.costScale;
  ExactSum sum;
  sum.add(std::ldexp(value, -scale));
  if (problem_.mode == MatchMode::GraphEdit)
    for (const std::vector<double> *costs : {&model_.target.nodeCost, &model_.target.edgeCost})
      for (double c : *costs)
        if (std::isfinite(c)) sum.subtract(std::ldexp(c, -scale));
  const double v = sum.value();
  // The relative margin is 2^-51 of v, about 4.4e-16 for v = 1; the tiny absolute one still lifts
  // the result when v is 0.
  return v + 4 * (DBL_EPSILON / 2) * std::fabs(v) + 4 * DBL_TRUE_MIN;
}

double ExactCosts::magnitude(const Matching &m) const {
  double total = 0;
  forEachTerm(m, [&](double t) { total += std::fabs(t); });
  return total;
}

// Only the terms where a and b differ count: the node and edge images that
// differ and, in graph-edit mode, the target elements that one covers and
// the other does not.
int ExactCosts::compare(const Matching &a, const Matching &b) {
  const CostModel &md = model_;
  const int n2 = problem_.n2, e2 = problem_.e2;
  difference_.clear();
  for (int i = 0; i < problem_.n1; ++i) {
    int x = a.nodes[i], y = b.nodes[i];
    if (x == y) continue;
    difference_.add(x < 0 ? md.pattern.nodeCost[i] : md.nodeDistance[static_cast<std::size_t>(i) * n2 + x]);
    difference_.subtract(y < 0 ? md.pattern.nodeCost[i] : md.nodeDistance[static_cast<std::size_t>(i) * n2 + y]);
  }
  for (int k = 0; k < problem_.e1; ++k) {
    int x = a.edges[k], y = b.edges[k];
    if (x == y) continue;
    difference_.add(x < 0 ? md.pattern.edgeCost[k] : md.edgeDistance[static_cast<std::size_t>(k) * e2 + x]);
    difference_.subtract(y < 0 ? md.pattern.edgeCost[k] : md.edgeDistance[static_cast<std::size_t>(k) * e2 + y]);
  }
  if (problem_.mode == MatchMode::GraphEdit) {
    // Mark +1 for a's image, +2 for b's: a target element in b's image only
    // is uncovered in a, so a pays its creation cost, and the other way round.
    auto settle = [&](const std::vector<int> &imagesA, const std::vector<int> &imagesB, std::vector<int> &mark,
                      const std::vector<double> &creation) {
      for (int v : imagesA)
        if (v >= 0) mark[v] |= 1;
      for (int v : imagesB)
        if (v >= 0) mark[v] |= 2;
      for (const std::vector<int> *images : {&imagesA, &imagesB})
        for (int v : *images) {
          // With a covering {2, 5} and b {5, 7}, the marks are 1, 3 and 2: creation[2] is
          // subtracted, creation[7] added, and 5 cancels. Clearing each mark at its first visit
          // stops 5 from counting again through b.
          if (v < 0 || mark[v] == 0) continue;
          if (mark[v] == 2) difference_.add(creation[v]);
          if (mark[v] == 1) difference_.subtract(creation[v]);
          mark[v] = 0;
        }
    };
    settle(a.nodes, b.nodes, targetNodeMark_, md.target.nodeCost);
    settle(a.edges, b.edges, targetEdgeMark_, md.target.edgeCost);
  }
  return difference_.sign();
}

}  // namespace kestrel
