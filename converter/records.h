// Graphs, weight systems and the process-wide state of corvel.
//
// Everything here lives for the whole run and is filled and read by free
// functions: the parser's actions, graph building and the cost-model writer.
#pragma once

#include <string>
#include <vector>

struct Node {
  int id;
  std::vector<double> features;  // length: the graph's nbNodeFeatures
};

struct Edge {
  int source;
  int target;
  std::vector<double> features;  // length: the graph's nbEdgeFeatures
};

struct Graph {
  int nbEdges;
  int nbNodes;
  int nbEdgeFeatures;  // feature count of the graph's first edge
  int nbNodeFeatures;  // feature count of the graph's first node
  std::vector<Edge> edges;
  std::vector<Node> nodes;
};

// One weight system, filled from one weights file and bound to the feature
// positions of the graphs while they are read. The field order is deliberate.
struct OptionalData {
  int provided;   // 1 when this system's weights file was given and opened
  int beingRead;  // 1 only while this system's weights file is parsed
  std::vector<std::string> nodeWeightNames;
  std::vector<std::string> edgeWeightNames;
  std::vector<int> nodeWeightUses;
  std::vector<int> edgeWeightUses;
  std::vector<double> nodeWeights;
  std::vector<double> edgeWeights;
  std::vector<double *> nodeFeatureWeightRefs;  // one per node feature position
  std::vector<double *> edgeFeatureWeightRefs;  // one per edge feature position
  double defaultEdgeWeight;
  double defaultNodeWeight;
  int nbNodeWeights;
  int nbEdgeWeights;
  double edgeScalar;
  double nodeScalar;
};

extern Graph graph1;  // pattern graph
extern Graph graph2;  // target graph
extern Graph *currentGraph;
extern Node *currentNode;
extern Edge *currentEdge;
extern int currentFeature;
extern int readingNode;
extern int readingEdge;
extern OptionalData *distanceWeights;
extern OptionalData *creationWeights;
extern std::vector<OptionalData *> weightSystems;
extern int nbWeightSystems;

// Empty name lists, no weights, default weights 0, no position bindings.
// Leaves provided, beingRead, the use counters and the scalars alone.
void initOneOptionalData(OptionalData *system);
// Both systems emptied; distance scalars 0, creation scalars 1e9.
void initOptionalData();
// All counters of both graphs back to 0.
void initGraphs();
