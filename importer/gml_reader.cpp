/*
 * Turns GML text into graphs in a single forward pass with no syntax tree in between. The parser
 * holds a position and a line number; a caller asks it for the next key and must then consume that
 * key's value, as a list or as a scalar, before asking again. Top-level graph blocks are filled
 * entry by entry, while other lists are still checked for syntax and then dropped. Decisions that
 * depend on the whole block, namely what identifies the nodes and what an edge's key means, wait
 * until its closing bracket. Errors end the reading with an ImportError that carries the file and
 * a line.
 */
#include "gml_reader.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "number_format.h"

namespace graphimport {

namespace {

// Bounds the recursion of skipList, so deeply nested input ends in an error instead of exhausting
// the stack. The outermost skipped list counts as depth 1, so 64 levels pass and the 65th is
// refused.
constexpr int kMaxDepth = 64;

// The keys that name a node, in order of preference: networkx writes a
// node's name as its label, igraph as its name.
const char *const kNameKeys[2] = {"label", "name"};

// A value that is not a list: a number (text as written) or a string
// (entities decoded).
struct Scalar {
  // Tells a bare number from a quoted string. Identifiers are compared through `text` alone, so id
  // 1 and id "1" are the same node, while 1 and 1.0 are two.
  bool isNumber = false;
  double number = 0;
  std::string text;
  long line = 0;
};

bool isKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

// Appends one code point as one to four bytes of UTF-8. 233, for instance, takes the second
// branch: 233 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9. The caller has already
// ruled out surrogates and codes above 0x10FFFF.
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
    // An ampersand with no semicolon within the next 12 characters is ordinary text, so "R&D"
    // stays as it is. The longest meaningful reference, "&#x10FFFF;", has its semicolon 9
    // characters on.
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
        // A bad digit only clears `valid`; the loop runs on, but the code it builds is then
        // ignored.
        if (digit < 0) valid = false;
        else code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      // Zero, surrogate halves and values past the last Unicode code point are not decoded; the
      // reference then stays in the text as written.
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
    // Moving to the semicolon lets the loop's increment step past the whole reference. Otherwise
    // only the "&" is copied and the following characters take their normal turn. Output is not
    // scanned again, so "&amp;quot;" becomes "&quot;" and not a quote.
    if (decoded) i = semicolon;
    else out += raw[i];
  }
  return out;
}

// Reads the text entry by entry: node and edge blocks go straight into the
// graph, any other list is checked and passed over.
class GmlParser {
 public:
  // Both the file name and the text are referred to, not copied, so they must outlive the parser.
  GmlParser(const std::string &file, std::string_view text) : file_(file), text_(text) {}

  enum class Next { Key, Close, End };

  // The next key of the current list, or the closing bracket, or the end.
  Next next(std::string &key, long &line) {
    skipBlanks();
    line = line_;
    if (at_ >= text_.size()) return Next::End;
    if (text_[at_] == ']') {
      // The bracket is consumed here, so whoever receives Close must treat its list as finished.
      ++at_;
      return Next::Close;
    }
    if (!isKeyStart(text_[at_])) fail(line_, "expected a key, found " + describe(text_[at_]));
    std::size_t start = at_;
    while (at_ < text_.size() && isKeyChar(text_[at_])) ++at_;
    key.assign(text_.substr(start, at_ - start));
    skipBlanks();
    // Refusing a key at the end of the text guarantees a character at the current position
    // whenever Key is returned. openList and scalar rely on that and read it without a bounds
    // check.
    if (at_ >= text_.size()) fail(line_, "key " + key + " without a value at the end of the file");
    return Next::Key;
  }

  // After a key: whether its value is a list, whose "[" is then consumed.
  bool openList() {
    // When this returns false nothing has been consumed, and the caller goes on to read the value
    // with scalar.
    if (text_[at_] != '[') return false;
    ++at_;
    return true;
  }

