/*
 * Converts between the JSON text of a map file and an IdMap. readIdMap loads a file and passes its
 * bytes to parseIdMap, which checks the format and version, then the nodes, then the edges,
 * because edge ends are looked up among the identifiers already read. Refusals go through fail,
 * which puts the file name in front of the message. writeIdMap produces the members that
 * parseIdMap requires.
 */
#include "id_map.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_set>

namespace idmap {

namespace {

using nlohmann::json;

constexpr const char *kFormat = "graph-id-map";
constexpr int kVersion = 1;

[[noreturn]] void fail(const std::string &name, const std::string &message) {
  throw IdMapError(name + ": " + message);
}

// Returns a reference into `object`, so the document must outlive its use.
const json &member(const json &object, const char *key, const std::string &name) {
  auto it = object.find(key);
  if (it == object.end()) fail(name, std::string("missing member \"") + key + "\"");
  return *it;
}

// `where` places the fault inside the document, as in: edge 3: "source" is not a string.
std::string stringMember(const json &object, const char *key, const std::string &name, const std::string &where) {
  const json &value = member(object, key, name);
  if (!value.is_string()) fail(name, where + "\"" + key + "\" is not a string");
  return value.get<std::string>();
}

}  // namespace

IdMap parseIdMap(std::string_view text, const std::string &name) {
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::parse_error &error) {
    fail(name, std::string("not a JSON map file (byte ") + std::to_string(error.byte) + ")");
  } catch (const json::exception &) {
    // A number beyond the range of a double, for one.
    fail(name, "not a JSON map file (a value out of range)");
  }
  if (!document.is_object()) fail(name, "not a JSON object");
  if (member(document, "format", name) != kFormat) fail(name, std::string("not a map file (format is not \"") + kFormat + "\")");
  const json &version = member(document, "version", name);
  // The type is tested before the value is taken, so 1.0 or "1" is refused; only the integer 1
  // passes.
  if (!version.is_number_integer() || version.get<long long>() != kVersion)
    fail(name, "unsupported map file version (expected " + std::to_string(kVersion) + ")");

  IdMap map;
  map.input = stringMember(document, "input", name, "");
  const json &directed = member(document, "directed", name);
  if (!directed.is_boolean()) fail(name, "\"directed\" is not true or false");
  map.directed = directed.get<bool>();

  const json &nodes = member(document, "nodes", name);
  if (!nodes.is_array()) fail(name, "\"nodes\" is not an array");
  std::unordered_set<std::string> known;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].is_string()) fail(name, "node " + std::to_string(i) + ": identifier is not a string");
    const std::string &id = nodes[i].get_ref<const std::string &>();
    // insert reports false for an identifier already seen: ["a", "b", "a"] fails at node 2.
    // Without this an edge end could mean two positions.
    if (!known.insert(id).second) fail(name, "node " + std::to_string(i) + ": identifier \"" + id + "\" given twice");
    map.nodes.push_back(id);
  }

  const json &edges = member(document, "edges", name);
  if (!edges.is_array()) fail(name, "\"edges\" is not an array");
  for (std::size_t j = 0; j < edges.size(); ++j) {
    const std::string where = "edge " + std::to_string(j) + ": ";
    const json &edge = edges[j];
    if (!edge.is_object()) fail(name, where + "not an object");
    EdgeOrigin origin;
    // The member must be present even for an edge without an identifier; null then leaves the
    // optional empty, which differs from an empty string.
    const json &id = member(edge, "id", name);
    if (id.is_string())
      origin.id = id.get<std::string>();
    else if (!id.is_null())
      fail(name, where + "\"id\" is neither a string nor null");
    origin.source = stringMember(edge, "source", name, where);
    origin.target = stringMember(edge, "target", name, where);
    // Only the ends are checked, so self-loops and parallel edges are accepted.
    for (const std::string *end : {&origin.source, &origin.target})
      if (!known.count(*end)) fail(name, where + "end \"" + *end + "\" names no node of the map");
    map.edges.push_back(std::move(origin));
  }
  return map;
}

IdMap readIdMap(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "cannot open the map file");
  std::ostringstream text;
  // An empty file sets the fail bit on `text`, not on `in`, so it passes the check below and the
  // parser refuses it as not JSON.
  text << in.rdbuf();
  if (in.bad()) fail(path, "cannot read the map file");
  return parseIdMap(text.str(), path);
}

void writeIdMap(std::ostream &out, const IdMap &map) {
  json edges = json::array();
  for (const EdgeOrigin &edge : map.edges)
    edges.push_back({{"id", edge.id ? json(*edge.id) : json(nullptr)}, {"source", edge.source}, {"target", edge.target}});
  // nlohmann::json sorts the keys of an object, so the text does not follow the order given here.
  json document = {{"format", kFormat}, {"version", kVersion}, {"input", map.input},
                   {"directed", map.directed}, {"nodes", map.nodes}, {"edges", std::move(edges)}};
  // Invalid UTF-8 in an identifier is replaced rather than refused: the map
  // must always be writable, and the position order is what matters.
  out << document.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace idmap
