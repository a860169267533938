// Creation costs and distances of the cost model.
//
// IEEE double arithmetic in a fixed order: sums start from +0 and add each term
// to the running total in ascending position order; a distance weight scales
// the difference before it is squared; the scalar is added after the sum or
// the square root. The build forbids contraction to fused multiply-add.
#pragma once

#include <cmath>

#include "records.h"

double nodeCreationCost(const Node *node, const Graph *graph);
double edgeCreationCost(const Edge *edge, const Graph *graph);
double nodeDistances(const Node *patternNode, const Node *targetNode);
double edgeDistances(const Edge *patternEdge, const Edge *targetEdge);
double weightedSum(int n, const double *values, double *const *weightRefs);
double euclidianDistance(int n, const double *a, const double *b);
double weightedEuclidianDistance(int n, const double *a, const double *b, double *const *weightRefs);

// The arithmetic itself, with the weight of position k given by w(k). The
// functions above read it through the system's references; the writer reads
// the same values copied once into a plain array.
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