  // The rest of a list whose "[" has been consumed, checked and passed over.
  void skipList(const std::string &key, long line, int depth) {
    if (depth > kMaxDepth) fail(line_, "lists nested more than " + std::to_string(kMaxDepth) + " deep");
    std::string inner;
    long innerLine;
    for (;;) {
      switch (next(inner, innerLine)) {
        // unclosed throws, so control does not fall into the Close case.
        case Next::End: unclosed(key, line);
        case Next::Close: return;
        case Next::Key:
          // Skipped values go through the same checks as used ones, so a NaN inside a dropped list
          // still refuses the file.
          if (openList()) skipList(inner, innerLine, depth + 1);
          else scalar(inner);
      }
    }
  }

  [[noreturn]] void unclosed(const std::string &key, long line) const {
    fail(line, "list of key " + key + " is not closed by \"]\"");
  }

  Scalar scalar(const std::string &key) {
    Scalar value;
    // Taken before the string is read, so a string spanning several lines is reported at the line
    // where it opens.
    value.line = line_;
    if (text_[at_] == '"') {
      // The next quote ends the string, with no backslash escapes. A quote inside has to be
      // written as an entity, which is why decoding comes only after the end has been found.
      std::size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) fail(value.line, "string of key " + key + " is not closed by '\"'");
      std::string_view raw = text_.substr(at_ + 1, close - at_ - 1);
      // skipBlanks does not see the newlines inside a string, so they are counted here to keep
      // later line numbers right.
      for (char inside : raw) line_ += inside == '\n';
      value.text = decodeEntities(raw);
      at_ = close + 1;
      return value;
    }
    std::size_t start = at_;
    while (at_ < text_.size() && std::string_view(" \t\r\n[]\"#").find(text_[at_]) == std::string_view::npos) ++at_;
    value.text.assign(text_.substr(start, at_ - start));
    std::string upper;
    for (char ch : value.text) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    // Checked before the conversion so that these spellings, in either case, get a message of
    // their own instead of "not a number".
    if (upper == "NAN" || upper == "+NAN" || upper == "-NAN" || upper == "INF" || upper == "+INF" || upper == "-INF")
      fail(value.line, "value " + value.text + " of key " + key + " is not finite; a graph file cannot hold NaN or infinities");
    std::optional<double> number = numberFromText(value.text);
    if (!number) fail(value.line, "value of key " + key + " is not a number, string or list: " + value.text);
    // A well-formed number can still be too large for a double, and is refused if its conversion
    // gives infinity.
    if (!std::isfinite(*number)) fail(value.line, "value " + value.text + " of key " + key + " lies beyond the range of a double");
    value.isNumber = true;
    value.number = *number;
    return value;
  }

  [[noreturn]] void fail(long line, const std::string &message) const { throw ImportError(file_, line, message); }

 private:
  // A comment may start wherever blanks may stand. Its newline is left for the next turn of the
  // loop, which counts it.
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

  static std::string describe(char c) {
    if (c == '[') return "\"[\"";
    // The cast matters where char is signed: byte 0xC3 is reported as 195, not as -61.
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return "a byte " + std::to_string(static_cast<unsigned char>(c));
    return std::string("\"") + c + "\"";
  }

  const std::string &file_;
  std::string_view text_;
  std::size_t at_ = 0;
  // Advanced only over blanks and inside strings; keys and bare values cannot contain a newline.
  long line_ = 1;
};

// Takes over the scalar's text by moving it, so the scalar must not be used for its text
// afterwards.
AttributeValue attributeValue(Scalar &&value) {
  AttributeValue out;
  out.line = value.line;
  out.isNumber = value.isNumber;
  out.number = value.number;
  out.text = std::move(value.text);
  return out;
}

