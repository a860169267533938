/*
 * Builds the nodes and edges of the current graph one feature at a time and ties each feature
 * position to a weight. The expected order is createNode or createEdge, then addFeature for each
 * feature, then finishNode or finishEdge; the ReaderContext keeps the record being filled and its
 * feature count between these calls. The first node and the first edge of a graph fix how many
 * features later ones must have. Weights must be loaded before the graphs, because each feature is
 * looked up as it arrives.
 */
#include "graph_building.h"

#include <cstring>

#include "exit_status.h"
#include "reader_context.h"
#include "records.h"

void createNode(ReaderContext &context, int id) {
  // Both flags are set together because addFeature tests them separately: with both at 1 it would
  // store the feature in a node and in an edge.
  context.readingNode = 1;
  context.readingEdge = 0;
  Graph *g = context.currentGraph;
  g->nbNodes += 1;
  double *values = g->nodeValues.take(static_cast<size_t>(g->nbNodeFeatures));
  g->nodes.push_back(Node{id, FeatureValues(values, g->nbNodeFeatures)});
  // push_back may move the nodes already stored, so the pointer is taken after it and holds only
  // until the next node is added.
  context.currentNode = &g->nodes.back();
  context.currentFeature = 0;
}

void createEdge(ReaderContext &context, int source, int target) {
  context.readingNode = 0;
  context.readingEdge = 1;
  Graph *g = context.currentGraph;
  g->nbEdges += 1;
  double *values = g->edgeValues.take(static_cast<size_t>(g->nbEdgeFeatures));
  g->edges.push_back(Edge{source, target, FeatureValues(values, g->nbEdgeFeatures)});
  context.currentEdge = &g->edges.back();
  context.currentFeature = 0;
}

namespace {

// Which of the two sides a feature goes to; the node and edge paths differ
// only in the fields they touch and in their messages.
struct Side {
  int Graph::*nbItems;
  int Graph::*nbFeatures;
  FeatureStore Graph::*store;
  std::vector<std::string> Graph::*featureNames;
  std::vector<std::string> OptionalData::*names;
  int OptionalData::*nbNames;
  // Parallel to names and weights: one index from the name search serves all three. refs is
  // indexed by feature position instead.
  std::vector<int> OptionalData::*uses;
  std::vector<double> OptionalData::*weights;
  std::vector<double *> OptionalData::*refs;
  double OptionalData::*defaultWeight;
  // Must take a string and then a double, the order in which storeFeature passes the name and the
  // default weight.
  const char *missingWeightFormat;
  const char *tooManyMessage;
};

// Initializers follow the field order of Side. nbItems and nbFeatures have the same type, so
// swapping them would still compile.
constexpr Side kNodeSide{&Graph::nbNodes,
                         &Graph::nbNodeFeatures,
                         &Graph::nodeValues,
                         &Graph::nodeFeatureNames,
                         &OptionalData::nodeWeightNames,
                         &OptionalData::nbNodeWeights,
                         &OptionalData::nodeWeightUses,
                         &OptionalData::nodeWeights,
                         &OptionalData::nodeFeatureWeightRefs,
                         &OptionalData::defaultNodeWeight,
                         "WARNING: the node feature %s has no specified weight, we use default: %.1f\n",
                         "Too many features on current node. Program stopped.\n"};

constexpr Side kEdgeSide{&Graph::nbEdges,
                         &Graph::nbEdgeFeatures,
                         &Graph::edgeValues,
                         &Graph::edgeFeatureNames,
                         &OptionalData::edgeWeightNames,
                         &OptionalData::nbEdgeWeights,
                         &OptionalData::edgeWeightUses,
                         &OptionalData::edgeWeights,
                         &OptionalData::edgeFeatureWeightRefs,
                         &OptionalData::defaultEdgeWeight,
                         "WARNING: the edge feature %s has no specified weight, we use default: %.1f\n",
                         "Too many features on current edge. Stopping..."};

// `features` is the record being filled; absent when the current graph has
// no node (edge) yet, in which case the count check stops the run first.
void storeFeature(
    ReaderContext &context, const Side &side, FeatureValues *features, const char *name, double value, int k) {
  Graph *g = context.currentGraph;
  if (g->*side.nbItems == 1) {
    // The graph's first node (edge) fixes the count for the whole graph.
    FeatureValues &values = *features;
    // The first record grows by one value per feature, and its view is rebuilt from the returned
    // start. With three features k runs 1, 2, 3 and the graph's count ends at 3; a fourth feature
    // on a later record is then refused below.
    double *start = (g->*side.store).resizeLast(values.data(), values.size(), static_cast<size_t>(k));
    values = FeatureValues(start, k);
    g->*side.nbFeatures = k;
    (g->*side.featureNames).emplace_back(name);
    // Resizing follows the graph being read and can also shrink: if an earlier graph left 3
    // references, k = 1 cuts them to 1 and later features add them again. The loop at the end
    // fills position k - 1 in the same call.
    for (OptionalData *system : context.weightSystems) {
      (system->*side.refs).resize(static_cast<size_t>(k));
      // Only names of graph1 are reported, once per system lacking them; a name missing for the
      // other graph takes the default with no message here.
      if (g == &context.graph1 && searchFirstOccurence(system->*side.names, system->*side.nbNames, name) == -1)
        context.note(formatText(side.missingWeightFormat, name, system->*side.defaultWeight));
    }
  } else if (k > g->*side.nbFeatures) {
    // Relies on fail not returning: with no record in the graph, features is null and the store
    // below would dereference it.
    context.fail(kStatusRejected, side.tooManyMessage);
  }
  (*features)[static_cast<size_t>(k - 1)] = value;
  for (OptionalData *system : context.weightSystems) {
    int i = searchFirstOccurence(system->*side.names, system->*side.nbNames, name);
    double *weight;
    if (i >= 0) {
      (system->*side.uses)[static_cast<size_t>(i)] += 1;
      // Keeps an address inside the weights vector, so that vector must not grow once features are
      // being read. Each feature binds its position anew, so the last name read at a position
      // decides its weight.
      weight = &(system->*side.weights)[static_cast<size_t>(i)];
    } else {
      weight = &(system->*side.defaultWeight);
    }
    (system->*side.refs)[static_cast<size_t>(k - 1)] = weight;
  }
}

}  // namespace

