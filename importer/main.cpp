// graphimport: turns GXL, GraphML and GML files into graph files for the
// converter, with one feature layout shared by all of them and a map file
// beside each that leads back to the original identifiers.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "feature_layout.h"
#include "graph_writer.h"
#include "input_format.h"
#include "number_format.h"

namespace {

using namespace graphimport;
namespace fs = std::filesystem;

// The numbers are promised in kUsageText, so the two must change together.
enum ExitStatus { kSuccess = 0, kInputRefused = 1, kUsage = 2, kWriteFailed = 3, kOutOfMemory = 4 };

const char kUsageText[] =
    "usage: graphimport [-f gxl|graphml|gml] [-c ATTRIBUTE]... [-x ATTRIBUTE]... [-m NUMBER] [-k] [-v] -o DIRECTORY INPUT...\n"
    "  Writes DIRECTORY/NAME.gml (a graph file) and DIRECTORY/NAME.map.json (its map back to the\n"
    "  original identifiers) for each INPUT NAME.EXT; a file holding several graphs gives NAME_1,\n"
    "  NAME_2, ... All graphs imported together share one feature layout.\n"
    "  -o DIRECTORY  where the files go (created when missing)\n"
    "  -f FORMAT     the format of every input (else by extension, else by content)\n"
    "  -c ATTRIBUTE  take ATTRIBUTE as categorical (one feature per value) whatever its values\n"
    "  -x ATTRIBUTE  leave ATTRIBUTE out (of nodes and edges)\n"
    "  -m NUMBER     the value of a missing numeric attribute (default 0)\n"
    "  -k            keep going: write the inputs that are not refused\n"
    "  -v            report missing attributes graph by graph, not only in total\n"
    "  -h            this text\n"
    "Exit status: 0 written; 1 an input refused; 2 bad command line; 3 an output could not be\n"
    "written; 4 out of memory.\n";

// What the command line asked for. In run, inputs is later cut down to the accepted files, so that
// its indices match the graphs read.
struct Options {
  std::optional<Format> format;
  LayoutOptions layout;
  bool keepGoing = false;
  bool verbose = false;
  std::string outputDirectory;
  std::vector<std::string> inputs;
};

// Ends the process itself, so callers need no error path. planOutputs turns the usage text off,
// because there the options are well formed and only the file names clash.
[[noreturn]] void usageError(const std::string &message, bool withUsage = true) {
  std::cerr << "graphimport: " << message << '\n' << (withUsage ? kUsageText : "");
  std::exit(kUsage);
}

Options parseCommandLine(int argc, char **argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" and an empty argument count as inputs, as does everything after "--", which is
    // how a file whose name starts with a dash can be given.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      std::cout << kUsageText;
      std::exit(kSuccess);
    }
    if (argument == "-k" || argument == "-v") {
      (argument == "-k" ? options.keepGoing : options.verbose) = true;
      continue;
    }
    if (argument != "-o" && argument != "-f" && argument != "-c" && argument != "-x" && argument != "-m") usageError("unknown option " + argument);
    // The value is the next argument, whatever it looks like: "-o -k" names the directory "-k".
    // Joined forms such as "-oout" or "-kv" were already refused as unknown options.
    if (i + 1 >= argc) usageError("option " + argument + " needs a value");
    std::string value = argv[++i];
    if (argument == "-o") {
      // A repeated -o or -f replaces the earlier one, while -c and -x add up.
      options.outputDirectory = value;
    } else if (argument == "-f") {
      options.format = formatNamed(value);
      if (!options.format) usageError("unknown format " + value + " (gxl, graphml or gml)");
    } else if (argument == "-c") {
      options.layout.categorical.push_back(value);
    } else if (argument == "-x") {
      options.layout.excluded.push_back(value);
    } else {
      // numberFromText gives infinity for a number beyond the double range, such as 1e999, hence
      // the second test.
      std::optional<double> number = numberFromText(value);
      if (!number || !std::isfinite(*number)) usageError("-m needs a finite number, not " + value);
      options.layout.missingNumber = *number;
    }
  }
  // Checked only after the loop, so -h works without an output directory or an input.
  if (options.outputDirectory.empty()) usageError("no output directory (-o)");
  if (options.inputs.empty()) usageError("no input file");
  return options;
}

