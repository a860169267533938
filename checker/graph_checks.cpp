#include "graph_checks.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// corvel numbers nodes by position and writes each edge end as the position
// of the node it names, so identifiers must be distinct and every edge end
// must name a node.
void checkIdentifiers(const SourceText &file, const GraphModel &graph, Report &report) {
  std::unordered_map<int, std::size_t> positionOf;  // id -> position of the first node with it
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    const ElementAt &node = graph.nodes[i];
    auto [first, inserted] = positionOf.emplace(node.first, i);
    if (inserted) continue;
    report.add({placeIn(file, node.firstOffset), Severity::Error,
                "node identifier " + std::to_string(node.first) + " is given to a second node: corvel refuses the graph",
                {{placeIn(file, graph.nodes[first->second].firstOffset), "first given here"}}});
  }
  for (const ElementAt &edge : graph.edges) {
    for (int end = 0; end < 2; ++end) {
      const int id = end == 0 ? edge.first : edge.second;
      if (positionOf.count(id) != 0) continue;
      report.error(placeIn(file, end == 0 ? edge.firstOffset : edge.secondOffset),
                   std::string("edge ") + (end == 0 ? "source " : "target ") + std::to_string(id) +
                       " names no node of this graph: corvel refuses the graph");
    }
  }
}

// Nodes carry a handful of features: up to this many, a repeated name is
// looked for by scanning the features before it rather than in a table.
constexpr std::size_t kScanLimit = 32;

// Every node (edge) carries as many features as the first one of its graph,
// under the same names, each name once.
void checkFeatures(const SourceText &file, const std::vector<ElementAt> &elements, const char *kind,
                   Report &report) {
  if (elements.empty()) return;
  const ElementAt &first = elements.front();
  const std::size_t count = first.features.size();
  const std::string what = kind;
  std::unordered_map<std::string, bool> reserved;  // weights-file words already reported
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const ElementAt &element = elements[e];
    std::unordered_map<std::string_view, std::size_t> firstOf;  // name -> first position, for long lists
    for (std::size_t k = 0; k < element.features.size(); ++k) {
      const FeatureAt &f = element.features[k];
      if (k >= count) {
        report.add({placeIn(file, f.nameOffset), Severity::Error,
                    "this " + what + " has more features than the graph's first " + what + " (" +
                        std::to_string(count) + "): corvel stops here",
                    {{placeIn(file, first.offset), "the first " + what + " of the graph"}}});
        break;
      }
      if (f.name != first.features[k].name)
        report.add({placeIn(file, f.nameOffset), Severity::Warning,
                    what + " feature " + std::to_string(k + 1) + " is named " + quoted(f.name) +
                        " here but " + quoted(first.features[k].name) +
                        " on the graph's first " + what + ": features are paired by position, not by name",
                    {{placeIn(file, first.features[k].nameOffset), "the first " + what + "'s feature " +
                                                                       std::to_string(k + 1)}}});
      std::size_t earlier = 0;
      if (element.features.size() > kScanLimit)
        earlier = firstOf.emplace(f.name, k).first->second;
      else
        while (element.features[earlier].name != f.name) ++earlier;
      if (earlier < k)
        report.add({placeIn(file, f.nameOffset), Severity::Warning, "the feature " + quoted(f.name) + " appears twice in this " + what,
                    {{placeIn(file, element.features[earlier].nameOffset), "first here"}}});
      if ((f.name == "default" || f.name == "scalar") && reserved.emplace(f.name, true).second)
        report.warning(placeIn(file, f.nameOffset), "a feature named " + quoted(f.name) +
                                  " cannot be given a weight of its own: in a weights file that word sets the " +
                                  (f.name == "default" ? "default weight" : "constant term"));
    }
    if (element.closed && element.features.size() < count)
      report.add({placeIn(file, element.offset), Severity::Error,
                  "this " + what + " has " + std::to_string(element.features.size()) +
                      (element.features.size() == 1 ? " feature" : " features") + ", fewer than the graph's first " +
                      what + " (" + std::to_string(count) + "): corvel stops here",
                  {{placeIn(file, first.offset), "the first " + what + " of the graph"}}});
  }
}

}  // namespace

void checkGraph(const SourceText &file, const GraphModel &graph, Report &report) {
  checkIdentifiers(file, graph, report);
  checkFeatures(file, graph.nodes, "node", report);
  checkFeatures(file, graph.edges, "edge", report);
}
