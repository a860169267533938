// The converter's command line and its fixed order of work.
#pragma once

#include <cstdio>

// The streams opened from the command line; absent weights files are null.
struct InputFiles {
  FILE *pattern;
  FILE *target;
  FILE *distanceWeightsFile;
  FILE *creationWeightsFile;
};

// The whole run of corvel from its command line; ends the process.
[[noreturn]] void corvelMain(int argc, char **argv);
// Reads the weights files, then both graphs, writes the cost model, reports
// listed weights that no feature used and ends the process with status 0.
[[noreturn]] void runSequence(const InputFiles &files);
// Usage text on standard error.
void printUsage();
