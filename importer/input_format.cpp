/*
 * Gets an input from its path to parsed graphs in three steps: readFileText loads the bytes,
 * formatOf picks a format from the path or the text, and readGraphs passes the text to the
 * matching reader. The steps share no state, so a caller that already knows the format can skip
 * the second.
 */
#include "input_format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gml_reader.h"
#include "graphml_reader.h"
#include "gxl_reader.h"

namespace graphimport {

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "gxl") return Format::Gxl;
  if (name == "graphml") return Format::Graphml;
  if (name == "gml") return Format::Gml;
  return std::nullopt;
}

Format formatOf(const std::string &path, std::string_view text) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "set.gml/data" has no extension and is
  // judged by its content. An unknown extension falls through to the content as well.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string extension = path.substr(dot + 1);
    for (char &c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (std::optional<Format> format = formatNamed(extension)) return *format;
  }
  // The first element name after any prolog, comments and doctype.
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    ++at;
    if (at < text.size() && (text[at] == '?' || text[at] == '!')) continue;
    // The name ends at a blank, "/" or ">", and a namespace prefix is then cut off, so "<g:gxl
    // id=..." compares as "gxl". Unlike the extension, it is compared with regard to case.
    std::size_t end = text.find_first_of(" \t\r\n/>", at);
    std::string_view name = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name == "gxl") return Format::Gxl;
    if (name == "graphml") return Format::Graphml;
    // Only the first element name counts; one that is neither of the two leaves the file to the
    // GML reader.
    break;
  }
  return Format::Gml;
}

std::vector<ImportedGraph> readGraphs(Format format, const std::string &file, std::string_view text) {
  switch (format) {
    case Format::Gxl: return readGxl(file, text);
    case Format::Graphml: return readGraphml(file, text);
    case Format::Gml: break;
  }
  return readGml(file, text);
}

std::string readFileText(const std::string &path) {
  std::error_code error;
  // The overload with an error code does not throw for a missing path, which is left for the open
  // below to report.
  if (std::filesystem::is_directory(path, error)) throw ImportError(path, 0, "is a directory, not a graph file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path, 0, std::string("cannot open the file: ") + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ImportError(path, 0, "cannot read the file");
  return text.str();
}

}  // namespace graphimport
