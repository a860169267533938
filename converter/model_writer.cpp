#include "model_writer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "costs.h"
#include "exit_status.h"
#include "figure_format.h"
#include "model_output.h"
#include "process_exit.h"

namespace {

template <std::size_t N>
char *putLiteral(char *cursor, const char (&text)[N]) {
  return putText(cursor, text, N - 1);
}

char *putFigureLine(char *cursor, double figure) {
  cursor = modelRoom(cursor);
  *cursor++ = '\t';
  cursor = formatFigure(figure, cursor);
  *cursor++ = '\n';
  return cursor;
}

// The weights a system binds to the first n positions, read once: they
// cannot change while the model is written.
std::vector<double> resolveWeights(const std::vector<double *> &refs, int n) {
  std::vector<double> weights(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) weights[static_cast<std::size_t>(k)] = *refs[static_cast<std::size_t>(k)];
  return weights;
}

// One matrix block: a row per pattern item, an entry per target item.
template <typename Items>
void printDistances(const char *opening, std::size_t openingLength, const Items &pattern, const Items &target, int n, bool weighted,
                    const std::vector<double *> &refs, double scalar) {
  std::vector<double> weights;
  if (weighted && !pattern.empty() && !target.empty()) weights = resolveWeights(refs, n);
  const double *w = weights.data();
  char *cursor = putText(modelCursor(), opening, openingLength);
  for (const auto &p : pattern) {
    const double *a = p.features.data();
    for (const auto &t : target) {
      const double *b = t.features.data();
      double distance = weighted ? weightedDistance(n, a, b, [w](int k) { return w[k]; })
                                 : plainDistance(n, a, b);
      cursor = modelRoom(cursor);
      *cursor++ = '\t';
      cursor = formatFigure(distance + scalar, cursor);
    }
    cursor = modelRoom(cursor);
    *cursor++ = '\n';
  }
  cursor = putLiteral(cursor, "}\n");
  modelCommit(cursor);
}

}  // namespace

void printFile() {
  if (graph1.nbNodeFeatures != graph2.nbNodeFeatures) {
    std::fputs("the number of selected features has to be the same in each graph", stderr);
    endProcess(kStatusRejected);
  }
  // Every edge distance reads as many values of the target edge as the
  // pattern's edges carry; a target with fewer would need values it lacks.
  if (graph1.nbEdges > 0 && graph2.nbEdges > 0 && graph2.nbEdgeFeatures < graph1.nbEdgeFeatures) {
    std::fprintf(stderr, "the edges of the target graph carry fewer features (%d) than those of the pattern graph (%d)\n",
                 graph2.nbEdgeFeatures, graph1.nbEdgeFeatures);
    endProcess(kStatusRejected);
  }
  printGraph(&graph1);
  printGraph(&graph2);
  printNodeDistancesMatrix(&graph1, &graph2);
  printEdgeDistancesMatrix(&graph1, &graph2);
  flushModel();
}

void printGraph(const Graph *graph) {
  char *cursor = putLiteral(modelCursor(), "Graph {\nnbVertices = ");
  cursor = formatInt(graph->nbNodes, cursor);
  cursor = putLiteral(cursor, "\ncreationCost {\n");
  for (const Node &node : graph->nodes) cursor = putFigureLine(cursor, nodeCreationCost(&node, graph));
  cursor = putLiteral(cursor, "}\nnbEdges = ");
  cursor = formatInt(graph->nbEdges, cursor);
  cursor = putLiteral(cursor, " {\n");
  for (const Edge &edge : graph->edges) {
    cursor = modelRoom(cursor);
    *cursor++ = '\t';
    cursor = formatInt(edge.source, cursor);
    std::memcpy(cursor, " -> ", 4);
    cursor = formatInt(edge.target, cursor + 4);
    *cursor++ = '\n';
  }
  cursor = putLiteral(cursor, "}\ncreationCost {\n");
  for (const Edge &edge : graph->edges) cursor = putFigureLine(cursor, edgeCreationCost(&edge, graph));
  cursor = putLiteral(cursor, "}\n}\n");
  modelCommit(cursor);
}

void printNodeDistancesMatrix(const Graph *pattern, const Graph *target) {
  static const char opening[] = "VerticesDistances {\n";
  printDistances(opening, sizeof opening - 1, pattern->nodes, target->nodes, pattern->nbNodeFeatures,
                 distanceWeights->provided != 0, distanceWeights->nodeFeatureWeightRefs,
                 distanceWeights->nodeScalar);
}

void printEdgeDistancesMatrix(const Graph *pattern, const Graph *target) {
  static const char opening[] = "EdgesDistances {\n";
  printDistances(opening, sizeof opening - 1, pattern->edges, target->edges, pattern->nbEdgeFeatures,
                 distanceWeights->provided != 0, distanceWeights->edgeFeatureWeightRefs,
                 distanceWeights->edgeScalar);
}
