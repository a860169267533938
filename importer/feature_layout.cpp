/*
 * Turns the free-form attributes of imported graphs into fixed rows of numbers, one column set for
 * nodes and one for edges. buildLayout tallies the values of all graphs, and layOutSide decides
 * from the tallies whether an attribute becomes one numeric feature or one 0/1 feature per
 * category. layOut then fills a graph's rows by that layout, and MissingReport sums the gaps over
 * the graphs. The same options and a layout built from the same graphs must be used throughout, or
 * a category may not be found.
 */
#include "feature_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "number_format.h"

namespace graphimport {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// A string value's number, when it is a decimal number text in the double range.
std::optional<double> finiteNumber(std::string_view text) {
  std::optional<double> value = numberFromText(text);
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Counts the values of one attribute on one side over all graphs. Blank strings are in none of the
// counts, and `texts` also holds the text of numbers, in case the attribute becomes categorical.
struct Tally {
  std::size_t numbers = 0, numberTexts = 0, others = 0;
  std::set<std::string> texts;  // every non-blank value, for categories
};

const char *sideName(bool nodes) { return nodes ? "node" : "edge"; }

// Walks the tallies in the map's sorted order, so the columns do not depend on the order in which
// the graphs list their attributes.
SideLayout layOutSide(const std::map<std::string, Tally> &tallies, bool nodes, const LayoutOptions &options,
                      std::ostream &report) {
  SideLayout side;
  std::set<std::string> used;
  // Makes a name unique within this side and reports it if it differs from the original. With
  // attributes "a b" and "a_b", the first takes a_b and the second becomes a_b_2. Nodes and edges
  // have separate sets, so both sides may use the same name.
  auto claim = [&](const std::string &wanted, const std::string &original) {
    std::string name = featureName(wanted);
    for (int suffix = 2; used.count(name); ++suffix) name = featureName(wanted) + "_" + std::to_string(suffix);
    used.insert(name);
    if (name != original) report << sideName(nodes) << " attribute \"" << original << "\": feature named " << name << '\n';
    return name;
  };
  for (const auto &[attribute, tally] : tallies) {
    Column column;
    column.attribute = attribute;
    // Offset of the column's first feature in a row. A numeric "charge" at 0 followed by "symbol"
    // with categories C, N and O puts symbol at 1 and makes the width 4.
    column.first = side.width;
    bool forced = std::find(options.categorical.begin(), options.categorical.end(), attribute) != options.categorical.end();
    // A tie goes to categorical: three words and three numbers give categories, while two words
    // and three numbers give a numeric feature with the two words counted as missing.
    column.categorical = forced || (tally.others > 0 && tally.others >= tally.numbers + tally.numberTexts);
    if (column.categorical) {
      // The set yields sorted, distinct texts; the binary search in fillSide depends on that
      // order. Categories are compared as text, so 1 and 1.0 are two of them.
      column.categories.assign(tally.texts.begin(), tally.texts.end());
      report << sideName(nodes) << " attribute \"" << attribute << "\": categorical, " << column.categories.size()
             << " categor" << (column.categories.size() == 1 ? "y" : "ies") << ", one feature each:";
      for (const std::string &category : column.categories) report << " \"" << category << '"';
      report << '\n';
      for (const std::string &category : column.categories)
        column.featureNames.push_back(claim(attribute + "_" + category, attribute + "_" + category));
    } else {
      if (tally.numberTexts > 0) {
        report << sideName(nodes) << " attribute \"" << attribute << "\": string values read as numbers";
        if (tally.others > 0) report << "; " << tally.others << " that " << (tally.others == 1 ? "is" : "are") << " not a number count" << (tally.others == 1 ? "s" : "") << " as missing";
        report << '\n';
      }
      column.featureNames.push_back(claim(attribute, attribute));
    }
    side.width += column.featureNames.size();
    side.columns.push_back(std::move(column));
  }
  report << sideName(nodes) << " features (" << side.width << "):";
  for (const Column &column : side.columns)
    for (const std::string &name : column.featureNames) report << ' ' << name;
  report << '\n';
  return side;
}

std::string missingValue(const Column &column, const LayoutOptions &options) {
  return column.categorical ? "all its features are 0 there" : graphFileNumber(options.missingNumber) + " used there";
}

// Writes one row of side.width figures per element into `values`, and per column the number of
// elements without a usable value into `missing`. Both are resized here, so old contents do not
// matter.
void fillSide(const std::vector<Element> &elements, const SideLayout &side, bool nodes, const std::string &where,
              const LayoutOptions &options, std::ostream &report, std::vector<double> &values,
              std::vector<std::size_t> &missing) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t c = 0; c < side.columns.size(); ++c) index.emplace(side.columns[c].attribute, c);
  // The zeros are the final value for each category an element does not have.
  values.assign(elements.size() * side.width, 0);
  missing.assign(side.columns.size(), 0);
  std::vector<char> present(side.columns.size());
  for (std::size_t e = 0; e < elements.size(); ++e) {
    double *row = values.data() + e * side.width;
    std::fill(present.begin(), present.end(), 0);
    for (const Attribute &attribute : elements[e].attributes) {
      auto found = index.find(attribute.name);
      // Excluded attributes have no column and are passed over here.
      if (found == index.end()) continue;
      std::size_t c = found->second;
      const Column &column = side.columns[c];
      const AttributeValue &value = attribute.value;
      std::string_view text = trimmed(value.text);
      if (column.categorical) {
        if (text.empty()) continue;
        // `text` must be one of the categories, which holds when this graph was part of the
        // layout. With C, N and O starting at 1, "N" is found at index 1 and sets row[2].
        auto found = std::lower_bound(column.categories.begin(), column.categories.end(), text);
        row[column.first + (found - column.categories.begin())] = 1;
      } else if (value.isNumber) {
        row[column.first] = value.number;
      } else if (text.empty()) {
        continue;
      } else if (std::optional<double> number = finiteNumber(text)) {
        row[column.first] = *number;
      } else {
        report << where << ':' << value.line << ": " << sideName(nodes) << " attribute \"" << attribute.name << "\": \""
               << value.text << "\" is not a finite number; counted as missing\n";
        continue;
      }
      // Reached only when a value was stored; the blank and unreadable ones have left through
      // continue and stay missing.
      present[c] = 1;
    }
    for (std::size_t c = 0; c < side.columns.size(); ++c) {
      if (present[c]) continue;
      ++missing[c];
      // A categorical column needs no filler, as its zeros already stand for no category.
      if (!side.columns[c].categorical) row[side.columns[c].first] = options.missingNumber;
    }
  }
}

}  // namespace

