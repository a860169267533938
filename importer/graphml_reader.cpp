/*
 * Turns a GraphML document into graphs whose attributes have the types their keys declare.
 * readGraphml parses the text, gathers the keys into one table, then gives readXmlGraphs a
 * callback that runs readGraph on a graph element. readGraph builds nodes and edges in file order,
 * and readData fills in their attributes, first from the data given and then from defaults. The
 * table must be complete before that, since a data element carries a key id but neither name nor
 * type.
 */
#include "graphml_reader.h"

#include <map>
#include <optional>

#include "xml_file.h"

namespace graphimport {

namespace {

// What a data element needs to know from its declaration. The type stays empty when skipped is
// set, so such a key must not reach typedValue, which would take its text for a number.
struct Key {
  std::string name;
  std::string type;  // boolean, int, long, float, double or string
  bool forNodes = false, forEdges = false;
  bool skipped = false;  // drawing data and other values that cannot become features
  std::optional<AttributeValue> fallback;  // the key's <default>
};

using Keys = std::map<std::string, Key, std::less<>>;

// Serves data and default elements alike. Any type other than boolean and string is read as a
// number, which holds because readKeys refuses unknown types. The text is kept beside the number.
AttributeValue typedValue(const XmlFile &xml, const pugi::xml_node &node, const Key &key) {
  if (hasElementChild(node)) xml.fail(node, "attribute " + key.name + " has a nested value");
  AttributeValue value;
  value.line = xml.lineOf(node);
  const char *text = node.child_value();
  value.text = text;
  if (key.type == "boolean") {
    value.isNumber = true;
    value.number = typedBoolean(xml, node, key.name, text);
  } else if (key.type != "string") {
    value.isNumber = true;
    value.number = typedNumber(xml, node, key.name, text);
  }
  return value;
}

Keys readKeys(const XmlFile &xml, const pugi::xml_node &root, std::vector<std::string> &notes) {
  Keys keys;
  for (const pugi::xml_node &node : root.children()) {
    if (node.type() != pugi::node_element || localName(node.name()) != "key") continue;
    pugi::xml_attribute id = node.attribute("id");
    if (!id) xml.fail(node, "<key> without id");
    Key key;
    key.name = node.attribute("attr.name") ? node.attribute("attr.name").value() : id.value();
    std::string kind = node.attribute("for") ? node.attribute("for").value() : "all";
    key.forNodes = kind == "node" || kind == "all";
    key.forEdges = kind == "edge" || kind == "all";
    // A skipped key still enters the table, so that its data is passed over in readData instead of
    // being refused as undeclared.
    if (node.attribute("yfiles.type")) {
      key.skipped = true;
      if (key.forNodes || key.forEdges)
        notes.push_back("key " + std::string(id.value()) + " (yfiles.type " + node.attribute("yfiles.type").value() + ") left out");
    } else {
      key.type = node.attribute("attr.type") ? node.attribute("attr.type").value() : "string";
      if (key.type != "boolean" && key.type != "int" && key.type != "long" && key.type != "float" &&
          key.type != "double" && key.type != "string")
        xml.fail(node, "key " + std::string(id.value()) + ": unknown attr.type \"" + key.type + "\"");
      // The default is converted once, here, so the type must be settled first. Its line is that
      // of the default element, also in the elements it later fills.
      if (pugi::xml_node fallback = node.child("default")) key.fallback = typedValue(xml, fallback, key);
    }
    if (!keys.emplace(id.value(), std::move(key)).second) xml.fail(node, "key " + std::string(id.value()) + " declared twice");
  }
  return keys;
}

void readData(const XmlFile &xml, const Keys &keys, const pugi::xml_node &owner, bool isNode, Element &element) {
  for (const pugi::xml_node &child : owner.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = localName(child.name());
    if (tag == "graph") xml.fail(child, "graph nested in a node or edge (nested graphs are not supported)");
    if (tag != "data") continue;
    const char *id = child.attribute("key").value();
    auto found = keys.find(std::string_view(id));
    if (found == keys.end()) xml.fail(child, "data for the undeclared key \"" + std::string(id) + "\"");
    const Key &key = found->second;
    if (key.skipped) continue;
    if (!(isNode ? key.forNodes : key.forEdges))
      xml.fail(child, "key \"" + std::string(id) + "\" is not declared for " + (isNode ? "nodes" : "edges"));
    addAttribute(element, xml.file(), key.name, typedValue(xml, child, key));
  }
  // Defaults come after the data and are matched by name, not by key id: if d0 and d1 are both
  // named weight and a node has data for d0, the default of d1 stays out, which keeps one
  // attribute per name. If neither has data but both have defaults, the first id in string order
  // wins, so d10 goes before d2.
  for (const auto &[id, key] : keys) {
    if (key.skipped || !key.fallback || !(isNode ? key.forNodes : key.forEdges)) continue;
    bool present = false;
    for (const Attribute &attribute : element.attributes) present = present || attribute.name == key.name;
    if (!present) element.attributes.push_back({key.name, *key.fallback});
  }
}

ImportedGraph readGraph(const XmlFile &xml, const Keys &keys, const pugi::xml_node &node, std::vector<std::string> notes) {
  ImportedGraph graph;
  graph.file = xml.file();
  graph.name = node.attribute("id").value();
  graph.line = xml.lineOf(node);
  graph.notes = std::move(notes);
  std::string mode = node.attribute("edgedefault").value();
  if (mode.empty()) {
    mode = "directed";
    graph.notes.push_back("graph without edgedefault, read as directed");
  }
  if (mode != "directed" && mode != "undirected") xml.fail(node, "unknown edgedefault \"" + mode + "\"");
  graph.directed = mode == "directed";
  EdgeDirection direction;
  for (const pugi::xml_node &child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = localName(child.name());
    if (tag == "node") {
      Element element = xmlNode(xml, child);
      readData(xml, keys, child, true, element);
      graph.nodes.push_back(std::move(element));
    } else if (tag == "edge") {
      Element element = xmlEdge(xml, child, "source", "target");
      // Inside the loop graph.directed must remain the declared default, because it decides for
      // edges that have no directed attribute of their own.
      direction.add(xml, child, xmlFlag(xml, child, "directed", graph.directed));
      readData(xml, keys, child, false, element);
      graph.edges.push_back(std::move(element));
    } else if (tag == "hyperedge") {
      xml.fail(child, "hyperedges are not supported");
    }
  }
  // The edges outweigh the default: with edgedefault "directed" but directed="false" on all edges,
  // the graph becomes undirected. Without a verdict from the edges the default stands.
  graph.directed = direction.direction().value_or(graph.directed);
  // Has to wait for the end of the loop, since an edge may stand before the nodes it names.
  checkEndpoints(graph);
  return graph;
}

}  // namespace

std::vector<ImportedGraph> readGraphml(const std::string &file, std::string_view text) {
  XmlFile xml(file, text);
  std::vector<std::string> notes;
  Keys keys;
  if (pugi::xml_node root = xml.document().document_element(); root && localName(root.name()) == "graphml")
    keys = readKeys(xml, root, notes);
  // The key notes are copied into each graph, so one graph's own notes do not show up in the next.
  return readXmlGraphs(xml, "graphml", "GraphML",
                       [&](const pugi::xml_node &graph) { return readGraph(xml, keys, graph, notes); });
}

}  // namespace graphimport
