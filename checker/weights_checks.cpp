/*
 * Looks for weights that are given twice and for weights that fit no feature. checkWeights needs
 * the weights file alone and treats its node and edge sections separately. checkWeightUses also
 * needs the graphs: it gathers the feature names of all of them, nodes apart from edges, and
 * compares each section with its own set.
 */
#include "weights_checks.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <unordered_map>

namespace {

void checkSection(const SourceText &file, const std::vector<WeightEntryAt> &entries, const char *section,
                  Report &report) {
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WeightEntryAt &entry = entries[i];
    // emplace leaves an existing entry alone, so a third occurrence is also reported against the
    // first, not the second.
    auto [earlier, inserted] = first.emplace(entry.name, i);
    if (inserted) continue;
    const std::string where = std::string(" in the ") + section + " section";
    std::string message;
    if (entry.name == "default" || entry.name == "scalar")
      message = quoted(entry.name) + " is given again" + where + ": this later value replaces the first";
    else
      message = quoted(entry.name) + " is listed again" + where + ": corvel reports it and keeps the first weight";
    report.add({placeIn(file, entry.nameOffset), Severity::Warning, message,
                {{placeIn(file, entries[earlier->second].nameOffset), "first given here"}}});
  }
}

std::string lowered(std::string text) {
  // tolower is undefined for negative values other than EOF, so the lambda takes each byte as
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void checkUses(const SourceText &file, const std::vector<WeightEntryAt> &entries, const std::set<std::string> &names,
               const char *kind, Report &report) {
  std::set<std::string> reported;
  for (const WeightEntryAt &entry : entries) {
    // These two words set values of the section and name no feature, so they are not looked up.
    if (entry.name == "default" || entry.name == "scalar" || names.count(entry.name) != 0) continue;
    // A name listed several times gets this warning once, at its first entry.
    if (!reported.insert(entry.name).second) continue;
    std::string message = "no " + std::string(kind) + " feature is named " + quoted(entry.name) +
                          ": this weight is never used";
    for (const std::string &name : names)
      if (lowered(name) == lowered(entry.name)) {
        // The exact name is known to be absent, so a match here differs only in case. If the
        // graphs have both 'Mass' and 'MASS', an entry 'mass' is shown 'MASS', the first in the
        // set's order.
        message += " (names are case-sensitive: the graphs have " + quoted(name) + ")";
        break;
      }
    report.warning(placeIn(file, entry.nameOffset), message);
  }
}

}  // namespace

void checkWeights(const SourceText &file, const WeightsModel &weights, Report &report) {
  checkSection(file, weights.nodeEntries, "node", report);
  checkSection(file, weights.edgeEntries, "edge", report);
}

void checkWeightUses(const SourceText &file, const WeightsModel &weights, const std::vector<GraphFile> &graphs,
                     Report &report) {
  // A weight is in use if at least one graph has the name, but a node weight that matches only an
  // edge feature is still reported.
  std::set<std::string> nodeNames, edgeNames;
  for (const GraphFile &g : graphs) {
    for (const ElementAt &node : g.graph->nodes)
      for (const FeatureAt &f : node.features) nodeNames.insert(f.name);
    for (const ElementAt &edge : g.graph->edges)
      for (const FeatureAt &f : edge.features) edgeNames.insert(f.name);
  }
  checkUses(file, weights.nodeEntries, nodeNames, "node", report);
  checkUses(file, weights.edgeEntries, edgeNames, "edge", report);
}