// Makes a name of ASCII letters, digits and underscores that starts with a letter and is no
// reserved word: "2nd value" becomes f2nd_value, "id" becomes id_, and an empty name becomes f.
// Different attributes can end up with the same result, which layOutSide resolves.
std::string featureName(const std::string &attribute) {
  static const char *const reserved[] = {"graph", "node", "edge", "id", "source", "target", "directed",
                                         "nodes_features_weights", "edges_features_weights", "default", "scalar"};
  std::string name;
  for (char c : attribute) {
    bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    name += valid ? c : '_';
  }
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) name = "f" + name;
  for (const char *keyword : reserved)
    if (name == keyword) name += '_';
  return name;
}

FeatureLayout buildLayout(const std::vector<const ImportedGraph *> &graphs, const LayoutOptions &options,
                          std::ostream &report) {
  std::map<std::string, Tally> tallies[2];
  std::set<std::string> leftOut[2];
  for (const ImportedGraph *graph : graphs)
    for (int side = 0; side < 2; ++side)
      for (const Element &element : side == 0 ? graph->nodes : graph->edges)
        for (const Attribute &attribute : element.attributes) {
          if (std::find(options.excluded.begin(), options.excluded.end(), attribute.name) != options.excluded.end()) {
            leftOut[side].insert(attribute.name);
            continue;
          }
          // The entry is created before the blank test, so an attribute with nothing but blank
          // values still gets a column, numeric unless forced otherwise.
          Tally &tally = tallies[side][attribute.name];
          std::string_view text = trimmed(attribute.value.text);
          if (!text.empty()) tally.texts.emplace(text);
          if (attribute.value.isNumber) ++tally.numbers;
          else if (text.empty()) continue;
          else if (finiteNumber(text)) ++tally.numberTexts;
          else ++tally.others;
        }
  for (int side = 0; side < 2; ++side)
    for (const std::string &name : leftOut[side]) report << sideName(side == 0) << " attribute \"" << name << "\": left out\n";
  FeatureLayout layout;
  layout.nodes = layOutSide(tallies[0], true, options, report);
  layout.edges = layOutSide(tallies[1], false, options, report);
  return layout;
}

