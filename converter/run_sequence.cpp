/*
 * Turns the opened streams into a cost model and ends the process. Weights files are parsed first,
 * then the pattern and target graphs, and only then is the model written. The steps hand results
 * on through shared globals, so their order matters.
 */
#include "run_sequence.h"

#include <cstdio>

#include "exit_status.h"
#include "model_writer.h"
#include "process_exit.h"
#include "reading.h"
#include "records.h"

namespace {

void parseFile(FILE *file) {
  yyin = file;
  yyparse();
  std::fclose(file);
}

// A null file leaves the system unregistered, with its flag at 0.
void readWeightsFile(OptionalData *system, FILE *file) {
  if (file != nullptr) {
    nbWeightSystems += 1;
    weightSystems.push_back(system);
    // Raised only around this system's own parse, so that entries can be assigned to the right
    // system.
    system->beingRead = 1;
    parseFile(file);
  }
  system->beingRead = 0;
}

void reportUnusedWeights(const OptionalData *system) {
  for (int i = 0; i < system->nbNodeWeights; ++i)
    if (system->nodeWeightUses[static_cast<size_t>(i)] == 0)
      std::fprintf(stderr, "WARNING: the node feature %s in the optional weight file has never been used\n",
                   system->nodeWeightNames[static_cast<size_t>(i)].c_str());
  for (int i = 0; i < system->nbEdgeWeights; ++i)
    if (system->edgeWeightUses[static_cast<size_t>(i)] == 0)
      std::fprintf(stderr, "WARNING: the edge feature %s in the optional weight file has never been used\n",
                   system->edgeWeightNames[static_cast<size_t>(i)].c_str());
}

}  // namespace

void runSequence(const InputFiles &files) {
  initOptionalData();
  readWeightsFile(distanceWeights, files.distanceWeightsFile);
  readWeightsFile(creationWeights, files.creationWeightsFile);
  // Both name lists are complete by now, and counting starts at 0 before any graph is read, so a 0
  // left at the end marks an unused weight.
  for (OptionalData *system : weightSystems) {
    system->nodeWeightUses.assign(system->nodeWeightNames.size(), 0);
    system->edgeWeightUses.assign(system->edgeWeightNames.size(), 0);
  }

  initGraphs();
  readingNode = 0;
  readingEdge = 0;
  currentGraph = &graph1;
  parseFile(files.pattern);
  parseFile(files.target);

  printFile();

  if (distanceWeights->provided == 1) reportUnusedWeights(distanceWeights);
  if (creationWeights->provided == 1) reportUnusedWeights(creationWeights);
  endProcess(kStatusSuccess);
}
