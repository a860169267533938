// The cost model of a pair in-process: the files read by the converter's
// reading library, the figures computed by its cost functions and turned
// into the doubles kestrel reads from the text corvel would write.
#include "pair_model.h"

#include <cstdio>
#include <new>
#include <string>

#include "cost_figures.h"
#include "figure_readback.h"
#include "graph_reader.h"

namespace matchpairs {
namespace {

// Opens the files as corvel does, each failure reported with corvel's own
// words; closes them when the pair is done.
class OpenedFiles {
 public:
  // Goes on after a file that cannot be opened, so that errors() names all the missing files at
  // once. Weights files with an empty name are not tried.
  OpenedFiles(const GraphPair &pair, const WeightsFiles &weights) {
    files_.pattern = open(pair.pattern.path, "data file");
    files_.target = open(pair.target.path, "data file");
    if (!weights.distance.empty()) files_.distanceWeights = open(weights.distance, "distance weights file");
    if (!weights.creation.empty()) files_.creationWeights = open(weights.creation, "creation cost weights file");
  }
  ~OpenedFiles() {
    for (InputFile *input : {&files_.pattern, &files_.target, &files_.distanceWeights, &files_.creationWeights})
      if (input->file != nullptr) std::fclose(input->file);
  }
  // A copy would hold the same FILE pointers and close them a second time.
  OpenedFiles(const OpenedFiles &) = delete;
  OpenedFiles &operator=(const OpenedFiles &) = delete;

  const ConversionFiles &files() const { return files_; }
  // Empty exactly when every requested file was opened; files() is meant to be read only then.
  const std::string &errors() const { return errors_; }

 private:
  InputFile open(const std::string &path, const char *what) {
    // The "e" asks for close-on-exec, so a program started meanwhile does not inherit the file.
    FILE *file = std::fopen(path.c_str(), "re");
    if (file == nullptr) errors_ += "ERROR: could not open " + std::string(what) + ": " + path + "\n";
    return InputFile{file, path};
  }

  ConversionFiles files_;
  std::string errors_;
};

// Messages without the line feeds around them.
std::string trimmed(const std::string &s) {
  // Only line feeds at the two ends go; those between messages stay, and a text of nothing but
  // line feeds becomes empty.
  std::size_t first = s.find_first_not_of('\n');
  if (first == std::string::npos) return std::string();
  std::size_t last = s.find_last_not_of('\n');
  return s.substr(first, last - first + 1);
}

// A figure the solver refuses, with what it belongs to.
struct RefusedFigure {
  // Thrown by asRead from deep inside the cost loops and caught in buildPairModel, where it
  // becomes a failure of the model stage.
  std::string message;
};

// Converts a computed figure to the double that reading its text would give. An empty error string
// means success. The position in the message counts from 0, and a negative column is left out:
// "node distance 2, 5" against "pattern node creation cost 3".
double asRead(double figure, const char *what, int row, int column) {
  double out = 0;
  const char *error = figureAsRead(figure, out);
  if (*error) {
    std::string where = std::string(what) + " " + std::to_string(row);
    if (column >= 0) where += ", " + std::to_string(column);
    throw RefusedFigure{where + ": " + error};
  }
  return out;
}

// Expects out to be empty: the vector sizes before each push serve as the row numbers in error
// messages. Costs and edge ends are appended in graph order, so index e means the same edge in all
// three edge vectors.
void graphCosts(const Graph &graph, const CostFigures &figures, const char *name, kestrel::GraphCosts &out) {
  const std::string nodeWhat = std::string(name) + " node creation cost";
  const std::string edgeWhat = std::string(name) + " edge creation cost";
  out.nodeCost.reserve(graph.nodes.size());
  for (const Node &node : graph.nodes)
    out.nodeCost.push_back(
        asRead(figures.nodeCreationCost(graph, node), nodeWhat.c_str(), static_cast<int>(out.nodeCost.size()), -1));
  out.edgeSource.reserve(graph.edges.size());
  out.edgeTarget.reserve(graph.edges.size());
  out.edgeCost.reserve(graph.edges.size());
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    const Edge &edge = graph.edges[e];
    out.edgeSource.push_back(graph.sourcePosition(e));
    out.edgeTarget.push_back(graph.targetPosition(e));
    out.edgeCost.push_back(
        asRead(figures.edgeCreationCost(graph, edge), edgeWhat.c_str(), static_cast<int>(out.edgeCost.size()), -1));
  }
}

// Both distance tables are stored row by row, pattern first. With 3 target nodes, the distance
// from pattern node 1 to target node 2 is at 1 * 3 + 2 = 5. The loop order must stay as it is,
// since push_back alone decides the layout.
kestrel::CostModel costModel(const Conversion &c) {
  const CostFigures figures(c);
  kestrel::CostModel m;
  graphCosts(c.graph1, figures, "pattern", m.pattern);
  graphCosts(c.graph2, figures, "target", m.target);
  m.nodeDistance.reserve(c.graph1.nodes.size() * c.graph2.nodes.size());
  int row = 0;
  for (const Node &p : c.graph1.nodes) {
    int column = 0;
    for (const Node &t : c.graph2.nodes)
      m.nodeDistance.push_back(asRead(figures.nodeDistance(p, t), "node distance", row, column++));
    ++row;
  }
  m.edgeDistance.reserve(c.graph1.edges.size() * c.graph2.edges.size());
  // Row numbers start again, as they now count pattern edges.
  row = 0;
  for (const Edge &p : c.graph1.edges) {
    int column = 0;
    for (const Edge &t : c.graph2.edges)
      m.edgeDistance.push_back(asRead(figures.edgeDistance(p, t), "edge distance", row, column++));
    ++row;
  }
  return m;
}

}  // namespace

// Returns either a model or a filled failure for the errors caught here. The files stay open until
// the function returns, through the lifetime of opened.
PairModel buildPairModel(const GraphPair &pair, const WeightsFiles &weights) {
  PairModel result;
  const OpenedFiles opened(pair, weights);
  // Stops before the reader runs, so it is not handed a file that failed to open.
  if (!opened.errors().empty()) {
    result.failure = {"convert", kStatusRejected, trimmed(opened.errors())};
    return result;
  }
  // Declared outside the try block because the handlers put the messages gathered so far in front
  // of the error that ended the conversion.
  std::string messages;
  const Diagnostics collect = [&messages](std::string_view text) { messages.append(text); };
  try {
    GraphReader reader(collect);
    const Conversion conversion = reader.readConversion(opened.files());
    // Caught in an inner block so that a refused figure does not skip the report on unused
    // weights; such a pair has both a failure and its warnings.
    try {
      result.model = costModel(conversion);
    } catch (const RefusedFigure &refused) {
      result.failure = {"model", 1, "malformed cost model: " + refused.message};
    }
    reportUnusedWeights(conversion, collect);
  } catch (const ConversionError &error) {
    // The status comes from the error itself, so different conversion errors can keep different
    // codes.
    result.failure = {"convert", error.status(), trimmed(messages + error.message())};
    return result;
  } catch (const std::bad_alloc &) {
    // A pair too large for the memory fails alone, as corvel would.
    result.model.reset();
    // The model is cleared first because memory can also run out after it was stored, while the
    // unused weights are reported.
    result.failure = {"convert", kStatusOutOfMemory, trimmed(messages + "ERROR: out of memory\n")};
    return result;
  }
  result.warnings = trimmed(messages);
  return result;
}

}  // namespace matchpairs
