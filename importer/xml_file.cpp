/*
 * Parses an XML document into a pugixml tree and turns parts of it into plain values, refusing bad
 * input with an ImportError that carries the file and a line. Control starts in readXmlGraphs,
 * which checks the root element and passes each graph element to the caller's readGraph. The
 * helpers for nodes, edges, flags and typed values take the same XmlFile, so their refusals go
 * through its fail and get the line of the element concerned.
 */
#include "xml_file.h"

#include <algorithm>
#include <cmath>

#include "number_format.h"

namespace graphimport {

XmlFile::XmlFile(std::string file, std::string_view text) : file_(std::move(file)) {
  // Filled before parsing, because the refusal below already needs lineAt. For "<a>\n<b/>" the
  // starts are 0 and 4.
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts_.push_back(i + 1);
  pugi::xml_parse_result result =
      document_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) throw ImportError(file_, lineAt(result.offset), std::string("not well-formed XML: ") + result.description());
}

long XmlFile::lineAt(std::ptrdiff_t offset) const {
  if (offset < 0) return 0;
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<std::size_t>(offset));
  return static_cast<long>(after - lineStarts_.begin());
}

long XmlFile::lineOf(const pugi::xml_node &node) const { return lineAt(node.offset_debug()); }

void XmlFile::fail(const pugi::xml_node &node, const std::string &message) const {
  throw ImportError(file_, lineOf(node), message);
}

std::string_view localName(const char *name) {
  std::string_view view(name);
  std::size_t colon = view.rfind(':');
  return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

bool hasElementChild(const pugi::xml_node &node) {
  for (const pugi::xml_node &child : node.children())
    if (child.type() == pugi::node_element) return true;
  return false;
}

double typedNumber(const XmlFile &xml, const pugi::xml_node &node, const std::string &attribute, std::string_view text) {
  std::optional<double> value = numberFromText(text);
  if (!value) xml.fail(node, "attribute " + attribute + ": \"" + std::string(text) + "\" is not a finite decimal number");
  // A well-formed text such as "1e999" parses to infinity, so it passes the check above and is
  // refused only here.
  if (!std::isfinite(*value))
    xml.fail(node, "attribute " + attribute + ": " + std::string(text) + " lies beyond the range of a double");
  return *value;
}

double typedBoolean(const XmlFile &xml, const pugi::xml_node &node, const std::string &attribute, std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && std::string_view(" \t\r\n").find(trimmed.front()) != std::string_view::npos) trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::string_view(" \t\r\n").find(trimmed.back()) != std::string_view::npos) trimmed.remove_suffix(1);
  // Case matters: " true " gives 1, but "TRUE" is refused.
  if (trimmed == "true" || trimmed == "1") return 1;
  if (trimmed == "false" || trimmed == "0") return 0;
  xml.fail(node, "attribute " + attribute + ": \"" + std::string(text) + "\" is not true or false");
}

Element xmlNode(const XmlFile &xml, const pugi::xml_node &node) {
  Element element;
  pugi::xml_attribute id = node.attribute("id");
  // Tests only that the attribute exists; id="" is accepted.
  if (!id) xml.fail(node, "<node> without id");
  element.id = id.value();
  element.line = xml.lineOf(node);
  return element;
}

Element xmlEdge(const XmlFile &xml, const pugi::xml_node &edge, const char *from, const char *to) {
  Element element;
  pugi::xml_attribute source = edge.attribute(from), target = edge.attribute(to);
  if (!source || !target) xml.fail(edge, std::string("<edge> without ") + from + " or " + to);
  element.source = source.value();
  element.target = target.value();
  // Unlike the two ends, the id is optional.
  if (pugi::xml_attribute id = edge.attribute("id")) element.edgeId = id.value();
  element.line = xml.lineOf(edge);
  return element;
}

bool xmlFlag(const XmlFile &xml, const pugi::xml_node &node, const char *name, bool fallback) {
  pugi::xml_attribute flag = node.attribute(name);
  if (!flag) return fallback;
  std::string_view text = flag.value();
  // Stricter than typedBoolean: blanks are not trimmed, and "1" and "0" are refused.
  if (text != "true" && text != "false") xml.fail(node, std::string(name) + " is neither true nor false");
  return text == "true";
}

void EdgeDirection::add(const XmlFile &xml, const pugi::xml_node &edge, bool directed) {
  // The first test asks whether an earlier edge set a direction, not which one, so a stored false
  // (undirected) still conflicts with a directed edge.
  if (direction_ && *direction_ != directed)
    xml.fail(edge, "the graph mixes directed and undirected edges, which a graph file cannot express");
  direction_ = directed;
}

std::vector<ImportedGraph> readXmlGraphs(const XmlFile &xml, std::string_view root, const char *format,
                                         const std::function<ImportedGraph(const pugi::xml_node &)> &readGraph) {
  pugi::xml_node element = xml.document().document_element();
  if (!element || localName(element.name()) != root)
    throw ImportError(xml.file(), element ? xml.lineOf(element) : 0,
                      std::string("not a ") + format + " file (the root element is not <" + std::string(root) + ">)");
  std::vector<ImportedGraph> graphs;
  // Only direct children of the root are visited, in document order; a graph nested deeper is left
  // to readGraph.
  for (const pugi::xml_node &child : element.children())
    if (child.type() == pugi::node_element && localName(child.name()) == "graph") graphs.push_back(readGraph(child));
  if (graphs.empty()) throw ImportError(xml.file(), xml.lineOf(element), "the file holds no <graph>");
  return graphs;
}

}  // namespace graphimport