// A node or edge block after its "[": the fields that make its identity go
// to `identity` (id and label of a node; source, target, id and key of an
// edge), the others become attributes; a nested list is refused.
void readElement(GmlParser &parser, const std::string &file, const char *owner, long line,
                 std::initializer_list<const char *> identityKeys, std::vector<std::pair<std::string, Scalar>> &identity,
                 Element &element) {
  std::string key;
  long keyLine;
  for (;;) {
    switch (parser.next(key, keyLine)) {
      case GmlParser::Next::End: parser.unclosed(owner, line);
      case GmlParser::Next::Close: return;
      case GmlParser::Next::Key: break;
    }
    bool isIdentity = false;
    for (const char *name : identityKeys) isIdentity = isIdentity || key == name;
    // Both paths in this block throw, so below it the value is known to be a scalar.
    if (parser.openList()) {
      if (isIdentity) parser.fail(keyLine, std::string(owner) + " " + key + " is a list");
      parser.fail(keyLine, "attribute " + key + " of a " + owner + " is a nested list; only single values can become features");
    }
    Scalar value = parser.scalar(key);
    if (!isIdentity) {
      addAttribute(element, file, key, attributeValue(std::move(value)));
      continue;
    }
    // Identity fields do not pass through addAttribute, so repeated ones have to be caught here.
    for (const auto &[seen, ignored] : identity)
      if (seen == key) parser.fail(keyLine, std::string(owner) + " with two " + key + "s");
    identity.emplace_back(key, std::move(value));
  }
}

// Returns null for an absent field. The pointer leads into `identity` and dies when that vector is
// cleared for the next entry, so readGraph copies what it keeps.
const Scalar *field(const std::vector<std::pair<std::string, Scalar>> &identity, const char *key) {
  for (const auto &[name, value] : identity)
    if (name == key) return &value;
  return nullptr;
}

