#include "weight_entries.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "graph_building.h"
#include "process_exit.h"
#include "records.h"

void addWeightEntry(const char *name, double value) {
  OptionalData *system;
  if (distanceWeights->beingRead == 1 && creationWeights->beingRead == 0) {
    system = distanceWeights;
  } else if (distanceWeights->beingRead == 0 && creationWeights->beingRead == 1) {
    system = creationWeights;
  } else {
    std::fprintf(stderr, "Code error : program doesn't know which file is being read : %d == %d \n",
                 distanceWeights->beingRead, creationWeights->beingRead);
    endProcess(kStatusRejected);
  }

  const bool edgeSection = readingEdge != 0;
  if (std::strcmp(name, "default") == 0) {
    if (edgeSection) {
      std::fprintf(stderr, "Setting default edge weight to %f\n", value);
      system->defaultEdgeWeight = value;
    } else {
      std::fprintf(stderr, "Setting default node weight to %f\n", value);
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
  if (searchFirstOccurence(&names, count, name) != -1) {
    std::fprintf(stderr,
                 "ERROR while reading the features, please check that you did not enter the feature %s twice.\n",
                 name);
    return;
  }
  names.emplace_back(name);
  weights.push_back(value);
  count += 1;
}
