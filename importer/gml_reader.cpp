#include "gml_reader.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "number_text.h"

namespace graphimport {

namespace {

constexpr int kMaxDepth = 64;

struct GmlEntry;

struct GmlValue {
  enum Kind { Number, String, List } kind = Number;
  double number = 0;
  std::string text;  // a number as written, or the decoded string
  std::vector<GmlEntry> list;
  long line = 0;
};

struct GmlEntry {
  std::string key;
  GmlValue value;
  long line = 0;
};

bool isKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

void appendUtf8(std::string &out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character entities that networkx writes for quotes, ampersands and
// characters outside ASCII; anything else is kept as written.
std::string decodeEntities(std::string_view raw) {
  static const std::pair<std::string_view, char> named[] = {
      {"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
    if (semicolon == std::string_view::npos || semicolon - i > 12) {
      out += raw[i];
      continue;
    }
    std::string_view name = raw.substr(i + 1, semicolon - i - 1);
    bool decoded = false;
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long code = 0;
      bool valid = !digits.empty();
      for (char c : digits) {
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) valid = false;
        else code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      if (valid && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
        appendUtf8(out, code);
        decoded = true;
      }
    } else {
      for (const auto &[entity, c] : named)
        if (name == entity) {
          out += c;
          decoded = true;
        }
    }
    if (decoded) i = semicolon;
    else out += raw[i];
  }
  return out;
}

class GmlParser {
 public:
  GmlParser(const std::string &file, std::string_view text) : file_(file), text_(text) {}

  std::vector<GmlEntry> parseDocument() {
    std::vector<GmlEntry> entries = parseList(0);
    if (at_ < text_.size()) fail(line_, "\"]\" without a matching \"[\"");
    return entries;
  }

 private:
  [[noreturn]] void fail(long line, const std::string &message) const { throw ImportError(file_, line, message); }

  void skipBlanks() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++at_;
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }

  // Entries up to a closing bracket (left in place) or the end of the text.
  std::vector<GmlEntry> parseList(int depth) {
    if (depth > kMaxDepth) fail(line_, "lists nested more than " + std::to_string(kMaxDepth) + " deep");
    std::vector<GmlEntry> entries;
    for (;;) {
      skipBlanks();
      if (at_ >= text_.size() || text_[at_] == ']') return entries;
      GmlEntry entry;
      entry.line = line_;
      if (!isKeyStart(text_[at_])) fail(line_, "expected a key, found " + describe(text_[at_]));
      std::size_t start = at_;
      while (at_ < text_.size() && isKeyChar(text_[at_])) ++at_;
      entry.key = std::string(text_.substr(start, at_ - start));
      skipBlanks();
      if (at_ >= text_.size()) fail(line_, "key " + entry.key + " without a value at the end of the file");
      entry.value = parseValue(entry.key, depth);
      entries.push_back(std::move(entry));
    }
  }

  GmlValue parseValue(const std::string &key, int depth) {
    GmlValue value;
    value.line = line_;
    char c = text_[at_];
    if (c == '[') {
      ++at_;
      value.kind = GmlValue::List;
      value.list = parseList(depth + 1);
      if (at_ >= text_.size()) fail(value.line, "list of key " + key + " is not closed by \"]\"");
      ++at_;
    } else if (c == '"') {
      std::size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) fail(value.line, "string of key " + key + " is not closed by '\"'");
      std::string_view raw = text_.substr(at_ + 1, close - at_ - 1);
      for (char inside : raw) line_ += inside == '\n';
      value.kind = GmlValue::String;
      value.text = decodeEntities(raw);
      at_ = close + 1;
    } else {
      std::size_t start = at_;
      while (at_ < text_.size() && std::string_view(" \t\r\n[]\"#").find(text_[at_]) == std::string_view::npos) ++at_;
      value.text = std::string(text_.substr(start, at_ - start));
      std::optional<double> number = numberFromText(value.text);
      std::string upper;
      for (char ch : value.text) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
      if (upper == "NAN" || upper == "+NAN" || upper == "-NAN" || upper == "INF" || upper == "+INF" || upper == "-INF")
        fail(value.line, "value " + value.text + " of key " + key + " is not finite; a graph file cannot hold NaN or infinities");
      if (!number) fail(value.line, "value of key " + key + " is not a number, string or list: " + value.text);
      if (!std::isfinite(*number)) fail(value.line, "value " + value.text + " of key " + key + " lies beyond the range of a double");
      value.number = *number;
    }
    return value;
  }

  static std::string describe(char c) {
    if (c == '[') return "\"[\"";
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return "a byte " + std::to_string(static_cast<unsigned char>(c));
    return std::string("\"") + c + "\"";
  }

