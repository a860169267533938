#include "harness.h"

#include <cstdio>
#include <unistd.h>

#include "process_exit.h"
#include "reading.h"

void endProcess(int status) { throw ProcessEnded{status}; }

namespace {
OptionalData distanceSystem;
OptionalData creationSystem;
}  // namespace

Outcome capture(const std::function<void()> &call) {
  std::fflush(stderr);
  FILE *sink = std::tmpfile();
  int saved = dup(2);
  dup2(fileno(sink), 2);
  Outcome outcome{-1, {}};
  try {
    call();
  } catch (const ProcessEnded &ended) {
    outcome.status = ended.status;
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::rewind(sink);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, sink)) > 0) outcome.err.append(chunk, n);
  std::fclose(sink);
  return outcome;
}

void resetConverter() {
  graph1 = Graph{};
  graph2 = Graph{};
  currentGraph = nullptr;
  currentNode = nullptr;
  currentEdge = nullptr;
  currentFeature = 0;
  readingNode = 0;
  readingEdge = 0;
  distanceSystem = OptionalData{};
  creationSystem = OptionalData{};
  distanceWeights = &distanceSystem;
  creationWeights = &creationSystem;
  weightSystems.clear();
  nbWeightSystems = 0;
  initOptionalData();
}

void registerSystem(OptionalData *system) {
  system->provided = 1;
  weightSystems.push_back(system);
  nbWeightSystems += 1;
}

FILE *fileWith(const std::string &bytes) {
  FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

Outcome parseText(const std::string &text) {
  FILE *file = fileWith(text);
  yyrestart(file);
  Outcome outcome = capture([] { yyparse(); });
  std::fclose(file);
  return outcome;
}

Outcome parseWeights(OptionalData *system, const std::string &text) {
  system->beingRead = 1;
  Outcome outcome = parseText(text);
  system->beingRead = 0;
  for (OptionalData *s : weightSystems) {
    s->nodeWeightUses.assign(s->nodeWeightNames.size(), 0);
    s->edgeWeightUses.assign(s->edgeWeightNames.size(), 0);
  }
  return outcome;
}

void startGraphs() {
  initGraphs();
  readingNode = 0;
  readingEdge = 0;
  currentGraph = &graph1;
}
