// An XML input file parsed with pugixml, with the line of every element for
// messages. Shared by the GXL and GraphML readers.
#pragma once

#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

class XmlFile {
 public:
  // Parses `text`; a document that is not well-formed XML is refused with
  // ImportError at the line of the fault. No DTD is read and no entity but
  // the predefined ones and character references is expanded.
  XmlFile(std::string file, std::string_view text);

  const pugi::xml_document &document() const { return document_; }
  const std::string &file() const { return file_; }
  long lineOf(const pugi::xml_node &node) const;
  [[noreturn]] void fail(const pugi::xml_node &node, const std::string &message) const;

 private:
  long lineAt(std::ptrdiff_t offset) const;

  std::string file_;
  pugi::xml_document document_;
  std::vector<std::size_t> lineStarts_;
};

// An element's name and attribute names compared without the namespace
// prefix ("y:ShapeNode" is "ShapeNode").
std::string_view localName(const char *name);

// The typed value of a number or boolean text: ImportError at `node` when the
// text is no number, or a number beyond what a graph file can hold.
double typedNumber(const XmlFile &xml, const pugi::xml_node &node, const std::string &attribute, std::string_view text);
double typedBoolean(const XmlFile &xml, const pugi::xml_node &node, const std::string &attribute, std::string_view text);

// Whether `node` holds an element (a nested value where a plain one belongs).
bool hasElementChild(const pugi::xml_node &node);

// A <node> element's id (refused when absent) and line; attributes are left
// to the caller.
Element xmlNode(const XmlFile &xml, const pugi::xml_node &node);

// An <edge> element's ends (its attributes `from` and `to`, refused when
// absent), its id and its line; attributes are left to the caller.
Element xmlEdge(const XmlFile &xml, const pugi::xml_node &edge, const char *from, const char *to);

// The value of a true/false XML attribute `name` of `node`, or `fallback`
// when there is none; anything else is refused.
bool xmlFlag(const XmlFile &xml, const pugi::xml_node &node, const char *name, bool fallback);

// The direction that all edges of one graph share: the first edge's, or
// none without edges. An edge of the other direction is refused, since a
// graph file has one direction for all its edges.
class EdgeDirection {
 public:
  void add(const XmlFile &xml, const pugi::xml_node &edge, bool directed);
  const std::optional<bool> &direction() const { return direction_; }

 private:
  std::optional<bool> direction_;
};

// Every <graph> child of the document's root element `root` (refused when
// the root is another element, or holds no graph), read by `readGraph`.
std::vector<ImportedGraph> readXmlGraphs(const XmlFile &xml, std::string_view root, const char *format,
                                         const std::function<ImportedGraph(const pugi::xml_node &)> &readGraph);

}  // namespace graphimport
