// One feature layout for every graph imported together: the same feature
// names at the same positions in every graph file, so that graphs compared
// by position compare like with like.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

// One attribute of nodes (or of edges) as laid out.
struct Column {
  std::string attribute;                  // the name in the input files
  bool categorical = false;
  std::vector<std::string> categories;    // sorted; one feature each (one-hot)
  std::vector<std::string> featureNames;  // one for a number, one per category
  std::size_t first = 0;                  // position of the first feature
};

struct SideLayout {
  std::vector<Column> columns;  // sorted by attribute name
  std::size_t width = 0;        // features per element
};

struct FeatureLayout {
  SideLayout nodes, edges;
};

// The feature values of one graph, element by element (`width` values each),
// and per column the number of elements that lacked the attribute.
struct GraphValues {
  std::vector<double> nodes, edges;
  std::vector<std::size_t> nodesMissing, edgesMissing;
};

// How an attribute's values become features. Typed numbers and booleans are
// numbers. String values are numbers too when every one of them (all graphs
// together) is a decimal number text, or when such texts outnumber the
// others, which then count as missing; otherwise the attribute is
// categorical. Blank strings count as missing.
struct LayoutOptions {
  double missingNumber = 0;             // the value of a missing number
  std::vector<std::string> categorical;  // attributes taken as categories whatever their values
  std::vector<std::string> excluded;     // attributes left out
};

// The layout of all graphs' attributes. Renamed features, numbers read from
// strings and category lists are reported on `report`.
FeatureLayout buildLayout(const std::vector<const ImportedGraph *> &graphs, const LayoutOptions &options,
                          std::ostream &report);

// A graph's feature values under `layout`. A missing number gets
// options.missingNumber, a missing category all zeros; both are counted. A
// string that is no number in a numeric attribute counts as missing and is
// reported on `report` with its line (`where` names the graph). Attributes
// that the layout does not hold (left out) are skipped.
GraphValues layOut(const ImportedGraph &graph, const std::string &where, const FeatureLayout &layout,
                   const LayoutOptions &options, std::ostream &report);

// The graph-file feature name for an attribute name: characters outside
// [A-Za-z0-9_] become "_", a name not starting with a letter gets an "f" in
// front, and a graph file keyword (or a weights file's "default" or
// "scalar") gets a "_" behind.
std::string featureName(const std::string &attribute);

// Adds up what the graphs lacked and reports it on `report`: one warning per
// attribute with the numbers of elements and graphs and the value used, and
// with `perGraph` one line per graph and attribute.
class MissingReport {
 public:
  explicit MissingReport(const FeatureLayout &layout);
  void add(const std::string &where, const ImportedGraph &graph, const GraphValues &values, bool perGraph,
           const LayoutOptions &options, std::ostream &report);
  void write(const LayoutOptions &options, std::ostream &report) const;

 private:
  struct Count {
    std::size_t missing = 0, elements = 0, graphs = 0;
  };
  const FeatureLayout &layout_;
  std::vector<Count> nodes_, edges_;
  std::size_t graphs_ = 0;
};

}  // namespace graphimport
