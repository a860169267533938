// draw-matches: an SVG picture of where the solver found the pattern.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include "command_line.h"
#include "graph_files.h"
#include "graphviz_layout.h"
#include "id_map.h"
#include "node_labels.h"
#include "output_files.h"
#include "picture.h"

namespace picture {
namespace {

// The exit statuses. 1 means an input file was refused, 2 a bad command line, and 3 that the
// layout, memory or output failed.
constexpr int kInputRefused = 1;
constexpr int kBadCommandLine = 2;
constexpr int kNotWritten = 3;

// A path without a slash comes back whole. "data/a.txt" gives "a.txt", and a path that ends in a
// slash gives an empty string.
std::string baseName(const std::string &path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Collects the whole input as one string before any parsing. Empty input is no error here: it
// comes back as an empty string, and readSolutions has to deal with it.
std::string solutionsText(const std::string &file) {
  std::ostringstream text;
  if (file == "-") {
    text << std::cin.rdbuf();
    if (std::cin.bad()) throw InputError("standard input: cannot be read");
    return text.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file + ": cannot open the solutions file");
  text << in.rdbuf();
  if (in.bad()) throw InputError(file + ": cannot read the solutions file");
  return text.str();
}

// The pointers lead into `solutions`, so the caller must keep that vector alive and unchanged
// while they are used. Without ranks the file's order is kept. With ranks, their order decides,
// and a rank given twice is returned twice.
std::vector<const Solution *> selected(const std::vector<Solution> &solutions, const std::vector<int> &ranks,
                                       const std::string &name) {
  std::vector<const Solution *> chosen;
  for (const Solution &s : solutions) chosen.push_back(&s);
  if (ranks.empty()) return chosen;
  chosen.clear();
  for (int rank : ranks) {
    auto it = std::find_if(solutions.begin(), solutions.end(), [&](const Solution &s) { return s.rank == rank; });
    if (it == solutions.end())
      throw InputError(name + ": no solution " + std::to_string(rank) + " (it holds solutions " +
                       std::to_string(solutions.front().rank) + " to " + std::to_string(solutions.back().rank) + ")");
    chosen.push_back(&*it);
  }
  return chosen;
}

// An empty `mapFile` means that no map was given. Otherwise mapLabels checks the map against the
// graph, which is why the graph's name comes along for the message.
std::vector<std::string> labelsFor(const Graph &graph, const std::string &graphName, const std::string &mapFile) {
  if (mapFile.empty()) return positionLabels(graph.nodeCount);
  return mapLabels(idmap::readIdMap(mapFile), mapFile, graph, graphName);
}

// `laidOut` tells what happened and `o.placement.layout` what was asked for. Laid out without
// having been asked means that the coordinate features were absent, which the note then says.
std::string placementNote(const Options &o, const Placement &placement) {
  std::string note;
  if (!placement.laidOut)
    note = "node positions: features " + o.placement.xFeature + " and " + o.placement.yFeature +
           (o.placement.yDown ? " (y downwards)" : " (y upwards)");
  else if (o.placement.layout)
    note = "node positions: laid out by Graphviz (neato)";
  else
    note = "node positions: laid out by Graphviz (neato); the graphs carry no features x and y";
  note += o.patternMap.empty() && o.targetMap.empty() ? "; labels: node positions in the graph files"
                                                      : "; labels: original identifiers from the map files";
  return note + "; pattern and target at one scale";
}

// Every picture is finished in memory before the first byte is written, so input that is refused
// produces no output. checkSolutions must come before the drawing, which uses the solutions'
// entries as indexes after testing only for negative ones.
void run(const Options &o) {
  Graph pattern = loadGraph(o.patternFile);
  Graph target = loadGraph(o.targetFile);
  const std::string solutionsName = o.solutionsFile == "-" ? "standard input" : o.solutionsFile;
  std::vector<Solution> solutions = readSolutions(solutionsText(o.solutionsFile), solutionsName);
  checkSolutions(solutions, pattern, target, solutionsName);
  std::vector<const Solution *> chosen = selected(solutions, o.ranks, solutionsName);
  std::vector<std::string> patternLabels = labelsFor(pattern, o.patternFile, o.patternMap);
  std::vector<std::string> targetLabels = labelsFor(target, o.targetFile, o.targetMap);
  Placement placement = placeNodes(pattern, o.patternFile, target, o.targetFile, o.placement);

  // The solutions and the first colour are filled in below, since they differ from picture to
  // picture. The rest is shared by all pictures of a run.
  Drawing drawing{pattern, target, placement, patternLabels, targetLabels,
                  "where " + baseName(o.patternFile) + " was found in " + baseName(o.targetFile), placementNote(o, placement), {}, 0};
  std::vector<std::pair<std::string, std::string>> pictures;
  if (o.each) {
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      drawing.solutions = {chosen[k]};
      // Keeps the colour a solution would have in the combined picture: the third one chosen has k
      // = 2 and is drawn alone in palette colour 2, not 0.
      drawing.firstColour = k;
      pictures.emplace_back(eachOutputName(o.output, chosen[k]->rank), svgPicture(drawing));
    }
  } else {
    drawing.solutions = chosen;
    pictures.emplace_back(o.output, svgPicture(drawing));
  }
  if (o.output.empty())
    writeStandardOutput(pictures.front().second);
  else
    writeFiles(pictures);
}

// Hands the status back so that a handler can print and return in one statement.
int report(const char *message, int status) {
  std::fprintf(stderr, "draw-matches: %s\n", message);
  return status;
}

// Parsing has its own try block because a usage error also prints the usage text. Help ends the
// program before any file is opened.
int guardedMain(int argc, char **argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const UsageError &error) {
    std::fprintf(stderr, "draw-matches: %s\n%s", error.what(), usageText());
    return kBadCommandLine;
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  try {
    run(options);
  } catch (const InputError &error) {
    // Handlers are tried in order, so the input errors stand before the general
    // std::runtime_error, which reports status 3.
    return report(error.what(), kInputRefused);
  } catch (const idmap::IdMapError &error) {
    return report(error.what(), kInputRefused);
  } catch (const std::bad_alloc &) {
    // std::bad_alloc does not derive from std::runtime_error, so the last handler would not catch
    // it.
    return report("out of memory", kNotWritten);
  } catch (const std::runtime_error &error) {  // LayoutError, OutputError
    return report(error.what(), kNotWritten);
  }
  return 0;
}

}  // namespace
}  // namespace picture

int main(int argc, char **argv) { return picture::guardedMain(argc, argv); }
