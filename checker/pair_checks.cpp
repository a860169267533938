/*
 * Compares two graphs through the features of their first node and first edge and adds what
 * differs to the report. checkPair runs one comparison for nodes and one for edges; each judges
 * the number of features first, then the names at the positions both sides have. Later nodes and
 * edges are not looked at here. The file and graph pointers are used untested, so both arguments
 * must hold a graph.
 */
#include "pair_checks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Where a graph's node (edge) features are fixed: its first node (edge), or
// the graph keyword when it has none.
Place firstPlace(const GraphFile &g, const std::vector<ElementAt> &elements) {
  return placeIn(*g.file, elements.empty() ? g.graph->offset : elements.front().offset);
}

std::vector<std::string> namesOf(const std::vector<ElementAt> &elements) {
  std::vector<std::string> names;
  if (!elements.empty())
    for (const FeatureAt &f : elements.front().features) names.push_back(f.name);
  return names;
}

std::string countText(std::size_t n) { return std::to_string(n) + (n == 1 ? " feature" : " features"); }

// Nodes need equal counts. For edges a target with fewer features is an error and one with more a
// warning, and counts bring no finding when either graph has no edges.
void comparePositions(const GraphFile &pattern, const GraphFile &target, bool edges, Report &report) {
  const auto &p = edges ? pattern.graph->edges : pattern.graph->nodes;
  const auto &t = edges ? target.graph->edges : target.graph->nodes;
  const std::string kind = edges ? "edge" : "node";
  const std::size_t np = p.empty() ? 0 : p.front().features.size();
  const std::size_t nt = t.empty() ? 0 : t.front().features.size();
  const Place patternPlace = firstPlace(pattern, p);
  // An empty list counts as 0 features, so a target without nodes is reported against a pattern
  // whose nodes have 2.
  if (!edges && np != nt) {
    report.add({firstPlace(target, t), Severity::Error,
                "target nodes carry " + countText(nt) + ", pattern nodes " + countText(np) +
                    ": corvel refuses graphs with different numbers of node features",
                {{patternPlace, "the pattern's first node"}}});
  } else if (edges && !p.empty() && !t.empty() && nt < np) {
    report.add({firstPlace(target, t), Severity::Error,
                "target edges carry " + countText(nt) + ", fewer than the pattern's edges (" + countText(np) +
                    "): corvel refuses them",
                {{patternPlace, "the pattern's first edge"}}});
  } else if (edges && !p.empty() && nt > np) {
    // Index np is the first feature without a partner: with 2 in the pattern and 3 in the target
    // it is the target's third.
    report.add({placeIn(*target.file, t.front().features[np].nameOffset), Severity::Warning,
                "target edges carry " + countText(nt) + ", the pattern's edges " + countText(np) +
                    ": the features from here on are ignored",
                {{patternPlace, "the pattern's first edge"}}});
  }
  if (p.empty() || t.empty()) return;
  const std::vector<std::string> pn = namesOf(p), tn = namesOf(t);
  std::vector<std::string> ps = pn, ts = tn;
  // Sorted copies of the shared positions tell a swap from a different name, while pn and tn keep
  // file order for the loop. Pattern a, b against target b, a, c is cut to b, a and counts as
  // reordered.
  ps.resize(std::min(np, nt));
  ts.resize(std::min(np, nt));
  std::sort(ps.begin(), ps.end());
  std::sort(ts.begin(), ts.end());
  const bool reordered = ps == ts;
  for (std::size_t k = 0; k < std::min(np, nt); ++k) {
    if (pn[k] == tn[k]) continue;
    std::string message = "target " + kind + " feature " + std::to_string(k + 1) + " is " + quoted(tn[k]) +
                          ", pattern " + kind + " feature " + std::to_string(k + 1) + " is " + quoted(pn[k]) +
                          ": distances pair features by position, not by name";
    if (reordered) message += " (the same names in another order)";
    report.add({placeIn(*target.file, t.front().features[k].nameOffset), Severity::Warning, message,
                {{placeIn(*pattern.file, p.front().features[k].nameOffset), "the pattern's " + kind + " feature"}}});
  }
}

}  // namespace

void checkPair(const GraphFile &pattern, const GraphFile &target, Report &report) {
  comparePositions(pattern, target, false, report);
  comparePositions(pattern, target, true, report);
}