// One graph to be written, with its two destinations. The graph is borrowed from the vectors that
// planOutputs was given, so those must stay unchanged as long as the outputs are in use.
struct Output {
  const ImportedGraph *graph;
  std::string where;  // the graph in messages
  fs::path graphFile, mapFile;
};

// Output names: NAME.gml and NAME.map.json for the input NAME.EXT, NAME_K for
// the K-th of several graphs in one file. Two outputs of one name, or an
// output that is one of the inputs, is a command-line error.
std::vector<Output> planOutputs(const Options &options, const std::vector<std::vector<ImportedGraph>> &files) {
  std::vector<Output> outputs;
  std::map<std::string, std::string> taken;
  // Device and inode identify a file however its path is spelled, so a symbolic link or "./a.gml"
  // beside "a.gml" is recognised.
  std::map<std::pair<dev_t, ino_t>, std::string> inputs;  // by file identity
  for (const std::string &input : options.inputs) {
    struct stat status;
    if (stat(input.c_str(), &status) == 0) inputs.emplace(std::make_pair(status.st_dev, status.st_ino), input);
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    // Relies on files[f] having been read from options.inputs[f].
    const std::vector<ImportedGraph> &graphs = files[f];
    for (std::size_t g = 0; g < graphs.size(); ++g) {
      // Drops the directory and the last extension only: "x/mol.v2.gxl" gives "mol.v2". Inputs
      // "x/mol.gxl" and "y/mol.gml" therefore both give "mol" and clash below.
      std::string stem = fs::path(options.inputs[f]).stem().string();
      if (stem.empty()) stem = "graph";
      std::string where = options.inputs[f];
      if (graphs.size() > 1) {
        stem += "_" + std::to_string(g + 1);
        where += " (graph " + std::to_string(g + 1) + ")";
      }
      // An existing entry is left alone and returned, so previous names the earlier input. The
      // final stem is what gets tested: "a.gxl" with two graphs gives "a_1" and "a_2", and a
      // single-graph "a_1.gml" then clashes with the first.
      auto [previous, fresh] = taken.emplace(stem, options.inputs[f]);
      if (!fresh)
        usageError("both " + previous->second + " and " + options.inputs[f] + " would be written to " + stem +
                       ".gml; import them into different directories", false);
      Output output{&graphs[g], where, fs::path(options.outputDirectory) / (stem + ".gml"),
                    fs::path(options.outputDirectory) / (stem + ".map.json")};
      for (const fs::path &written : {output.graphFile, output.mapFile}) {
        struct stat status;
        // A path that does not exist yet cannot be an input. One that exists and is no input is
        // accepted here and replaced when written.
        if (stat(written.c_str(), &status) != 0) continue;
        auto input = inputs.find({status.st_dev, status.st_ino});
        if (input != inputs.end())
          usageError("the output " + written.string() + " would overwrite the input " + input->second, false);
      }
      outputs.push_back(std::move(output));
    }
  }
  return outputs;
}

// Opens the file, lets the callback fill the stream, and reports failure on standard error instead
// of throwing. An existing file is emptied first, so a failed write does not bring back its old
// content.
bool writeFile(const fs::path &path, const auto &write) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) write(out);
  // Closing flushes the buffer, so an error that shows up only then, such as a full disk, is
  // caught by the test after it.
  out.close();
  if (!out) {
    std::cerr << "graphimport: " << path.string() << ": cannot write: " << std::strerror(errno) << '\n';
    return false;
  }
  return true;
}

