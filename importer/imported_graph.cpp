/*
 * Enforces the rules that the readers' graphs share. addAttribute refuses a repeated name while an
 * element is being filled, whereas checkEndpoints needs the finished graph, because it gathers the
 * node identifiers first and then looks up both ends of the edges. Both report a breach by
 * throwing ImportError with the input's name and a line.
 */
#include "imported_graph.h"

#include <string_view>
#include <unordered_set>

namespace graphimport {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the sequence length; a stray continuation byte (0x80 to 0xBF) matches no
    // case and gives 0.
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For C3 A9 this gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    unsigned long code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length; a smaller code is an overlong form, as C0 80, which decodes to 0 where
    // two bytes need at least 0x80.
    static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

void addAttribute(Element &element, const std::string &file, std::string name, AttributeValue value) {
  for (const Attribute &attribute : element.attributes)
    if (attribute.name == name)
      throw ImportError(file, value.line ? value.line : element.line,
                        "attribute " + name + " given twice on one element (list-valued attributes are not supported)");
  element.attributes.push_back({std::move(name), std::move(value)});
}

void checkEndpoints(const ImportedGraph &graph) {
  std::unordered_set<std::string> ids;
  for (const Element &node : graph.nodes) {
    // The map file holds identifiers as JSON text, which must be UTF-8.
    if (!isUtf8(node.id)) throw ImportError(graph.file, node.line, "node identifier is not UTF-8 text; convert the file to UTF-8");
    if (!ids.insert(node.id).second) throw ImportError(graph.file, node.line, "node identifier \"" + node.id + "\" given twice");
  }
  for (const Element &edge : graph.edges)
    for (const std::string *end : {&edge.source, &edge.target})
      if (!ids.count(*end)) throw ImportError(graph.file, edge.line, "edge end \"" + *end + "\" names no node of the graph");
}

}  // namespace graphimport
