/*
 * Turns the arguments into an ordered list of files with roles and a few switches, in one pass
 * from left to right. Rules that depend on the whole line, such as the number of files, are tested
 * after the pass, so options may stand before or after file names. The order of the files is kept
 * because pair mode assigns roles by place.
 */
#include "command_line.h"

const char kUsage[] =
    "usage: graphcheck [-q] [-w WEIGHTS_FILE]... FILE...\n"
    "       graphcheck [-q] -p PATTERN_FILE TARGET_FILE [DISTANCE_WEIGHTS_FILE [CREATION_WEIGHTS_FILE]]\n"
    "Reads graph and weights files as corvel reads them and reports every problem as\n"
    "FILE:LINE:COLUMN: severity: message (columns count bytes), then a summary of each file.\n"
    "  FILE             a graph file, or a weights file when it begins with nodes_features_weights\n"
    "  -w WEIGHTS_FILE  a weights file; its names are checked against the features of the graph files\n"
    "  -p               the files of one corvel command line, in its order; the pattern and the\n"
    "                   target are also compared with each other\n"
    "  -q               no summaries\n"
    "  -h               this text\n"
    "Exit status: 0 no finding, 1 warnings only, 2 errors, 3 bad command line or report not written.\n";

// Fields are changed only where an argument asks for it, so `line` should come in with its
// defaults. After a false return it may hold the arguments handled so far.
bool parseCommandLine(const std::vector<std::string> &args, CommandLine &line, std::string &problem) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // A lone "-" is shorter than two characters and so counts as a file name, as does "-q" after
    // "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back({arg, FileRole::Either, std::nullopt});
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help ends the parsing at once: later arguments are not looked at and no file is required.
      line.help = true;
      return true;
    } else if (arg == "-q") {
      line.summaries = false;
    } else if (arg == "-p") {
      line.pair = true;
    } else if (arg == "-w") {
      if (i + 1 == args.size()) {
        problem = "-w needs a weights file";
        return false;
      }
      // The next argument is taken whatever it looks like: "-w -q" names a weights file "-q".
      line.files.push_back({args[++i], FileRole::Weights, std::nullopt});
    } else {
      problem = "unknown option " + arg;
      return false;
    }
  }
  if (line.pair) {
    bool weightsOption = false;
    // Only -w sets the Weights role here, so the role shows that the option was used.
    for (const FileToCheck &f : line.files) weightsOption |= f.role == FileRole::Weights;
    if (weightsOption) {
      problem = "-p takes the weights files by their place, not with -w";
      return false;
    }
    if (line.files.size() < 2 || line.files.size() > 4) {
      problem = "-p takes a pattern file, a target file and at most two weights files";
      return false;
    }
  } else if (line.files.empty()) {
    problem = "no file to check";
    return false;
  }
  return true;
}
