/*
 * Runs the program from its arguments to its exit status. corvelMain opens two graph files and up
 * to two optional weights files through openInput, which counts failures; too few arguments or a
 * file that did not open lead to the usage text and a rejected status. Otherwise a GraphReader
 * turns the open files into a Conversion, which goes to the cost model writer and then to the
 * report on unused weights. ConversionError and allocation failures become a message and a status
 * here.
 */
#include "command_line.h"

#include <cstdio>
#include <new>

#include "exit_status.h"
#include "graph_reader.h"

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
    // Entries 32 and 38 of the array, counted from 1, are the null ones, and fputs must not be
    // given a null pointer. A line added or removed above them shifts these numbers.
    if (lineNumber == 32)
      std::fprintf(stderr, "      <%s>, <default node weight> (optional line)\n", "default");
    else if (lineNumber == 38)
      std::fprintf(stderr, "      <%s>, <default node weight>  (optional line)\n", "default");
    else
      std::fputs(line, stderr);
  }
}

namespace {

struct OpenedFiles {
  ConversionFiles files;
  // Runs on each return from corvelMain, also when just some of the files opened. A slot whose
  // file was not named or not opened has to hold null, or it would be closed here.
  ~OpenedFiles() {
    for (const InputFile *input : {&files.pattern, &files.target, &files.distanceWeights, &files.creationWeights})
      if (input->file != nullptr) std::fclose(input->file);
  }
};

InputFile openInput(const char *path, const char *what, int *errors) {
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    std::fprintf(stderr, "ERROR: could not open %s: %s\n", what, path);
    // Counting instead of stopping lets corvelMain try the remaining paths, so two bad paths give
    // two error lines before the usage text.
    ++*errors;
  }
  return InputFile{file, path};
}

}  // namespace

int corvelMain(int argc, char **argv) {
  OpenedFiles opened;
  ConversionFiles &files = opened.files;
  int errors = 0;
  if (argc < 3) {
    errors = 1;
  } else {
    files.pattern = openInput(argv[1], "data file", &errors);
    files.target = openInput(argv[2], "data file", &errors);
    if (argc > 3) files.distanceWeights = openInput(argv[3], "distance weights file", &errors);
    if (argc > 4) files.creationWeights = openInput(argv[4], "creation cost weights file", &errors);
  }
  if (errors > 0) {
    printUsage();
    return kStatusRejected;
  }
  try {
    GraphReader reader(writeToStandardError);
    // If reading throws, neither call below runs, so no cost model is written for rejected input.
    const Conversion conversion = reader.readConversion(files);
    writeCostModel(conversion, stdout);
    reportUnusedWeights(conversion, writeToStandardError);
  } catch (const ConversionError &error) {
    // Printed with fputs because a % in the message would be taken for a conversion if it were
    // used as a format.
    std::fputs(error.message().c_str(), stderr);
    return error.status();
  } catch (const std::bad_alloc &) {
    std::fputs("ERROR: out of memory\n", stderr);
    return kStatusOutOfMemory;
  }
  return kStatusSuccess;
}
