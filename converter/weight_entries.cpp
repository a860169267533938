/*
 * Stores one weights entry in the system whose file is being parsed. The beingRead flags pick the
 * system, readingEdge picks its node or edge half, and the name decides between default, scalar
 * and named weight.
 */
#include "weight_entries.h"

#include <cstring>

#include "exit_status.h"
#include "graph_building.h"
#include "reader_context.h"
#include "records.h"

void addWeightEntry(ReaderContext &context, const char *name, double value) {
  const OptionalData *distance = context.distanceWeights;
  const OptionalData *creation = context.creationWeights;
  OptionalData *system;
  // Exactly one flag must be 1; for 0/0 or 1/1 the call to fail never returns, so system is set
  // below.
  if (distance->beingRead == 1 && creation->beingRead == 0) {
    system = context.distanceWeights;
  } else if (distance->beingRead == 0 && creation->beingRead == 1) {
    system = context.creationWeights;
  } else {
    context.fail(kStatusRejected,
                 formatText("Code error : program doesn't know which file is being read : %d == %d \n",
                            distance->beingRead,
                            creation->beingRead));
  }

  const bool edgeSection = context.readingEdge != 0;
  // "default" and "scalar" never enter the name lists, and a repeat overwrites the earlier value.
  if (std::strcmp(name, "default") == 0) {
    if (edgeSection) {
      context.note(formatText("Setting default edge weight to %f\n", value));
      system->defaultEdgeWeight = value;
    } else {
      context.note(formatText("Setting default node weight to %f\n", value));
      system->defaultNodeWeight = value;
    }
    return;
  }
  if (std::strcmp(name, "scalar") == 0) {
    (edgeSection ? system->edgeScalar : system->nodeScalar) = value;
    return;
  }

  std::vector<std::string> &names = edgeSection ? system->edgeWeightNames : system->nodeWeightNames;
  std::vector<double> &weights = edgeSection ? system->edgeWeights : system->nodeWeights;
  int &count = edgeSection ? system->nbEdgeWeights : system->nbNodeWeights;
  // The first value wins: "size" 2 followed by "size" 5 keeps 2, and reading goes on.
  if (searchFirstOccurence(names, count, name) != -1) {
    context.note(formatText(
        "ERROR while reading the features, please check that you did not enter the feature %s twice.\n", name));
    return;
  }
  // Name, weight and count grow together, so one index serves both lists.
  names.emplace_back(name);
  weights.push_back(value);
  count += 1;
}
