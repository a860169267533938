/*
 * Turns the command line of a batch run into a BatchOptions, and the settings that shape the
 * results into one text. parseBatchOptions walks the arguments once, then checks which options go
 * together, so their order on the line does not matter. Every refusal it detects itself is thrown
 * as BatchUsageError. settingsText works from the parsed options rather than the typed line, so
 * equal settings give equal text.
 */
#include "batch_options.h"

#include <cstdio>
#include <string_view>

#include "options.h"

namespace matchpairs {

const char *batchUsageText() {
  return "usage: matchpairs --pairs MANIFEST [options]\n"
         "       matchpairs --patterns LIST --targets LIST [options]\n"
         "Matches every pattern graph of a batch in its target graphs on all cores and\n"
         "writes the ranked solutions of every pair as JSON Lines.\n"
         "  --pairs FILE     one pair per line: PATTERN TARGET [PATTERN_MAP TARGET_MAP]\n"
         "  --patterns FILE  one pattern graph per line (GRAPH [MAP]); with --targets,\n"
         "  --targets FILE   every pattern is matched in every target graph\n"
         "  --maps           graphs without a map take the importer's map beside them\n"
         "                   (X.map.json for X.gml); results then name original identifiers\n"
         "  -w FILE          distance weights file\n"
         "  -c FILE          creation weights file\n"
         "  -o FILE          results (default standard output); a run started again with\n"
         "                   the same FILE goes on after the pairs already done\n"
         "  -m MODE          subgraph (default) or ged (graph edit distance)\n"
         "  -d               directed graphs (default undirected)\n"
         "  -C CUT           what each solution forbids to the later ones: 1 its node map\n"
         "                   (default), 2 its (pattern node, target node) pairs, 3 its target nodes\n"
         "  -S COUNT         solutions wanted per pair (default 1)\n"
         "  -t SECONDS       time limit of each pair's search\n"
         "  -T COST          report no solution costing more than COST\n"
         "  -j THREADS       pairs run at once (default: every core)\n"
         "  --shard I/N      only the I-th of N equal slices of the pairs, in order\n"
         "  -q               no progress on standard error\n"
         "  -h               this text\n";
}

// Writes the settings in a fixed order: "-S 3 -C 2 -d -m subgraph" becomes "-m subgraph -d -C 2 -S
// 3". Threads, shard, output and the pair lists are left out, so a run that differs only in those
// has the same text. A new option that changes results must be added here.
std::string settingsText(const BatchOptions &o) {
  std::string s = o.search.mode == kestrel::MatchMode::GraphEdit ? "-m ged" : "-m subgraph";
  if (o.search.directed) s += " -d";
  s += " -C " + std::to_string(static_cast<int>(o.search.cut)) + " -S " + std::to_string(o.search.count);
  if (o.search.seconds) {
    char buf[64];
    // Seventeen significant digits tell any two doubles apart, so different limits never share a
    // text; 0.1 is written as 0.10000000000000001. The longest such number has 24 characters, well
    // within the buffer.
    std::snprintf(buf, sizeof buf, " -t %.17g", *o.search.seconds);
    s += buf;
  }
  if (o.search.costCap) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " -T %.17g", *o.search.costCap);
    s += buf;
  }
  if (o.mapsBeside) s += " --maps";
  // The path is recorded as typed, not the file's content; "w.txt" and "./w.txt" give different
  // texts.
  if (!o.distanceWeights.empty()) s += " -w " + o.distanceWeights;
  if (!o.creationWeights.empty()) s += " -c " + o.creationWeights;
  return s;
}

BatchOptions parseBatchOptions(int argc, const char *const *argv) {
  BatchOptions o;
  // A repeated option overwrites the earlier value, so the last one wins.
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    // Takes the next argument and moves the loop index past it, so it must be called once at most
    // per option. The argument is taken whatever it looks like: "-o -q" names a file "-q".
    auto value = [&]() -> std::string {
      if (a + 1 >= argc) throw BatchUsageError("option " + arg + " needs a value");
      return argv[++a];
    };
    // An empty name is refused because an empty string in BatchOptions means that the option was
    // not given.
    auto file = [&]() {
      std::string v = value();
      if (v.empty()) throw BatchUsageError("option " + arg + " needs a file name");
      return v;
    };
    // Parsing goes on after -h, so a bad argument later on the line is still an error.
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--pairs") {
      o.manifest = file();
    } else if (arg == "--patterns") {
      o.patternList = file();
    } else if (arg == "--targets") {
      o.targetList = file();
    } else if (arg == "-w") {
      o.distanceWeights = file();
    } else if (arg == "-c") {
      o.creationWeights = file();
    } else if (arg == "-o") {
      o.output = file();
    } else if (arg == "-m") {
      std::string v = value();
      if (v == "subgraph")
        o.search.mode = kestrel::MatchMode::Subgraph;
      else if (v == "ged")
        o.search.mode = kestrel::MatchMode::GraphEdit;
      else
        throw BatchUsageError("option -m needs 'subgraph' or 'ged', not '" + v + "'");
    } else if (arg == "-d") {
      o.search.directed = true;
    } else if (arg == "-C") {
      o.search.cut = static_cast<kestrel::CutKind>(kestrel::intArgument(arg, value(), 1, 3));
    } else if (arg == "-S") {
      o.search.count = kestrel::intArgument(arg, value(), 1, 1000000000);
    } else if (arg == "-t") {
      o.search.seconds = kestrel::secondsArgument(value());
    } else if (arg == "-T") {
      o.search.costCap = kestrel::costArgument(value());
    } else if (arg == "-j") {
      // The lower bound of 1 keeps 0 free to mean that -j was not given.
      o.threads = kestrel::intArgument(arg, value(), 1, 4096);
    } else if (arg == "--shard") {
      // Rethrown as a usage error, so that a bad shard gets the usage text and exit status like
      // any other bad option.
      try {
        o.shard = parseShard(value());
      } catch (const std::invalid_argument &e) {
        throw BatchUsageError(e.what());
      }
    } else if (arg == "--maps") {
      o.mapsBeside = true;
    } else if (arg == "-q") {
      o.quiet = true;
    } else {
      throw BatchUsageError("unknown argument '" + arg + "'");
    }
  }
  // Help needs no pairs, so it returns ahead of the checks below.
  if (o.help) return o;
  // True when either list is given, which also picks the message below: --patterns alone is told
  // that the two go together, an empty command line that there are no pairs.
  const bool lists = !o.patternList.empty() || !o.targetList.empty();
  if (!o.manifest.empty() && lists) throw BatchUsageError("give either --pairs or --patterns and --targets, not both");
  if (o.manifest.empty() && (o.patternList.empty() || o.targetList.empty()))
    throw BatchUsageError(lists ? "--patterns and --targets go together" : "no pairs: give --pairs or --patterns and --targets");
  if (!o.creationWeights.empty() && o.distanceWeights.empty())
    throw BatchUsageError("a creation weights file (-c) needs a distance weights file (-w)");
  return o;
}

}  // namespace matchpairs
