#include "records.h"

Graph graph1;
Graph graph2;
Graph *currentGraph = nullptr;
Node *currentNode = nullptr;
Edge *currentEdge = nullptr;
int currentFeature = 0;
int readingNode = 0;
int readingEdge = 0;
OptionalData *distanceWeights = nullptr;
OptionalData *creationWeights = nullptr;
std::vector<OptionalData *> weightSystems;
int nbWeightSystems = 0;

void initOneOptionalData(OptionalData *system) {
  // The name lists always exist, with room for one entry, so that a search in
  // them never meets a missing array.
  system->nodeWeightNames.clear();
  system->nodeWeightNames.reserve(1);
  system->edgeWeightNames.clear();
  system->edgeWeightNames.reserve(1);
  system->nodeWeights.clear();
  system->edgeWeights.clear();
  system->nbNodeWeights = 0;
  system->nbEdgeWeights = 0;
  system->defaultEdgeWeight = 0.0;
  system->defaultNodeWeight = 0.0;
  system->nodeFeatureWeightRefs.clear();
  system->edgeFeatureWeightRefs.clear();
}

void initOptionalData() {
  initOneOptionalData(distanceWeights);
  initOneOptionalData(creationWeights);
  distanceWeights->nodeScalar = 0.0;
  distanceWeights->edgeScalar = 0.0;
  creationWeights->nodeScalar = 1e9;
  creationWeights->edgeScalar = 1e9;
}

void initGraphs() {
  for (Graph *g : {&graph1, &graph2}) {
    g->nbNodes = 0;
    g->nbEdges = 0;
    g->nbEdgeFeatures = 0;
    g->nbNodeFeatures = 0;
  }
}
