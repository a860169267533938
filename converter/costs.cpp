/*
 * Computes creation costs and distances of single nodes and edges by handing the arithmetic
 * templates a lambda that fetches each weight through the system's references. The functions that
 * take records also read creationWeights, distanceWeights and graph1, which must be filled before
 * the first call.
 */
#include "costs.h"

double weightedSum(int n, const double *values, double *const *weightRefs) {
  return sumOfWeighted(n, values, [weightRefs](int k) { return *weightRefs[k]; });
}

double euclidianDistance(int n, const double *a, const double *b) { return plainDistance(n, a, b); }

double weightedEuclidianDistance(int n, const double *a, const double *b, double *const *weightRefs) {
  // With a = {3, 1}, b = {1, 1} and weights {2, 5}, the scaled differences are 4 and 0, and the
  // result is sqrt(16) = 4.
  return weightedDistance(n, a, b, [weightRefs](int k) { return *weightRefs[k]; });
}

double nodeCreationCost(const Node *node, const Graph *graph) {
  const OptionalData *s = creationWeights;
  // Without provided weights the feature values do not count and the cost is the scalar alone; the
  // distances below still use them, unweighted.
  if (s->provided)
    return weightedSum(graph->nbNodeFeatures, node->features.data(), s->nodeFeatureWeightRefs.data()) +
           s->nodeScalar;
  return s->nodeScalar;
}

double edgeCreationCost(const Edge *edge, const Graph *graph) {
  const OptionalData *s = creationWeights;
  if (s->provided)
    return weightedSum(graph->nbEdgeFeatures, edge->features.data(), s->edgeFeatureWeightRefs.data()) +
           s->edgeScalar;
  return s->edgeScalar;
}

double nodeDistances(const Node *patternNode, const Node *targetNode) {
  const OptionalData *d = distanceWeights;
  // The count comes from graph1 for both records, so targetNode must hold at least n values.
  int n = graph1.nbNodeFeatures;
  if (d->provided)
    return weightedEuclidianDistance(n, patternNode->features.data(), targetNode->features.data(),
                                     d->nodeFeatureWeightRefs.data()) +
           d->nodeScalar;
  return euclidianDistance(n, patternNode->features.data(), targetNode->features.data()) + d->nodeScalar;
}

double edgeDistances(const Edge *patternEdge, const Edge *targetEdge) {
  const OptionalData *d = distanceWeights;
  int n = graph1.nbEdgeFeatures;
  if (d->provided)
    return weightedEuclidianDistance(n, patternEdge->features.data(), targetEdge->features.data(),
                                     d->edgeFeatureWeightRefs.data()) +
           d->edgeScalar;
  return euclidianDistance(n, patternEdge->features.data(), targetEdge->features.data()) + d->edgeScalar;
}
