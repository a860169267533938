#include <cstdio>
#include <new>

#include "exit_status.h"
#include "process_exit.h"
#include "records.h"
#include "run_sequence.h"

void printUsage() {
  static const char *const lines[] = {
      "Usage:\n",
      " -Mandatory arguments:\n",
      "  -First argument must be a gml file\n",
      "  -Second argument must be a gml file\n",
      "   A gml file is as follows:\n",
      "    graph [\n",
      "    directed <1 or 0>\n",
      "    node [\n",
      "    id 0\n",
      "    <feature #1> <value #1> <feature #2> <value #2>... <feature #a> <value #a> ]\n",
      "    node [\n",
      "    id 1\n",
      "    <feature #1> <value #1> <feature #2> <value #2>... <feature #a> <value #a> ]\n",
      "    ............................................................................\n",
      "    edge [\n",
      "    source <node id>\n",
      "    target <node id>\n",
      "    <feature #1> <value #1> <feature #2> <value #2>... <feature #b> <value #b> ]\n",
      "    edge [\n",
      "    source <node id>\n",
      "    target <node id>\n",
      "    <feature #1> <value #1> <feature #2> <value #2>... <feature #b> <value #b> ]\n",
      "    ............................................................................\n",
      "    <EOF>\n",
      " -Optional arguments:\n",
      "  -Third argument might be a weights description file, formatted as follows:\n",
      "      nodes_features_weights\n",
      "      <feature #1> <weight #1>\n",
      "      <feature #2> <weight #2>\n",
      "      ........................\n",
      "      <feature #n> <weight #n>\n",
      nullptr,  // default node weight line
      "      edges_features_weights\n",
      "      <feature #1> <weight #1>\n",
      "      <feature #2> <weight #2>\n",
      "      ........................\n",
      "      <feature #n> <weight #m>\n",
      nullptr,  // default edge weight line
      "      <EOF>\n",
      "   with n<=a and m<=b\n",
  };
  int lineNumber = 0;
  for (const char *line : lines) {
    ++lineNumber;
    if (lineNumber == 32)
      std::fprintf(stderr, "      <%s>, <default node weight> (optional line)\n", "default");
    else if (lineNumber == 38)
      std::fprintf(stderr, "      <%s>, <default node weight>  (optional line)\n", "default");
    else
      std::fputs(line, stderr);
  }
}

void corvelMain(int argc, char **argv) {
  std::set_new_handler([] { outOfMemory(); });

  nbWeightSystems = 0;
  distanceWeights = new OptionalData{};
  creationWeights = new OptionalData{};

  InputFiles files{nullptr, nullptr, nullptr, nullptr};
  int errors = 0;
  if (argc < 3) {
    errors = 1;
  } else {
    files.pattern = std::fopen(argv[1], "r");
    if (files.pattern == nullptr) {
      std::fprintf(stderr, "ERROR: could not open data file: %s\n", argv[1]);
      ++errors;
    }
    files.target = std::fopen(argv[2], "r");
    if (files.target == nullptr) {
      std::fprintf(stderr, "ERROR: could not open data file: %s\n", argv[2]);
      ++errors;
    }
    if (argc > 3) {
      files.distanceWeightsFile = std::fopen(argv[3], "r");
      distanceWeights->provided = files.distanceWeightsFile != nullptr;
      if (files.distanceWeightsFile == nullptr) {
        std::fprintf(stderr, "ERROR: could not open distance weights file: %s\n", argv[3]);
        ++errors;
      }
    }
    if (argc > 4) {
      files.creationWeightsFile = std::fopen(argv[4], "r");
      creationWeights->provided = files.creationWeightsFile != nullptr;
      if (files.creationWeightsFile == nullptr) {
        std::fprintf(stderr, "ERROR: could not open creation cost weights file: %s\n", argv[4]);
        ++errors;
      }
    }
  }
  if (errors > 0) {
    printUsage();
    endProcess(kStatusRejected);
  }
  runSequence(files);
}