// `where` is only the prefix of messages about unreadable values; the figures do not depend on it.
GraphValues layOut(const ImportedGraph &graph, const std::string &where, const FeatureLayout &layout,
                   const LayoutOptions &options, std::ostream &report) {
  GraphValues values;
  fillSide(graph.nodes, layout.nodes, true, where, options, report, values.nodes, values.nodesMissing);
  fillSide(graph.edges, layout.edges, false, where, options, report, values.edges, values.edgesMissing);
  return values;
}

MissingReport::MissingReport(const FeatureLayout &layout)
    : layout_(layout), nodes_(layout.nodes.columns.size()), edges_(layout.edges.columns.size()) {}

// Call once per graph, with values laid out by the layout given to the constructor, since the
// counts are matched to columns by index.
void MissingReport::add(const std::string &where, const ImportedGraph &graph, const GraphValues &values, bool perGraph,
                        const LayoutOptions &options, std::ostream &report) {
  ++graphs_;
  for (int side = 0; side < 2; ++side) {
    const SideLayout &layout = side == 0 ? layout_.nodes : layout_.edges;
    const std::vector<std::size_t> &missing = side == 0 ? values.nodesMissing : values.edgesMissing;
    std::vector<Count> &counts = side == 0 ? nodes_ : edges_;
    std::size_t elements = side == 0 ? graph.nodes.size() : graph.edges.size();
    for (std::size_t c = 0; c < counts.size(); ++c) {
      // Elements are added before the skip, so graphs without gaps count in the total too. Three
      // gaps among 10 nodes and none among 5 are later reported as 3 of 15 nodes, in 1 of 2
      // graphs.
      counts[c].elements += elements;
      if (missing[c] == 0) continue;
      counts[c].missing += missing[c];
      ++counts[c].graphs;
      if (perGraph)
        report << where << ": " << missing[c] << " of " << elements << ' ' << sideName(side == 0) << "s lack attribute \""
               << layout.columns[c].attribute << "\"; " << missingValue(layout.columns[c], options) << '\n';
    }
  }
}

// Gives totals over the graphs added so far, so it belongs after the last add. Columns without
// gaps get no line.
void MissingReport::write(const LayoutOptions &options, std::ostream &report) const {
  for (int side = 0; side < 2; ++side) {
    const SideLayout &layout = side == 0 ? layout_.nodes : layout_.edges;
    const std::vector<Count> &counts = side == 0 ? nodes_ : edges_;
    for (std::size_t c = 0; c < counts.size(); ++c) {
      if (counts[c].missing == 0) continue;
      report << "warning: " << sideName(side == 0) << " attribute \"" << layout.columns[c].attribute << "\" missing on "
             << counts[c].missing << " of " << counts[c].elements << ' ' << sideName(side == 0) << "s (in "
             << counts[c].graphs << " of " << graphs_ << " graph" << (graphs_ == 1 ? "" : "s") << "); "
             << missingValue(layout.columns[c], options) << '\n';
    }
  }
}

}  // namespace graphimport
