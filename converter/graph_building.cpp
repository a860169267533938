#include "graph_building.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "process_exit.h"
#include "records.h"

void createNode(int id) {
  readingNode = 1;
  readingEdge = 0;
  Graph *g = currentGraph;
  g->nbNodes += 1;
  double *values = g->nodeValues.take(static_cast<size_t>(g->nbNodeFeatures));
  g->nodes.push_back(Node{id, FeatureValues(values, g->nbNodeFeatures)});
  currentNode = &g->nodes.back();
  currentFeature = 0;
}

void createEdge(int source, int target) {
  readingNode = 0;
  readingEdge = 1;
  Graph *g = currentGraph;
  g->nbEdges += 1;
  double *values = g->edgeValues.take(static_cast<size_t>(g->nbEdgeFeatures));
  g->edges.push_back(Edge{source, target, FeatureValues(values, g->nbEdgeFeatures)});
  currentEdge = &g->edges.back();
  currentFeature = 0;
}

namespace {

// Which of the two sides a feature goes to; the node and edge paths differ
// only in the fields they touch and in their messages.
struct Side {
  int Graph::*nbItems;
  int Graph::*nbFeatures;
  FeatureStore Graph::*store;
  std::vector<std::string> OptionalData::*names;
  int OptionalData::*nbNames;
  std::vector<int> OptionalData::*uses;
  std::vector<double> OptionalData::*weights;
  std::vector<double *> OptionalData::*refs;
  double OptionalData::*defaultWeight;
  const char *missingWeightFormat;
  const char *tooManyMessage;
};

constexpr Side kNodeSide{&Graph::nbNodes, &Graph::nbNodeFeatures, &Graph::nodeValues,
                         &OptionalData::nodeWeightNames, &OptionalData::nbNodeWeights,
                         &OptionalData::nodeWeightUses, &OptionalData::nodeWeights,
                         &OptionalData::nodeFeatureWeightRefs, &OptionalData::defaultNodeWeight,
                         "WARNING: the node feature %s has no specified weight, we use default: %.1f\n",
                         "Too many features on current node. Program stopped.\n"};

constexpr Side kEdgeSide{&Graph::nbEdges, &Graph::nbEdgeFeatures, &Graph::edgeValues,
                         &OptionalData::edgeWeightNames, &OptionalData::nbEdgeWeights,
                         &OptionalData::edgeWeightUses, &OptionalData::edgeWeights,
                         &OptionalData::edgeFeatureWeightRefs, &OptionalData::defaultEdgeWeight,
                         "WARNING: the edge feature %s has no specified weight, we use default: %.1f\n",
                         "Too many features on current edge. Stopping..."};

// `features` is the record being filled; absent when the current graph has
// no node (edge) yet, in which case the count check stops the run first.
void storeFeature(const Side &side, FeatureValues *features, const char *name, double value, int k) {
  Graph *g = currentGraph;
  if (g->*side.nbItems == 1) {
    // The graph's first node (edge) fixes the count for the whole graph.
    FeatureValues &values = *features;
    double *start = (g->*side.store).resizeLast(values.data(), values.size(), static_cast<size_t>(k));
    values = FeatureValues(start, k);
    g->*side.nbFeatures = k;
    for (OptionalData *system : weightSystems) {
      (system->*side.refs).resize(static_cast<size_t>(k));
      if (g == &graph1 &&
          searchFirstOccurence(&(system->*side.names), system->*side.nbNames, name) == -1)
        std::fprintf(stderr, side.missingWeightFormat, name, system->*side.defaultWeight);
    }
  } else if (k > g->*side.nbFeatures) {
    std::fputs(side.tooManyMessage, stderr);
    endProcess(kStatusRejected);
  }
  (*features)[static_cast<size_t>(k - 1)] = value;
  for (OptionalData *system : weightSystems) {
    int i = searchFirstOccurence(&(system->*side.names), system->*side.nbNames, name);
    double *weight;
    if (i >= 0) {
      (system->*side.uses)[static_cast<size_t>(i)] += 1;
      weight = &(system->*side.weights)[static_cast<size_t>(i)];
    } else {
      weight = &(system->*side.defaultWeight);
    }
    (system->*side.refs)[static_cast<size_t>(k - 1)] = weight;
  }
}

}  // namespace

void addFeature(const char *name, double value) {
  currentFeature += 1;
  int k = currentFeature;
  if (readingNode == 1) {
    // A graph file in the weights form reaches this with no node in the
    // current graph; the count check stops it before any store.
    storeFeature(kNodeSide, currentGraph->nbNodes > 0 ? &currentNode->features : nullptr, name, value, k);
  }
  if (readingEdge == 1)
    storeFeature(kEdgeSide, currentGraph->nbEdges > 0 ? &currentEdge->features : nullptr, name, value, k);
}

void finishNode() {
  const Graph *g = currentGraph;
  if (currentFeature < g->nbNodeFeatures) {
    std::fprintf(stderr, "Too few features on node %d: %d instead of %d. Program stopped.\n",
                 currentNode->id, currentFeature, g->nbNodeFeatures);
    endProcess(kStatusRejected);
  }
}

void finishEdge() {
  const Graph *g = currentGraph;
  if (currentFeature < g->nbEdgeFeatures) {
    std::fprintf(stderr, "Too few features on edge %d -> %d: %d instead of %d. Program stopped.\n",
                 currentEdge->source, currentEdge->target, currentFeature, g->nbEdgeFeatures);
    endProcess(kStatusRejected);
  }
}

int searchFirstOccurence(const std::vector<std::string> *names, int count, const char *name) {
  if (names == nullptr || name == nullptr) {
    std::fputs("Can't work on nil pointers!\n", stderr);
    return -1;
  }
  int limit = count < static_cast<int>(names->size()) ? count : static_cast<int>(names->size());
  // The name's length once, then only names of that length compared.
  const size_t length = std::strlen(name);
  for (int i = 0; i < limit; ++i) {
    const std::string &candidate = (*names)[static_cast<size_t>(i)];
    if (candidate.size() == length && std::memcmp(candidate.data(), name, length) == 0) return i;
  }
  return -1;
}
