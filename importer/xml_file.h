// An XML input file parsed with pugixml, with the line of every element for
// messages. Shared by the GXL and GraphML readers.
#pragma once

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

}  // namespace graphimport