  const std::string &file_;
  std::string_view text_;
  std::size_t at_ = 0;
  long line_ = 1;
};

// The text an identifier is known by: a string as given, a number as written.
std::string identifier(const GmlValue &value) { return value.text; }

void refuseList(const std::string &file, const GmlEntry &entry, const char *owner) {
  if (entry.value.kind == GmlValue::List)
    throw ImportError(file, entry.line, std::string("attribute ") + entry.key + " of a " + owner + " is a nested list; only single values can become features");
}

AttributeValue attributeValue(const GmlValue &value) {
  AttributeValue out;
  out.line = value.line;
  out.isNumber = value.kind == GmlValue::Number;
  out.number = value.number;
  out.text = value.text;
  return out;
}

ImportedGraph readGraph(const std::string &file, const GmlEntry &block) {
  ImportedGraph graph;
  graph.file = file;
  graph.line = block.line;
  bool multigraph = false;
  for (const GmlEntry &entry : block.value.list) {
    if ((entry.key == "directed" || entry.key == "multigraph")) {
      if (entry.value.kind != GmlValue::Number || (entry.value.number != 0 && entry.value.number != 1))
        throw ImportError(file, entry.line, entry.key + " is neither 0 nor 1");
      (entry.key == "directed" ? graph.directed : multigraph) = entry.value.number == 1;
    } else if ((entry.key == "name" || entry.key == "label") && entry.value.kind == GmlValue::String && graph.name.empty()) {
      graph.name = entry.value.text;
    }
  }
  std::vector<std::string> labels;  // per node, empty when it has none
  std::vector<std::string> gmlIds;
  bool allLabelled = true;
  for (const GmlEntry &entry : block.value.list) {
    if (entry.key == "node") {
      if (entry.value.kind != GmlValue::List) throw ImportError(file, entry.line, "node is not a list");
      Element node;
      node.line = entry.line;
      bool hasId = false, hasLabel = false;
      std::string label;
      for (const GmlEntry &field : entry.value.list) {
        if (field.key == "id" || field.key == "label") {
          bool &seen = field.key == "id" ? hasId : hasLabel;
          if (seen) throw ImportError(file, field.line, "node with two " + field.key + "s");
          if (field.value.kind == GmlValue::List) throw ImportError(file, field.line, "node " + field.key + " is a list");
          seen = true;
          (field.key == "id" ? node.id : label) = identifier(field.value);
          continue;
        }
        refuseList(file, field, "node");
        addAttribute(node, file, field.key, attributeValue(field.value));
      }
      if (!hasId) throw ImportError(file, entry.line, "node without id");
      allLabelled = allLabelled && hasLabel;
      labels.push_back(label);
      gmlIds.push_back(node.id);
      graph.nodes.push_back(std::move(node));
    } else if (entry.key == "edge") {
      if (entry.value.kind != GmlValue::List) throw ImportError(file, entry.line, "edge is not a list");
      Element edge;
      edge.line = entry.line;
      bool hasSource = false, hasTarget = false;
      for (const GmlEntry &field : entry.value.list) {
        bool isEnd = field.key == "source" || field.key == "target";
        bool isId = field.key == "id" || (multigraph && field.key == "key");
        if (isEnd || isId) {
          if (field.value.kind == GmlValue::List) throw ImportError(file, field.line, "edge " + field.key + " is a list");
          if (isId) {
            if (!edge.edgeId) edge.edgeId = identifier(field.value);
            continue;
          }
          bool &seen = field.key == "source" ? hasSource : hasTarget;
          if (seen) throw ImportError(file, field.line, "edge with two " + field.key + "s");
          seen = true;
          (field.key == "source" ? edge.source : edge.target) = identifier(field.value);
          continue;
        }
        refuseList(file, field, "edge");
        addAttribute(edge, file, field.key, attributeValue(field.value));
      }
      if (!hasSource || !hasTarget) throw ImportError(file, entry.line, "edge without source or target");
      graph.edges.push_back(std::move(edge));
    }
  }
  // Edges name their ends by GML id; the graph file's map names nodes by
  // label where every node has a distinct one.
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i)
    if (!position.emplace(gmlIds[i], i).second)
      throw ImportError(file, graph.nodes[i].line, "node identifier \"" + gmlIds[i] + "\" given twice");
  std::unordered_set<std::string> distinct(labels.begin(), labels.end());
  if (!graph.nodes.empty() && allLabelled && distinct.size() == labels.size()) {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) graph.nodes[i].id = labels[i];
    for (Element &edge : graph.edges)
      for (std::string *end : {&edge.source, &edge.target}) {
        auto found = position.find(*end);
        if (found == position.end()) throw ImportError(file, edge.line, "edge end \"" + *end + "\" names no node of the graph");
        *end = labels[found->second];
      }
    graph.notes.push_back("node labels used as identifiers");
  } else if (!allLabelled || distinct.size() != labels.size()) {
    bool anyLabel = false;
    for (const std::string &label : labels) anyLabel = anyLabel || !label.empty();
    if (anyLabel) graph.notes.push_back("node labels missing or repeated: node ids used as identifiers");
  }
  checkEndpoints(graph);
  return graph;
}

}  // namespace

std::vector<ImportedGraph> readGml(const std::string &file, std::string_view text) {
  std::vector<GmlEntry> document = GmlParser(file, text).parseDocument();
  std::vector<ImportedGraph> graphs;
  for (const GmlEntry &entry : document) {
    if (entry.key != "graph") continue;
    if (entry.value.kind != GmlValue::List) throw ImportError(file, entry.line, "graph is not a list");
    graphs.push_back(readGraph(file, entry));
  }
  if (graphs.empty()) throw ImportError(file, 0, "the file holds no graph [ ... ] block");
  return graphs;
}

}  // namespace graphimport
