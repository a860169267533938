// Solution blocks read back for pictures: every text is accepted or refused
// with InputError; what is accepted reads back unchanged once the solver's own
// writer writes it again; solutions that fit the tests' small graphs are drawn,
// and the picture is well-formed XML with one group per solution.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <pugixml.hpp>

#include "node_labels.h"
#include "picture.h"
#include "picture_fixtures.h"
#include "solution_output.h"
#include "solutions.h"

namespace {

std::vector<picture::Solution> readOrNone(std::string_view text) {
  try {
    return picture::readSolutions(text, "input");
  } catch (const picture::InputError &) {
    return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<picture::Solution> solutions = readOrNone(text);
  if (solutions.empty()) return 0;

  std::string written;
  for (const picture::Solution &s : solutions)
    written += kestrel::formatSolution(s.rank, s.optimal, s.cost, {s.nodes, s.edges});
  std::vector<picture::Solution> again = readOrNone(written);
  if (again.size() != solutions.size()) std::abort();
  for (std::size_t k = 0; k < solutions.size(); ++k)
    if (again[k].rank != solutions[k].rank || again[k].optimal != solutions[k].optimal ||
        again[k].nodes != solutions[k].nodes || again[k].edges != solutions[k].edges)
      std::abort();

  picture::Graph pattern = picture_test::pathPattern(), target = picture_test::squareTarget();
  try {
    picture::checkSolutions(solutions, pattern, target, "input");
  } catch (const picture::InputError &) {
    return 0;
  }
  picture::Placement placement = picture::placeNodes(pattern, "p", target, "t", {});
  std::vector<std::string> patternLabels = picture::positionLabels(pattern.nodeCount);
  std::vector<std::string> targetLabels = picture::positionLabels(target.nodeCount);
  picture::Drawing drawing{pattern, target, placement, patternLabels, targetLabels, "p in t", "", {}, 0};
  for (const picture::Solution &s : solutions) drawing.solutions.push_back(&s);
  std::string svg = picture::svgPicture(drawing);
  pugi::xml_document doc;
  if (!doc.load_string(svg.c_str())) std::abort();
  if (doc.select_nodes("/svg/g[@class='solution']").size() != solutions.size()) std::abort();
  return 0;
}
