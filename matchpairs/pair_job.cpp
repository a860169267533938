/*
 * Turns one pair into JSON lines in two timed stages: buildPairModel and the identifier maps
 * first, then searchPair on the finished model. Each solution found becomes one line and a summary
 * line closes the text; a pair that fails at either stage yields a single failure line instead.
 * The maps are loaded and checked against the model's sizes before the search, because the output
 * step indexes them with the node and edge numbers of the matching.
 */
#include "pair_job.h"

#include <chrono>
#include <new>
#include <optional>

#include "id_map.h"
#include "result_records.h"
#include "solution_output.h"

namespace matchpairs {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string line(const Json &j) { return kestrel::jsonLine(j); }

// Stands in for the summary of a pair that failed, so it carries the same header, settings and
// conversion time. It has no search time, even when the search was the stage that failed.
Json failureLine(std::size_t index, const GraphPair &pair, const PairFailure &f, const std::string &settings,
                 double convertSeconds) {
  Json j = pairHeader(index, pair);
  j["error"] = Json{{"stage", f.stage}, {"status", f.status}, {"message", f.message}};
  j["settings"] = settings;
  j["convert_seconds"] = convertSeconds;
  return j;
}

// Returns nullopt when the graph names no map, and the output then keeps plain numbers.
std::optional<idmap::IdMap> loadMap(const GraphFile &graph, int nodes, int edges) {
  if (graph.map.empty()) return std::nullopt;
  idmap::IdMap map = idmap::readIdMap(graph.map);
  // The counts must agree exactly, since nodeImages and edgeImages use model indices as positions
  // in these lists without a bounds check. A map with 4 nodes for a graph of 5 is refused here.
  if (static_cast<long>(map.nodes.size()) != nodes || static_cast<long>(map.edges.size()) != edges)
    throw idmap::IdMapError(graph.map + ": lists " + std::to_string(map.nodes.size()) + " nodes and " +
                            std::to_string(map.edges.size()) + " edges, but " + graph.path + " has " +
                            std::to_string(nodes) + " and " + std::to_string(edges));
  return map;
}

// An edge in its original identifiers: its own id when it had one, else its
// two ends.
Json edgeName(const idmap::EdgeOrigin &e) {
  if (e.id) return *e.id;
  return Json::array({e.source, e.target});
}

Json nodeImages(const std::vector<int> &images, const std::optional<idmap::IdMap> &target) {
  if (!target) return kestrel::imagesJson(images);
  Json out = Json::array();
  // A negative image means no counterpart and becomes null: images 2, -1 with target nodes a, b, c
  // give "c", null.
  for (int v : images) out.push_back(v < 0 ? Json(nullptr) : Json(target->nodes[static_cast<std::size_t>(v)]));
  return out;
}

Json edgeImages(const std::vector<int> &images, const std::optional<idmap::IdMap> &target) {
  if (!target) return kestrel::imagesJson(images);
  Json out = Json::array();
  for (int v : images) out.push_back(v < 0 ? Json(nullptr) : edgeName(target->edges[static_cast<std::size_t>(v)]));
  return out;
}

}  // namespace

PairLines runPair(std::size_t index, const GraphPair &pair, const WeightsFiles &weights, const SearchSettings &settings,
                  const std::string &settingsText) {
  const Clock::time_point convertStart = Clock::now();
  PairModel built = buildPairModel(pair, weights);
  std::optional<idmap::IdMap> patternMap, targetMap;
  if (built.model) {
    // Only IdMapError becomes a failure of the pair here; other exceptions pass through to the
    // caller.
    try {
      patternMap = loadMap(pair.pattern, built.model->pattern.nodeCount(), built.model->pattern.edgeCount());
      targetMap = loadMap(pair.target, built.model->target.nodeCount(), built.model->target.edgeCount());
    } catch (const idmap::IdMapError &e) {
      // Dropping the model sends the pair down the failure path below, which tests the model and
      // not the failure record.
      built.model.reset();
      built.failure = {"map", 1, e.what()};
    }
  }
  const double convertSeconds = since(convertStart);
  if (!built.model) return {line(failureLine(index, pair, built.failure, settingsText, convertSeconds)), true};

  const Clock::time_point searchStart = Clock::now();
  SearchOutcome found;
  try {
    // Running out of memory in the search costs only this pair, which is reported as a failure of
    // the solve stage.
    found = searchPair(*built.model, settings);
  } catch (const std::bad_alloc &) {
    return {line(failureLine(index, pair, {"solve", 3, "out of memory"}, settingsText, convertSeconds)), true};
  }
  const double searchSeconds = since(searchStart);
  // A failed check discards the solutions as well: none of them is written, only the failure line.
  if (!found.checkFailure.empty())
    return {line(failureLine(index, pair, {"solve", 3, "internal error: " + found.checkFailure}, settingsText,
                            convertSeconds)),
            true};

  std::string out;
  for (const FoundSolution &s : found.solutions) {
    Json j = pairHeader(index, pair);
    j["rank"] = s.rank;
    j["status"] = s.optimal ? "optimal" : "feasible";
    j["cost"] = s.cost;
    j["nodes"] = nodeImages(s.matching.nodes, targetMap);
    j["edges"] = edgeImages(s.matching.edges, targetMap);
    j["search_nodes"] = s.searchNodes;
    j["seconds"] = s.seconds;
    out += line(j);
  }
  Json summary = pairHeader(index, pair);
  summary["solutions"] = found.solutions.size();
  summary["end"] = endText(found.reason);
  // The pattern's original names are written once here, in map order, and not repeated on the
  // solution lines.
  if (patternMap) {
    Json nodes = Json::array(), edges = Json::array();
    for (const std::string &n : patternMap->nodes) nodes.push_back(n);
    for (const idmap::EdgeOrigin &e : patternMap->edges) edges.push_back(edgeName(e));
    summary["pattern_nodes"] = nodes;
    summary["pattern_edges"] = edges;
  }
  if (!built.warnings.empty()) summary["warnings"] = built.warnings;
  summary["settings"] = settingsText;
  summary["convert_seconds"] = convertSeconds;
  summary["search_seconds"] = searchSeconds;
  out += line(summary);
  return {std::move(out), false};
}

}  // namespace matchpairs
