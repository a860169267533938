// Which reader an input file goes to, and reading it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

enum class Format { Gxl, Graphml, Gml };

// "gxl", "graphml" or "gml".
std::optional<Format> formatNamed(std::string_view name);

// The format of a file: by its extension (.gxl, .graphml, .gml, any case),
// else by its content (an XML document's root element <gxl> or <graphml>;
// anything else is taken for GML).
Format formatOf(const std::string &path, std::string_view text);

// The graphs of a file's text in the given format; ImportError when refused.
std::vector<ImportedGraph> readGraphs(Format format, const std::string &file, std::string_view text);

// The whole content of a file; ImportError when it cannot be read.
std::string readFileText(const std::string &path);

}  // namespace graphimport
