/*
 * Turns a GXL document into graphs, taking each attribute's type from the element that wraps its
 * value, so no table of declarations is needed. readGxl parses the text and passes readXmlGraphs a
 * callback to readGraph, which builds nodes and edges in file order. readAttributes collects an
 * element's attributes and gxlValue converts them one at a time. The graph's edge mode supplies
 * the default direction, and in its strict forms also a rule that the edges must obey.
 */
#include "gxl_reader.h"

#include <optional>

#include "xml_file.h"

namespace graphimport {

namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Expects exactly one element child and reads the type from its tag; text and comments around it
// are ignored.
AttributeValue gxlValue(const XmlFile &xml, const pugi::xml_node &attr, const std::string &name) {
  pugi::xml_node typed;
  for (const pugi::xml_node &child : attr.children()) {
    if (child.type() != pugi::node_element) continue;
    if (localName(child.name()) == "attr") xml.fail(child, "attribute " + name + " has attributes of its own (nested attributes are not supported)");
    if (typed) xml.fail(child, "attribute " + name + " holds more than one value");
    typed = child;
  }
  if (!typed) xml.fail(attr, "attribute " + name + " holds no typed value");
  std::string type = lowerCase(localName(typed.name()));
  AttributeValue value;
  value.line = xml.lineOf(typed);
  // Tested before the general check for nested elements, so that a list is refused with a message
  // that says so.
  if (type == "seq" || type == "set" || type == "bag" || type == "tup")
    xml.fail(typed, "attribute " + name + " is list-valued (<" + std::string(typed.name()) + ">); only single values can become features");
  if (hasElementChild(typed)) xml.fail(typed, "attribute " + name + " has a nested value");
  const char *text = typed.child_value();
  value.text = text;
  if (type == "int" || type == "integer" || type == "long" || type == "float" || type == "double" || type == "real") {
    value.isNumber = true;
    value.number = typedNumber(xml, typed, name, text);
  } else if (type == "bool" || type == "boolean") {
    value.isNumber = true;
    value.number = typedBoolean(xml, typed, name, text);
  } else if (type != "string" && type != "enum") {
    xml.fail(typed, "attribute " + name + " has a value of type <" + std::string(typed.name()) +
                        ">; only numbers, booleans, strings and enums can become features");
  }
  return value;
}

void readAttributes(const XmlFile &xml, const pugi::xml_node &owner, Element &element) {
  for (const pugi::xml_node &child : owner.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = localName(child.name());
    if (tag == "graph") xml.fail(child, "graph nested in a node or edge (nested graphs are not supported)");
    if (tag != "attr") continue;
    pugi::xml_attribute name = child.attribute("name");
    if (!name) xml.fail(child, "attribute without a name");
    addAttribute(element, xml.file(), name.value(), gxlValue(xml, child, name.value()));
  }
}

ImportedGraph readGraph(const XmlFile &xml, const pugi::xml_node &node) {
  ImportedGraph graph;
  graph.file = xml.file();
  graph.name = node.attribute("id").value();
  graph.line = xml.lineOf(node);
  // GXL's edge mode is "directed" unless the graph says otherwise.
  std::string mode = node.attribute("edgemode") ? node.attribute("edgemode").value() : "directed";
  // Under "directed" or "undirected" an edge may repeat the mode but not contradict it. The two
  // "default" modes merely fill in for edges without isdirected.
  bool strict = mode == "directed" || mode == "undirected";
  if (!strict && mode != "defaultdirected" && mode != "defaultundirected") xml.fail(node, "unknown edgemode \"" + mode + "\"");
  graph.directed = mode == "directed" || mode == "defaultdirected";
  EdgeDirection direction;
  for (const pugi::xml_node &child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = localName(child.name());
    if (tag == "node") {
      Element element = xmlNode(xml, child);
      readAttributes(xml, child, element);
      graph.nodes.push_back(std::move(element));
    } else if (tag == "edge") {
      Element element = xmlEdge(xml, child, "from", "to");
      bool directed = xmlFlag(xml, child, "isdirected", graph.directed);
      // With edgemode "directed", an edge with isdirected="false" is refused here; with
      // "defaultdirected" the same edge goes on to the direction tally.
      if (strict && directed != graph.directed) xml.fail(child, "edge direction contradicts the graph's edgemode \"" + mode + "\"");
      direction.add(xml, child, directed);
      readAttributes(xml, child, element);
      graph.edges.push_back(std::move(element));
    } else if (tag == "rel") {
      xml.fail(child, "hyperedges (<rel>) are not supported");
    }
  }
  // This can change the outcome under the default modes: "defaultdirected" with isdirected="false"
  // on all edges gives an undirected graph.
  graph.directed = direction.direction().value_or(graph.directed);
  // Edges may precede their nodes in the file, so the ends are checked once both lists are
  // complete.
  checkEndpoints(graph);
  return graph;
}

}  // namespace

std::vector<ImportedGraph> readGxl(const std::string &file, std::string_view text) {
  XmlFile xml(file, text);
  return readXmlGraphs(xml, "gxl", "GXL", [&](const pugi::xml_node &graph) { return readGraph(xml, graph); });
}

}  // namespace graphimport
