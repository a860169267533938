/*
 * Turns the command line into an Options value in one left-to-right pass. parseOptions splits each
 * argument into a flag letter and a value, and helpers convert the numbers, accepting a value only
 * if it is used up to its last character and is in range. Bad input leaves as a UsageError, so no
 * half-filled Options is returned.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kestrel {

int intArgument(std::string_view opt, std::string_view v, int lo, int hi) {
  int out = 0;
  // from_chars takes no leading space or plus sign and reports overflow through ec; comparing ptr
  // with the end rejects leftovers, so '12x' fails although 12 was read.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || ptr != v.data() + v.size() || out < lo || out > hi)
    throw UsageError("option " + std::string(opt) + " needs a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + std::string(v) + "'");
  return out;
}

double secondsArgument(std::string_view v) {
  double out = 0;
  // The fixed format has no exponent: '1e3' stops after the 1 and is refused, while '2.5' passes.
  // 'inf' and 'nan' do parse, which is why isfinite is tested.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::fixed);
  if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(out) || out < 0)
    throw UsageError("option -t needs a number of seconds (0 or more), not '" + std::string(v) + "'");
  return out;
}

double costArgument(std::string_view v) {
  double out = 0;
  // Exponents are allowed here, so '1e3' is 1000, and so are negative costs, since no lower bound
  // is tested.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
  if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(out))
    throw UsageError("option -T needs a finite cost, not '" + std::string(v) + "'");
  return out;
}

const char *usageText() {
  return "usage: kestrel [-V LEVEL] [-C CUT] [-S COUNT] [-t SECONDS] [-T COST] [-j THREADS] [-d] [-m subgraph|ged]\n"
         "               [--json] [FILE]\n"
         "Reads a cost model (from FILE or standard input) and prints the cheapest matchings\n"
         "of the pattern graph in the target graph.\n"
         "  -V LEVEL    0: solutions only (default); 1: a summary line per solution on\n"
         "              standard error; 2: also progress lines while searching\n"
         "  -C CUT      what each solution forbids to the later ones: 1 its node map\n"
         "              (default), 2 its (pattern node, target node) pairs, 3 its target nodes\n"
         "  -S COUNT    number of solutions wanted (default 1)\n"
         "  -t SECONDS  time limit for the whole run; the best matching found so far is\n"
         "              then reported with status feasible\n"
         "  -T COST     report no solution costing more than COST; stop when none is left\n"
         "  -j THREADS  threads for a long search (default: every core available); the\n"
         "              solutions are the same whatever the number\n"
         "  -d          directed graphs (default undirected)\n"
         "  -m MODE     subgraph (default) or ged (graph edit distance)\n"
         "  --json      one JSON object per solution per line (solution, status, cost,\n"
         "              nodes, edges with null for deleted, search_nodes, seconds)\n"
         "  -h          this text\n";
}

Options parseOptions(int argc, const char *const *argv) {
  Options o;
  bool optionsDone = false;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg = argv[a];
    // A lone '-' or an empty argument counts as a file name, as does everything after '--', even
    // if it starts with a dash.
    if (optionsDone || arg.size() < 2 || arg[0] != '-') {
      if (o.file) throw UsageError("more than one file given ('" + *o.file + "' and '" + std::string(arg) + "')");
      o.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    if (arg == "--json") {
      o.json = true;
      continue;
    }
    char flag = arg[1];
    std::string name = std::string("-") + flag;
    switch (flag) {
      case 'h':
      case 'd':
        // Flags without a value cannot be joined: '-dh' is refused rather than read as -d -h.
        if (arg.size() != 2) throw UsageError("unknown option '" + std::string(arg) + "'");
        if (flag == 'h')
          o.help = true;
        else
          o.directed = true;
        continue;
      case 'V':
      case 'C':
      case 'S':
      case 't':
      case 'T':
      case 'j':
      case 'm':
        break;
      default:
        throw UsageError("unknown option '" + std::string(arg) + "'");
    }
    std::string_view value;
    if (arg.size() > 2) {
      value = arg.substr(2);
    } else {
      if (a + 1 >= argc) throw UsageError("option " + name + " needs a value");
      // Taken whatever it looks like, so '-T -3' caps the cost at -3; advancing a keeps the value
      // from being parsed again as an argument of its own.
      value = argv[++a];
    }
    switch (flag) {
      case 'V':
        o.verbosity = intArgument(name, value, 0, 2);
        break;
      case 'C':
        // The range check comes before the cast, so no number outside 1 to 3 is turned into a
        // CutKind.
        o.cut = static_cast<CutKind>(intArgument(name, value, 1, 3));
        break;
      case 'S':
        o.count = intArgument(name, value, 1, 1000000000);
        break;
      case 't':
        o.seconds = secondsArgument(value);
        break;
      case 'T':
        o.costCap = costArgument(value);
        break;
      case 'j':
        // Starts at 1: the default 0, meaning every available core, is reached only by leaving -j
        // out.
        o.threads = intArgument(name, value, 1, 4096);
        break;
      case 'm':
        if (value == "subgraph")
          o.mode = MatchMode::Subgraph;
        else if (value == "ged")
          o.mode = MatchMode::GraphEdit;
        else
          throw UsageError("option -m needs 'subgraph' or 'ged', not '" + std::string(value) + "'");
        break;
    }
  }
  // A repeated option keeps its last value, and -h does not end the parsing, so a bad argument
  // after it still throws.
  return o;
}

}  // namespace kestrel
