// Exact comparison of matching costs. The search sums costs in floating
// point, where a difference far below the rounding of large terms (creation
// costs of 1e12 next to distances of 1e-5) is lost; which of two matchings
// is cheaper, and what a matching costs, is decided here from the model's
// own figures without any rounding but the final one.
#pragma once

#include <vector>

#include "cost_model.h"
#include "matching.h"
#include "problem.h"

namespace kestrel {

// A sum of doubles kept exactly.
class ExactSum {
 public:
  void add(double v) { terms_.push_back(v); }
  void subtract(double v) { terms_.push_back(-v); }
  void clear() { terms_.clear(); }
  // -1, 0 or 1: the sign of the exact sum (terms must be finite).
  int sign() const;
  // The exact sum rounded to a double (+-inf beyond the range).
  double value() const;

 private:
  // The sum as non-overlapping components of increasing magnitude, of the
  // terms multiplied by 2^-scaleDown (so that no partial sum overflows).
  std::vector<double> expansion(int &scaleDown) const;
  std::vector<double> terms_;
};

// Whether a + b is a double (no rounding); both finite.
bool sumIsExact(double a, double b);

// Whether a - b < c - d, exactly.
bool differenceLess(double a, double b, double c, double d);

// Costs of complete matchings from the raw model (graph-edit mode adds the
// creation cost of every target element outside the image).
class ExactCosts {
 public:
  explicit ExactCosts(const Problem &problem);

  // The cost rounded once; +inf when a term is +inf or the sum is beyond the
  // double range.
  double cost(const Matching &m) const;
  // Sum of the magnitudes of the matching's cost terms (its own scale of
  // rounding).
  double magnitude(const Matching &m) const;
  // -1, 0 or 1 as the exact cost of m is below, equal to or above `value`.
  int compareWith(const Matching &m, double value) const;
  // At least what a matching costing `value` comes to in the search's sums
  // (which leave out the target's creation costs in graph-edit mode and may
  // be scaled), and as little more as rounding allows.
  double searchScaleAbove(double value) const;
  // -1, 0 or 1 as cost(a) is below, equal to or above cost(b), exactly.
  // Both must have finite terms.
  int compare(const Matching &a, const Matching &b);

 private:
  template <typename Visit>
  void forEachTerm(const Matching &m, Visit visit) const;

  const Problem &problem_;
  const CostModel &model_;
  std::vector<int> targetNodeMark_, targetEdgeMark_;  // scratch of compare
  ExactSum difference_;
};

}  // namespace kestrel
