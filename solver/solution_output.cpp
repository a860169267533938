/*
 * Renders a solution either as a text block or as a JSON object that jsonLine turns into one line;
 * both forms keep the order of the maps, so an image's position identifies its pattern element.
 */
#include "solution_output.h"

#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrel {
namespace {

void appendList(std::string &out, const char *name, const std::vector<int> &images) {
  out += name;
  for (int v : images) {
    out += ' ';
    // Deleted elements keep their place: images 3, -1, 0 under "nodes" give "nodes 3 - 0".
    if (v < 0)
      out += '-';
    else
      out += std::to_string(v);
  }
  out += '\n';
}

}  // namespace

std::string formatSolution(int index, bool optimal, double cost, const Matching &m) {
  std::string out = "solution " + std::to_string(index) + "\n";
  out += optimal ? "status optimal\n" : "status feasible\n";
  // The largest double takes 309 digits before the point in %f, so the line always fits.
  char buf[400];
  std::snprintf(buf, sizeof buf, "cost %f\n", cost);
  out += buf;
  appendList(out, "nodes", m.nodes);
  appendList(out, "edges", m.edges);
  return out;
}

nlohmann::ordered_json imagesJson(const std::vector<int> &images) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (int v : images) {
    if (v < 0)
      out.push_back(nullptr);
    else
      out.push_back(v);
  }
  return out;
}

nlohmann::ordered_json solutionJson(int index, bool optimal, double cost, const Matching &m, std::uint64_t searchNodes,
                            double seconds) {
  // The ordered type writes keys as inserted, so the assignments below fix the output order.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["solution"] = index;
  j["status"] = optimal ? "optimal" : "feasible";
  j["cost"] = cost;
  j["nodes"] = imagesJson(m.nodes);
  j["edges"] = imagesJson(m.edges);
  j["search_nodes"] = searchNodes;
  j["seconds"] = seconds;
  return j;
}

std::string jsonLine(const nlohmann::ordered_json &object) {
  // Indent -1 puts no line breaks in the dump, which keeps each object to one line.
  std::string out = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
  return out;
}

}  // namespace kestrel
