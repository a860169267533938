// Sums kept up to date as single terms change, for bounds that would
// otherwise add up every pattern node at every search node.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace kestrel {

// The sum of n terms, each settable in O(log n). The terms are added in a
// fixed tree shape, pairwise, so the total depends only on the current
// terms, never on the order of the changes, and rounds no worse than a
// sum taken term by term (at most about log2(n) roundings on the way from a
// term to the total). Holds the sum of the magnitudes beside it.
class PairwiseSum {
 public:
  explicit PairwiseSum(int terms = 0) { reset(terms); }

  // n terms, all 0.
  void reset(int terms) {
    width_ = 1;
    while (width_ < terms) width_ *= 2;
    sum_.assign(2 * static_cast<std::size_t>(width_), 0.0);
    magnitude_.assign(2 * static_cast<std::size_t>(width_), 0.0);
  }

  void set(int term, double value) {
    std::size_t at = static_cast<std::size_t>(width_) + term;
    if (sum_[at] == value && magnitude_[at] == std::fabs(value)) return;
    sum_[at] = value;
    magnitude_[at] = std::fabs(value);
    for (at /= 2; at >= 1; at /= 2) {
      sum_[at] = sum_[2 * at] + sum_[2 * at + 1];
      magnitude_[at] = magnitude_[2 * at] + magnitude_[2 * at + 1];
    }
  }

  double total() const { return sum_[1]; }
  double magnitude() const { return magnitude_[1]; }

 private:
  int width_ = 1;
  std::vector<double> sum_;        // sum_[1] is the root; leaves from width_
  std::vector<double> magnitude_;  // the same over the terms' magnitudes
};

}  // namespace kestrel
