/*
 * Runs accepted graphs through layout, graph file and map file, and aborts the process at the
 * first broken rule. checkImport builds one layout from all graphs, then for each graph computes
 * its values, writes the file into memory and reads it back line by line. Each element line is
 * split into words and checked by requireElement, which hands the names to requireName and the
 * figures to requireNumber. The map text goes through the strict map parser in the same pass.
 */
#include "import_check.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "feature_layout.h"
#include "graph_writer.h"
#include "id_map.h"

using namespace graphimport;

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Aborts rather than asserts, so the checks also hold in a build with NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

std::size_t digits(const std::string &text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// The converter's INTEGER ([+-]?[0-9]+ within 32 bits) or REAL
// ([+-]?[0-9]+\.[0-9]+([Ee][+-]?[0-9]+)?), read back as `value` exactly.
void requireNumber(const std::string &text, double value) {
  // An empty text is fine here: text[0] is then the terminating null, no digits follow, and the
  // check on `whole` aborts. Traced on "1.5e-7": one whole digit, '.' at 1, one fraction digit,
  // 'e' at 3, the sign at 4, and one exponent digit that ends the text.
  std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  std::size_t whole = digits(text, at);
  require(whole > 0);
  at += whole;
  if (at == text.size()) {
    long long integer = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll saturates on a longer run of digits, so such a text fails the 32-bit range too.
    require(integer >= -2147483648LL && integer <= 2147483647LL && static_cast<double>(integer) == value);
    // An integer has no negative zero, so -0.0 must be written in the REAL form to keep its sign.
    require(!(value == 0 && std::signbit(value)));
    return;
  }
  require(text[at] == '.');
  std::size_t fraction = digits(text, at + 1);
  require(fraction > 0);
  at += 1 + fraction;
  if (at < text.size()) {
    require(text[at] == 'e' || text[at] == 'E');
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = digits(text, at);
    require(exponent > 0 && at + exponent == text.size());
  }
  double back = std::strtod(text.c_str(), nullptr);
  // Compares bytes because == would take 0.0 and -0.0 for the same value.
  require(std::memcmp(&back, &value, sizeof value) == 0);
}

void requireName(const std::string &name) {
  static const char *const keywords[] = {"graph", "node", "edge", "id", "source", "target", "directed",
                                         "nodes_features_weights", "edges_features_weights"};
  require(!name.empty() && isLetter(name[0]));
  for (char c : name) require(isLetter(c) || isDigit(c) || c == '_');
  for (const char *keyword : keywords) require(name != keyword);
}

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// One `node [ id N ... ]` or `edge [ source S target T ... ]` line against
// the values it was written from.
void requireElement(const std::vector<std::string> &w, const char *kind, std::size_t header, std::size_t width,
                    const double *values) {
  // The count is tested first, so the indexes below and those the caller uses afterwards stay in
  // range. A node line with three features has 2 + 2 + 6 + 1 = 11 words; an edge line has two more
  // for its header.
  require(w.size() == 2 + header + 2 * width + 1 && w[0] == kind && w[1] == "[" && w.back() == "]");
  for (std::size_t k = 0; k < width; ++k) {
    requireName(w[2 + header + 2 * k]);
    requireNumber(w[2 + header + 2 * k + 1], values[k]);
  }
}

}  // namespace

void checkImport(const std::vector<ImportedGraph> &graphs) {
  std::vector<const ImportedGraph *> pointers;
  std::size_t elements = 0;
  for (const ImportedGraph &graph : graphs) {
    pointers.push_back(&graph);
    elements += graph.nodes.size() + graph.edges.size();
  }
  std::ostringstream report;
  LayoutOptions options;
  // The layout needs every graph at once, since all files share its columns and widths.
  FeatureLayout layout = buildLayout(pointers, options, report);
  // One category per distinct value makes the files grow with the square of
  // the input; that size is the user's choice, not a fault to look for here.
  if ((layout.nodes.width + layout.edges.width) * elements > (1u << 20)) return;
  MissingReport missing(layout);
  for (const ImportedGraph &graph : graphs) {
    GraphValues values = layOut(graph, graph.file, layout, options, report);
    missing.add(graph.file, graph, values, true, options, report);
    std::ostringstream file;
    writeGraphFile(file, graph, layout, values);
    std::istringstream lines(file.str());
    std::string line;
    std::getline(lines, line);
    require(line == "graph [");
    std::getline(lines, line);
    require(line == (graph.directed ? "  directed 1" : "  directed 0"));
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
      require(static_cast<bool>(std::getline(lines, line)));
      std::vector<std::string> w = words(line);
      // The values lie row by row, so element i starts at i * width.
      requireElement(w, "node", 2, layout.nodes.width, values.nodes.data() + i * layout.nodes.width);
      require(w[2] == "id" && w[3] == std::to_string(i));
    }
    for (std::size_t j = 0; j < graph.edges.size(); ++j) {
      require(static_cast<bool>(std::getline(lines, line)));
      std::vector<std::string> w = words(line);
      requireElement(w, "edge", 4, layout.edges.width, values.edges.data() + j * layout.edges.width);
      require(w[2] == "source" && w[4] == "target");
      // An end is a position in this graph's node list: with three nodes, 0 to 2. stoul wraps "-1"
      // to a huge number, which fails as well.
      for (int end : {3, 5}) require(std::stoul(w[end]) < graph.nodes.size());
    }
    // The closing bracket must be the last line; anything after it means more elements were
    // written than the graph holds.
    require(std::getline(lines, line) && line == "]" && !std::getline(lines, line));

    std::ostringstream map;
    idmap::writeIdMap(map, idMapOf(graph));
    try {
      idmap::IdMap back = idmap::parseIdMap(map.str(), "written");
      require(back.nodes.size() == graph.nodes.size() && back.edges.size() == graph.edges.size());
    } catch (const idmap::IdMapError &) {
      std::abort();
    }
  }
  missing.write(options, report);
}
