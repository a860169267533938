// A graph as read from one of the standard formats, before its attributes are
// laid out as features: identifiers and attribute values as the file gives
// them, each with the line it stands on.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace graphimport {

// One attribute value. Typed numbers (and booleans, as 0 and 1) are kept as
// numbers; strings keep their text, whether or not it looks like a number.
struct AttributeValue {
  bool isNumber = false;
  double number = 0;
  std::string text;
  long line = 0;
};

struct Attribute {
  std::string name;
  AttributeValue value;
};

struct Element {
  std::string id;                    // nodes: the original identifier
  std::string source, target;        // edges: the original identifiers of the ends
  std::optional<std::string> edgeId; // edges: the edge's own identifier, if it has one
  long line = 0;
  std::vector<Attribute> attributes;  // in file order, one per name
};

struct ImportedGraph {
  std::string file;  // the input file as given
  std::string name;  // the graph's own name or identifier, if any
  long line = 0;
  bool directed = false;
  std::vector<Element> nodes;
  std::vector<Element> edges;
  std::vector<std::string> notes;  // what the reader chose or left out, for the report
};

// A refused input: "FILE:LINE: message" (or "FILE: message" when no line
// applies).
class ImportError : public std::runtime_error {
 public:
  ImportError(const std::string &file, long line, const std::string &message)
      : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message) {}
};

// Adds an attribute to an element; a name given twice on one element is a
// list-valued attribute and refused.
void addAttribute(Element &element, const std::string &file, std::string name, AttributeValue value);

// Checks what every reader leaves to the common model: distinct node
// identifiers in UTF-8 and edge ends that name a node of the graph.
void checkEndpoints(const ImportedGraph &graph);

}  // namespace graphimport
