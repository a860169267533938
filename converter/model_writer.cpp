/*
 * Writes both graphs and then the node and edge distance matrices through one ModelOutput, asking
 * CostFigures for each figure as its entry is written. Every block takes its cursor from the
 * output, advances it locally and commits it at the end, so the next block starts where the last
 * one stopped.
 */
#include "model_writer.h"

#include <cstring>

#include "cost_figures.h"
#include "figure_format.h"
#include "graph_reader.h"
#include "model_output.h"

namespace {

template <std::size_t N>
char *putLiteral(ModelOutput &out, char *cursor, const char (&text)[N]) {
  // N counts the literal's closing NUL, which must not reach the output.
  return putText(out, cursor, text, N - 1);
}

char *putFigureLine(ModelOutput &out, char *cursor, double figure) {
  // One check covers the whole line, as kMaxEntryChars is a figure plus two characters.
  cursor = out.room(cursor);
  *cursor++ = '\t';
  cursor = formatFigure(figure, cursor);
  *cursor++ = '\n';
  return cursor;
}

// Node count, creation costs, edges by the positions of their ends, and
// their creation costs.
void writeGraph(ModelOutput &out, const CostFigures &figures, const Graph &graph) {
  char *cursor = putLiteral(out, out.cursor(), "Graph {\nnbVertices = ");
  // formatInt checks no room itself: the literal before it and up to 11 characters must fit
  // together in kMaxEntryChars.
  cursor = formatInt(graph.nbNodes, cursor);
  cursor = putLiteral(out, cursor, "\ncreationCost {\n");
  for (const Node &node : graph.nodes) cursor = putFigureLine(out, cursor, figures.nodeCreationCost(graph, node));
  cursor = putLiteral(out, cursor, "}\nnbEdges = ");
  cursor = formatInt(graph.nbEdges, cursor);
  cursor = putLiteral(out, cursor, " {\n");
  for (std::size_t j = 0; j < graph.edges.size(); ++j) {
    // A line takes at most 28 characters: tab, 11 for an int, 4 for the arrow, 11 more and a line
    // feed.
    cursor = out.room(cursor);
    *cursor++ = '\t';
    cursor = formatInt(graph.sourcePosition(j), cursor);
    std::memcpy(cursor, " -> ", 4);
    cursor = formatInt(graph.targetPosition(j), cursor + 4);
    *cursor++ = '\n';
  }
  cursor = putLiteral(out, cursor, "}\ncreationCost {\n");
  for (const Edge &edge : graph.edges) cursor = putFigureLine(out, cursor, figures.edgeCreationCost(graph, edge));
  cursor = putLiteral(out, cursor, "}\n}\n");
  out.commit(cursor);
}

// One matrix block: a row per pattern item, an entry per target item.
template <std::size_t N, typename Items, typename Distance>
void writeDistances(
    ModelOutput &out, const char (&opening)[N], const Items &pattern, const Items &target, Distance distance) {
  char *cursor = putLiteral(out, out.cursor(), opening);
  for (const auto &p : pattern) {
    // Two pattern items against three target items give two lines of three figures; with no target
    // items each row is a bare line feed.
    for (const auto &t : target) {
      cursor = out.room(cursor);
      *cursor++ = '\t';
      cursor = formatFigure(distance(p, t), cursor);
    }
    cursor = out.room(cursor);
    *cursor++ = '\n';
  }
  cursor = putLiteral(out, cursor, "}\n");
  out.commit(cursor);
}

}  // namespace

void writeCostModel(const Conversion &conversion, FILE *file) {
  const CostFigures figures(conversion);
  ModelOutput out(file);
  writeGraph(out, figures, conversion.graph1);
  writeGraph(out, figures, conversion.graph2);
  writeDistances(out,
                 "VerticesDistances {\n",
                 conversion.graph1.nodes,
                 conversion.graph2.nodes,
                 [&figures](const Node &p, const Node &t) { return figures.nodeDistance(p, t); });
  writeDistances(out,
                 "EdgesDistances {\n",
                 conversion.graph1.edges,
                 conversion.graph2.edges,
                 [&figures](const Edge &p, const Edge &t) { return figures.edgeDistance(p, t); });
  // Sends the part of the model still in the buffer, which would otherwise be lost.
  out.flush();
}
