// Creation costs and distances of the cost model: the figures the model
// writer prints, computed by the one code path it uses.
//
// IEEE double arithmetic in a fixed order: sums start from +0 and add each term
// to the running total in ascending position order; a distance weight scales
// the difference before it is squared; the scalar is added after the sum or
// the square root. The build forbids contraction to fused multiply-add.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "records.h"

struct Conversion;

// The arithmetic itself, with the weight of position k given by w(k).
template <typename W>
inline double sumOfWeighted(int n, const double *values, W w) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum = values[k] * w(k) + sum;
  return sum;
}

inline double plainDistance(int n, const double *a, const double *b) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    double d = a[k] - b[k];
    sum = d * d + sum;
  }
  return std::sqrt(sum);
}

template <typename W>
inline double weightedDistance(int n, const double *a, const double *b, W w) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    double d = (a[k] - b[k]) * w(k);
    sum = d * d + sum;
  }
  return std::sqrt(sum);
}

// Every figure of the cost model of one conversion. The weights the systems
// bind to the feature positions are read once, when it is made; the
// conversion must outlive it.
class CostFigures {
 public:
  explicit CostFigures(const Conversion &conversion);

  // Creation cost of a node (edge) of `graph`, the pattern or the target.
  double nodeCreationCost(const Graph &graph, const Node &node) const {
    return creationCost(node.features.data(), graph.nbNodeFeatures, nodeCreationWeights_, nodeCreationScalar_);
  }
  double edgeCreationCost(const Graph &graph, const Edge &edge) const {
    return creationCost(edge.features.data(), graph.nbEdgeFeatures, edgeCreationWeights_, edgeCreationScalar_);
  }
  // Distance from a pattern node (edge) to a target node (edge), over the
  // pattern's feature positions.
  double nodeDistance(const Node &pattern, const Node &target) const {
    return distance(
        pattern.features.data(), target.features.data(), nbNodePositions_, nodeDistanceWeights_, nodeDistanceScalar_);
  }
  double edgeDistance(const Edge &pattern, const Edge &target) const {
    return distance(
        pattern.features.data(), target.features.data(), nbEdgePositions_, edgeDistanceWeights_, edgeDistanceScalar_);
  }

 private:
  double creationCost(const double *values, int n, const std::vector<double> &weights, double scalar) const {
    if (!creationWeighted_) return scalar;
    const double *w = weights.data();
    return sumOfWeighted(n, values, [w](int k) { return w[k]; }) + scalar;
  }
  double distance(const double *a, const double *b, int n, const std::vector<double> &weights, double scalar) const {
    if (!distanceWeighted_) return plainDistance(n, a, b) + scalar;
    const double *w = weights.data();
    return weightedDistance(n, a, b, [w](int k) { return w[k]; }) + scalar;
  }

  bool distanceWeighted_;
  bool creationWeighted_;
  int nbNodePositions_;
  int nbEdgePositions_;
  std::vector<double> nodeDistanceWeights_, edgeDistanceWeights_;
  std::vector<double> nodeCreationWeights_, edgeCreationWeights_;
  double nodeDistanceScalar_, edgeDistanceScalar_;
  double nodeCreationScalar_, edgeCreationScalar_;
};