ImportedGraph readGraph(GmlParser &parser, const std::string &file, long line) {
  ImportedGraph graph;
  graph.file = file;
  graph.line = line;
  // The flag may come after the edges in the file, so edge keys are collected first and given
  // their meaning once the block is closed.
  bool multigraph = false;
  // Per node its `label` (networkx's node name) and `name` (igraph's), when given.
  std::vector<std::optional<Scalar>> names[2];
  // Runs parallel to graph.nodes, as `names` does; each node block adds one entry to each of them.
  std::vector<std::string> gmlIds;
  std::vector<std::optional<Scalar>> edgeKeys;  // an edge's `key`: its identifier in a multigraph
  std::vector<std::pair<std::string, Scalar>> identity;
  std::string key;
  long keyLine;
  for (bool open = true; open;) {
    switch (parser.next(key, keyLine)) {
      case GmlParser::Next::End: parser.unclosed("graph", line);
      // The `continue` applies to the loop, whose condition then ends it; the `break` of the Key
      // case leaves only the switch.
      case GmlParser::Next::Close: open = false; continue;
      case GmlParser::Next::Key: break;
    }
    bool isList = parser.openList();
    identity.clear();
    if (key == "node" && isList) {
      Element node;
      node.line = keyLine;
      readElement(parser, file, "node", keyLine, {"id", "label", "name"}, identity, node);
      const Scalar *id = field(identity, "id");
      if (!id) parser.fail(keyLine, "node without id");
      for (int k = 0; k < 2; ++k) {
        const Scalar *given = field(identity, kNameKeys[k]);
        names[k].push_back(given ? std::optional<Scalar>(*given) : std::nullopt);
      }
      gmlIds.push_back(id->text);
      // Provisional: replaced below if labels or names turn out to identify the nodes.
      node.id = id->text;
      graph.nodes.push_back(std::move(node));
    } else if (key == "edge" && isList) {
      Element edge;
      edge.line = keyLine;
      readElement(parser, file, "edge", keyLine, {"source", "target", "id", "key"}, identity, edge);
      const Scalar *source = field(identity, "source"), *target = field(identity, "target");
      if (!source || !target) parser.fail(keyLine, "edge without source or target");
      edge.source = source->text;
      edge.target = target->text;
      if (const Scalar *id = field(identity, "id")) edge.edgeId = id->text;
      const Scalar *edgeKey = field(identity, "key");
      edgeKeys.push_back(edgeKey ? std::optional<Scalar>(*edgeKey) : std::nullopt);
      graph.edges.push_back(std::move(edge));
    } else if (key == "node" || key == "edge") {
      parser.fail(keyLine, key + " is not a list");
    } else if (isList) {
      parser.skipList(key, keyLine, 1);
    } else {
      Scalar value = parser.scalar(key);
      if (key == "directed" || key == "multigraph") {
        // Quoted "1" is refused, since only numbers count here; 1.0 is accepted because the value
        // is compared, not the text.
        if (!value.isNumber || (value.number != 0 && value.number != 1)) parser.fail(keyLine, key + " is neither 0 nor 1");
        (key == "directed" ? graph.directed : multigraph) = value.number == 1;
      } else if ((key == "name" || key == "label") && !value.isNumber && graph.name.empty()) {
        // The first non-empty string under either key wins; later ones are ignored.
        graph.name = value.text;
      }
    }
  }
  // `key` names the edges of a multigraph; elsewhere it is an attribute.
  for (std::size_t j = 0; j < graph.edges.size(); ++j) {
    if (!edgeKeys[j]) continue;
    if (multigraph) {
      // An explicit id takes precedence, and the key of such an edge is then dropped.
      if (!graph.edges[j].edgeId) graph.edges[j].edgeId = edgeKeys[j]->text;
    } else {
      addAttribute(graph.edges[j], file, "key", attributeValue(std::move(*edgeKeys[j])));
    }
  }
  // Edges name their ends by GML id; the map names nodes by label where
  // every node has a distinct one.
  std::unordered_map<std::string, std::size_t> position;
  // Ids must be distinct even if labels end up naming the nodes, because edges refer to ids.
  for (std::size_t i = 0; i < graph.nodes.size(); ++i)
    if (!position.emplace(gmlIds[i], i).second)
      throw ImportError(file, graph.nodes[i].line, "node identifier \"" + gmlIds[i] + "\" given twice");
  // The first of label and name that every node has and no two share
  // identifies the nodes; an unused one is an attribute like any other.
  int used = -1;
  // With labels a, b, a the third insertion fails and `name` is tried next; one node lacking the
  // field also rules it out. An empty graph is excluded because it would pass the test without
  // having a single label.
  for (int k = 0; k < 2 && used < 0 && !graph.nodes.empty(); ++k) {
    std::unordered_set<std::string> distinct;
    bool all = true;
    for (const std::optional<Scalar> &given : names[k]) all = all && given && distinct.insert(given->text).second;
    if (all) used = k;
  }
  for (int k = 0; k < 2; ++k) {
    if (k == used) continue;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i)
      if (names[k][i]) addAttribute(graph.nodes[i], file, kNameKeys[k], attributeValue(std::move(*names[k][i])));
  }
  if (used >= 0) {
    // Renames nodes and edge ends together. With id 0 labelled "a", an edge from 0 becomes an edge
    // from "a". `position` has its own copies of the ids, so overwriting the nodes' ids does not
    // disturb the lookup.
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) graph.nodes[i].id = names[used][i]->text;
    for (Element &edge : graph.edges)
      for (std::string *end : {&edge.source, &edge.target}) {
        auto found = position.find(*end);
        if (found == position.end()) throw ImportError(file, edge.line, "edge end \"" + *end + "\" names no node of the graph");
        *end = graph.nodes[found->second].id;
      }
    graph.notes.push_back(std::string("node ") + kNameKeys[used] + "s used as identifiers");
  }
  // Comes after the renaming, so that edge ends and node ids are in the same terms. If the GML ids
  // were kept, no edge end has been looked up before this point.
  checkEndpoints(graph);
  return graph;
}

}  // namespace

std::vector<ImportedGraph> readGml(const std::string &file, std::string_view text) {
  GmlParser parser(file, text);
  std::vector<ImportedGraph> graphs;
  std::string key;
  long line;
  for (;;) {
    GmlParser::Next next = parser.next(key, line);
    if (next == GmlParser::Next::End) break;
    if (next == GmlParser::Next::Close) parser.fail(line, "\"]\" without a matching \"[\"");
    // Other top-level entries are read through to the end as well, since the parser cannot find
    // the next key without consuming the value.
    bool isList = parser.openList();
    if (key == "graph" && isList) graphs.push_back(readGraph(parser, file, line));
    else if (key == "graph") parser.fail(line, "graph is not a list");
    else if (isList) parser.skipList(key, line, 1);
    else parser.scalar(key);
  }
  // No single line is to blame, so 0 is passed.
  if (graphs.empty()) throw ImportError(file, 0, "the file holds no graph [ ... ] block");
  return graphs;
}

}  // namespace graphimport
