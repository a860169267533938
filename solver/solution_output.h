// The text block of one solution on standard output.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "matching.h"

namespace kestrel {

// "solution K", "status optimal|feasible", "cost %f", "nodes ...", "edges ...".
std::string formatSolution(int index, bool optimal, double cost, const Matching &m);

// A map as a JSON array: the image of each pattern element, null where deleted.
nlohmann::ordered_json imagesJson(const std::vector<int> &images);

// One solution as a JSON object: "solution", "status", "cost", "nodes",
// "edges", "search_nodes", "seconds" (since the run started).
nlohmann::ordered_json solutionJson(int index, bool optimal, double cost, const Matching &m, std::uint64_t searchNodes,
                            double seconds);

// The object on one line, ending with a line feed (JSON Lines). Text that is
// not valid UTF-8 is written with replacement characters, never rejected.
std::string jsonLine(const nlohmann::ordered_json &object);

}  // namespace kestrel