// Carries out the whole import in a fixed order: read, plan the names, build the shared layout,
// write. Refusals and name clashes come to light before the first output is opened.
int run(int argc, char **argv) {
  Options options = parseCommandLine(argc, argv);
  // Every input is read before anything is written: the layout depends on all.
  std::vector<std::vector<ImportedGraph>> files;
  std::vector<std::string> accepted;
  int refused = 0;
  // Each refusal is caught inside the loop, so a single run reports all the refused inputs and not
  // just the first.
  for (const std::string &input : options.inputs) {
    try {
      std::string text = readFileText(input);
      Format format = options.format ? *options.format : formatOf(input, text);
      // A reader that throws leaves files untouched and skips the next line too, so files and
      // accepted stay parallel.
      files.push_back(readGraphs(format, input, text));
      accepted.push_back(input);
    } catch (const ImportError &error) {
      std::cerr << error.what() << '\n';
      ++refused;
    }
  }
  if (refused && !options.keepGoing) {
    std::cerr << "graphimport: " << refused << " of " << options.inputs.size() << " input"
              << (options.inputs.size() == 1 ? "" : "s") << " refused; nothing written\n";
    return kInputRefused;
  }
  // planOutputs pairs names and graphs by index. If b of a, b, c was refused, files[1] holds the
  // graphs of c, so the names must shrink to a, c.
  options.inputs = accepted;
  // Comes before the directory is created, so a name clash leaves the disk as it was.
  std::vector<Output> outputs = planOutputs(options, files);

  std::vector<const ImportedGraph *> graphs;
  for (const Output &output : outputs) {
    graphs.push_back(output.graph);
    for (const std::string &note : output.graph->notes) std::cerr << output.where << ": " << note << '\n';
  }
  // Takes the graphs of all accepted inputs at once, since a feature's place must be the same in
  // every file written.
  FeatureLayout layout = buildLayout(graphs, options.layout, std::cerr);

  std::error_code error;
  fs::create_directories(options.outputDirectory, error);
  // create_directories returns false for a directory that is already there, so the outcome is
  // judged by whether the directory exists now.
  if (!fs::is_directory(options.outputDirectory)) {
    std::cerr << "graphimport: cannot create the output directory " << options.outputDirectory << ": " << error.message() << '\n';
    return kWriteFailed;
  }
  std::size_t directed = 0;
  MissingReport missing(layout);
  for (const Output &output : outputs) {
    GraphValues values = layOut(*output.graph, output.where, layout, options.layout, std::cerr);
    missing.add(output.where, *output.graph, values, options.verbose, options.layout, std::cerr);
    // The && skips the map file when the graph file failed.
    bool written = writeFile(output.graphFile, [&](std::ostream &out) { writeGraphFile(out, *output.graph, layout, values); }) &&
                   writeFile(output.mapFile, [&](std::ostream &out) { idmap::writeIdMap(out, idMapOf(*output.graph)); });
    // The first failed write ends the run; pairs written before it stay in the directory.
    if (!written) return kWriteFailed;
    // Adds 1 for a directed graph and 0 otherwise, for the closing message.
    directed += output.graph->directed;
  }
  missing.write(options.layout, std::cerr);
  std::cerr << "graphimport: " << outputs.size() << " graph" << (outputs.size() == 1 ? "" : "s") << " from "
            << files.size() << " file" << (files.size() == 1 ? "" : "s") << " written to " << options.outputDirectory;
  if (refused) std::cerr << "; " << refused << " input" << (refused == 1 ? "" : "s") << " refused";
  std::cerr << '\n';
  // The second condition matters when -k is given and no input was accepted: both counts are then
  // 0 and would compare equal.
  if (directed == outputs.size() && directed > 0)
    std::cerr << "graphimport: the graphs are directed: pass -d to kestrel\n";
  else if (directed > 0)
    std::cerr << "graphimport: warning: " << directed << " of " << outputs.size()
              << " graphs are directed and the others not; kestrel treats a pattern and a target alike (-d or not)\n";
  // Reached with refusals only under -k; the status is then 1 although the accepted graphs were
  // written.
  return refused ? kInputRefused : kSuccess;
}

}  // namespace

// Memory can run out at any stage, so the handler encloses the whole run and turns the exception
// into exit status 4.
int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cerr << "graphimport: out of memory\n";
    return kOutOfMemory;
  }
}
