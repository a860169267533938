/*
 * Prints what was read from one file as a few lines of text. printSummary writes the heading and
 * chooses by the file's form: a weights file gets one line per section, a graph gets its counts
 * and then one line for each feature position, and any other form gets a short remark. The feature
 * lines need a full pass over the elements before the first is printed, since names and ranges are
 * gathered by position.
 */
#include "summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  // to_chars adds no terminating null, so the string is built up to result.ptr. The shortest form
  // of a double takes at most 24 characters, which fits the buffer.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

namespace {

struct Position {
  std::vector<std::string> names;  // every name written at this position, in order of appearance
  // The range starts inverted so that the first number read sets both ends.
  double low = INFINITY;
  double high = -INFINITY;
  std::size_t count = 0;  // nodes (edges) with a value here
};

void printFeatures(std::ostream &out, const std::vector<ElementAt> &elements, const char *kind) {
  std::vector<Position> positions;
  for (const ElementAt &e : elements)
    for (std::size_t k = 0; k < e.features.size(); ++k) {
      if (positions.size() <= k) positions.resize(k + 1);
      Position &p = positions[k];
      const FeatureAt &f = e.features[k];
      if (std::find(p.names.begin(), p.names.end(), f.name) == p.names.end()) p.names.push_back(f.name);
      // NaN has no place in a range, but the element still counts as having a value here.
      if (!std::isnan(f.value)) {
        p.low = std::min(p.low, f.value);
        p.high = std::max(p.high, f.value);
      }
      p.count += 1;
    }
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const Position &p = positions[k];
    out << "  " << kind << " feature " << k + 1 << ' ';
    for (std::size_t i = 0; i < p.names.size(); ++i) out << (i > 0 ? "|" : "") << p.names[i];
    out << ": " << numberText(p.low) << " to " << numberText(p.high);
    // Shown only when some elements lack this position, as in "(on 3 of 5)".
    if (p.count < elements.size()) out << " (on " << p.count << " of " << elements.size() << ")";
    out << '\n';
  }
}

std::string plural(std::size_t n, const char *word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void printSection(std::ostream &out, const std::vector<WeightEntryAt> &entries, const char *kind) {
  std::size_t named = 0;
  // A section without a default entry shows 0, and the scalar is left out when not given. Of
  // repeated entries the last one is shown.
  std::string defaultText = "0", scalarText;
  for (const WeightEntryAt &e : entries) {
    if (e.name == "default")
      defaultText = numberText(e.value);
    else if (e.name == "scalar")
      scalarText = numberText(e.value);
    else
      named += 1;
  }
  out << "  " << kind << " weights: " << plural(named, "name") << ", default " << defaultText;
  if (!scalarText.empty()) out << ", scalar " << scalarText;
  out << '\n';
}

}  // namespace

void printSummary(std::ostream &out, const std::string &path, const FileModel &model) {
  out << path << ": ";
  if (!model.complete) out << "read up to its first error: ";
  if (model.form == FileForm::Weights) {
    out << "weights file\n";
    printSection(out, model.weights.nodeEntries, "node");
    printSection(out, model.weights.edgeEntries, "edge");
    return;
  }
  if (model.form != FileForm::Graph) {
    out << "neither a graph nor a weights file\n";
    return;
  }
  const GraphModel &g = model.graph;
  out << plural(g.nodes.size(), "node") << ", " << plural(g.edges.size(), "edge");
  if (g.hasDirected) out << ", directed " << g.directed;
  out << '\n';
  printFeatures(out, g.nodes, "node");
  printFeatures(out, g.edges, "edge");
}
