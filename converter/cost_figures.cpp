#include "cost_figures.h"

#include <algorithm>
#include <stdexcept>

#include "graph_reader.h"

namespace {

// The weights a system binds to its positions, as values. A system binds
// every position of the graphs it was read with; fewer bindings than a graph
// has positions mean graphs that were never checked against each other.
std::vector<double> boundWeights(const std::vector<double *> &refs, int needed) {
  if (needed > static_cast<int>(refs.size()))
    throw std::invalid_argument("cost figures of graphs whose feature positions are not all bound");
  std::vector<double> weights(refs.size());
  for (std::size_t k = 0; k < refs.size(); ++k) weights[k] = *refs[k];
  return weights;
}

int positionsUsed(const Graph &graph, int Graph::*count, bool nonEmpty) { return nonEmpty ? graph.*count : 0; }

}  // namespace

CostFigures::CostFigures(const Conversion &conversion) {
  const Graph &pattern = conversion.graph1;
  const Graph &target = conversion.graph2;
  const OptionalData &distance = *conversion.distanceWeights;
  const OptionalData &creation = *conversion.creationWeights;
  distanceWeighted_ = distance.provided != 0;
  creationWeighted_ = creation.provided != 0;
  nbNodePositions_ = pattern.nbNodeFeatures;
  nbEdgePositions_ = pattern.nbEdgeFeatures;
  if (distanceWeighted_) {
    // Distances are computed only between non-empty sides.
    const bool nodes = !pattern.nodes.empty() && !target.nodes.empty();
    const bool edges = !pattern.edges.empty() && !target.edges.empty();
    if (nodes) nodeDistanceWeights_ = boundWeights(distance.nodeFeatureWeightRefs, nbNodePositions_);
    if (edges) edgeDistanceWeights_ = boundWeights(distance.edgeFeatureWeightRefs, nbEdgePositions_);
  }
  if (creationWeighted_) {
    int nodePositions = std::max(positionsUsed(pattern, &Graph::nbNodeFeatures, !pattern.nodes.empty()),
                                 positionsUsed(target, &Graph::nbNodeFeatures, !target.nodes.empty()));
    int edgePositions = std::max(positionsUsed(pattern, &Graph::nbEdgeFeatures, !pattern.edges.empty()),
                                 positionsUsed(target, &Graph::nbEdgeFeatures, !target.edges.empty()));
    nodeCreationWeights_ = boundWeights(creation.nodeFeatureWeightRefs, nodePositions);
    edgeCreationWeights_ = boundWeights(creation.edgeFeatureWeightRefs, edgePositions);
  }
  nodeDistanceScalar_ = distance.nodeScalar;
  edgeDistanceScalar_ = distance.edgeScalar;
  nodeCreationScalar_ = creation.nodeScalar;
  edgeCreationScalar_ = creation.edgeScalar;
}