void addFeature(ReaderContext &context, const char *name, double value) {
  // Raised before use, so k counts from 1 and the value goes to index k - 1.
  context.currentFeature += 1;
  int k = context.currentFeature;
  const Graph *g = context.currentGraph;
  if (context.readingNode == 1) {
    // A graph file in the weights form reaches this with no node in the
    // current graph; the count check stops it before any store.
    storeFeature(context, kNodeSide, g->nbNodes > 0 ? &context.currentNode->features : nullptr, name, value, k);
  }
  if (context.readingEdge == 1)
    storeFeature(context, kEdgeSide, g->nbEdges > 0 ? &context.currentEdge->features : nullptr, name, value, k);
}

void finishNode(const ReaderContext &context) {
  const Graph *g = context.currentGraph;
  // A surplus was already refused in storeFeature, so only a shortage is left to detect: with a
  // count of 3, a node that received 2 features is rejected.
  if (context.currentFeature < g->nbNodeFeatures)
    context.fail(kStatusRejected,
                 formatText("Too few features on node %d: %d instead of %d. Program stopped.\n",
                            context.currentNode->id,
                            context.currentFeature,
                            g->nbNodeFeatures));
}

void finishEdge(const ReaderContext &context) {
  const Graph *g = context.currentGraph;
  // Edges have their own count, so they may carry a different number of features than the nodes.
  if (context.currentFeature < g->nbEdgeFeatures)
    context.fail(kStatusRejected,
                 formatText("Too few features on edge %d -> %d: %d instead of %d. Program stopped.\n",
                            context.currentEdge->source,
                            context.currentEdge->target,
                            context.currentFeature,
                            g->nbEdgeFeatures));
}

int searchFirstOccurence(const std::vector<std::string> &names, int count, std::string_view name) {
  int limit = count < static_cast<int>(names.size()) ? count : static_cast<int>(names.size());
  // Only names of the same length compared.
  for (int i = 0; i < limit; ++i) {
    const std::string &candidate = names[static_cast<size_t>(i)];
    // The size test comes first because memcmp reads name.size() bytes from both sides and would
    // run past a shorter candidate. If a name is listed twice, the lower index wins.
    if (candidate.size() == name.size() && std::memcmp(candidate.data(), name.data(), name.size()) == 0) return i;
  }
  return -1;
}
