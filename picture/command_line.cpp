/*
 * Turns the arguments of draw-matches into an Options value, or throws UsageError with a message
 * for the user. One pass sorts the arguments into options and file names, and rules that involve
 * several of them are checked after it, so the order on the command line does not matter to those
 * rules. Rank lists are expanded by helpers into sorted numbers. eachOutputName is separate from
 * parsing and derives the file name of a single solution's picture.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace picture {
namespace {

// `list` is the whole option value and serves the error message, so the user sees what was typed
// and not just the piece that failed.
int rankNumber(std::string_view text, std::string_view list) {
  int rank = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rank);
  // Empty text, trailing characters, numbers too large for an int and ranks below 1 are all
  // refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || rank < 1)
    throw UsageError("option --solutions needs ranks such as 1,3 or 2-4, not '" + std::string(list) + "'");
  return rank;
}

// "1,3,5-7" -> 1 3 5 6 7, sorted, each once.
std::vector<int> rankList(std::string_view list) {
  std::vector<int> ranks;
  std::string_view rest = list;
  while (true) {
    std::size_t comma = rest.find(',');
    // Without a comma the item is all that remains. An empty item, as in "1,,3" or after a final
    // comma, is refused by rankNumber.
    std::string_view item = rest.substr(0, comma);
    std::size_t dash = item.find('-');
    // "5-7" gives first 5 and last 7, and a lone "5" gives 5 for both. "-3" fails because nothing
    // precedes the dash, and "2-4-6" because "4-6" is not a number.
    int first = rankNumber(item.substr(0, dash), list);
    int last = dash == std::string_view::npos ? first : rankNumber(item.substr(dash + 1), list);
    // The span limit keeps a mistyped range from filling memory. Both ends are at least 1, so the
    // subtraction cannot overflow.
    if (last < first || last - first > 100000)
      throw UsageError("option --solutions: '" + std::string(item) + "' is not a range from low to high");
    for (int r = first; r <= last; ++r) ranks.push_back(r);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::sort(ranks.begin(), ranks.end());
  // std::unique removes equal neighbours, so the sort has to come first: "3,1-3" becomes 1 2 3.
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

}  // namespace

// The option names in this text repeat those compared in parseOptions, so a change to one needs
// the same change in the other.
const char *usageText() {
  return "usage: draw-matches [OPTIONS] PATTERN_FILE TARGET_FILE [SOLUTIONS_FILE]\n"
         "Draws where the solver found the pattern in the target, as an SVG picture: the\n"
         "target in grey, each solution's nodes and edges over it in its own colour, and\n"
         "the pattern beside it as each solution matched it. The solutions are the\n"
         "solver's output, read from SOLUTIONS_FILE or standard input (also for '-').\n"
         "  -o, --output FILE     write the picture to FILE (default: standard output)\n"
         "  -e, --each            one picture per solution, named FILE with -RANK before\n"
         "                        its extension (needs --output)\n"
         "  -s, --solutions LIST  the solutions to draw, by rank: 1,3 or 2-4 (default: all)\n"
         "  -x, --x NAME          node feature holding the horizontal position (default x)\n"
         "  -y, --y NAME          node feature holding the vertical position (default y)\n"
         "      --y-down          the vertical position grows downwards, as in images\n"
         "                        (default: upwards, as in drawings)\n"
         "      --layout          ignore coordinates: Graphviz lays out both graphs (also\n"
         "                        done when a graph lacks the default features x and y)\n"
         "      --pattern-map FILE, --target-map FILE\n"
         "                        the importer's map file of a graph: nodes are labelled\n"
         "                        with their original identifiers (default: positions)\n"
         "  -h, --help            this text\n"
         "Exit status: 0 picture written, 1 input refused (nothing written), 2 bad\n"
         "command line, 3 the picture could not be made or written.\n";
}

Options parseOptions(int argc, const char *const *argv) {
  Options o;
  std::vector<std::string> files;
  bool optionsDone = false;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg = argv[a];
    // A lone "-" is shorter than two characters and counts as a file name, which lets it stand for
    // standard input. After "--" every argument is a file name, even one that starts with a dash.
    if (optionsDone || arg.size() < 2 || arg[0] != '-') {
      files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    // "--name=value" is "--name value".
    std::string_view name = arg, inlineValue;
    bool hasInlineValue = false;
    // The split is at the first '=', so "--output=a=b" gives the value "a=b". Short options are
    // not split: "-o=x" is an unknown option.
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      name = arg.substr(0, arg.find('='));
      inlineValue = arg.substr(arg.find('=') + 1);
      hasInlineValue = true;
    }
    // An empty shortName marks an option that has just a long form.
    auto is = [&](std::string_view shortName, std::string_view longName) {
      return name == longName || (!shortName.empty() && name == shortName);
    };
    // Without an inline value this takes the next argument and moves `a` past it, so it must be
    // called at most once per option. The next argument is taken even if it starts with a dash.
    auto value = [&]() -> std::string {
      if (hasInlineValue) return std::string(inlineValue);
      if (a + 1 >= argc) throw UsageError("option " + std::string(name) + " needs a value");
      return argv[++a];
    };
    // This lets a flag given a value, such as "--each=yes", be refused instead of having the value
    // ignored.
    auto flag = [&] {
      if (hasInlineValue) throw UsageError("option " + std::string(name) + " takes no value");
      return true;
    };
    // A repeated option replaces its earlier value, rank lists included. Giving -x or -y sets
    // featuresNamed even when the name equals the default, which the check against --layout below
    // depends on.
    if (is("-h", "--help"))
      o.help = flag();
    else if (is("-o", "--output"))
      o.output = value();
    else if (is("-e", "--each"))
      o.each = flag();
    else if (is("-s", "--solutions"))
      o.ranks = rankList(value());
    else if (is("-x", "--x"))
      o.placement.xFeature = value(), o.placement.featuresNamed = true;
    else if (is("-y", "--y"))
      o.placement.yFeature = value(), o.placement.featuresNamed = true;
    else if (is("", "--y-down"))
      o.placement.yDown = flag();
    else if (is("", "--layout"))
      o.placement.layout = flag();
    else if (is("", "--pattern-map"))
      o.patternMap = value();
    else if (is("", "--target-map"))
      o.targetMap = value();
    else
      throw UsageError("unknown option '" + std::string(arg) + "'");
  }
  // Help is returned before the files are counted, so "--help" works alone and the file fields
  // stay empty. A bad option anywhere on the line still throws first.
  if (o.help) return o;
  if (files.size() < 2 || files.size() > 3)
    throw UsageError("expected a pattern file, a target file and optionally a solutions file, got " +
                     std::to_string(files.size()) + " file names");
  o.patternFile = files[0];
  o.targetFile = files[1];
  // The missing third file becomes "-", so later code has one spelling for standard input.
  o.solutionsFile = files.size() == 3 ? files[2] : "-";
  if (o.each && o.output.empty()) throw UsageError("option --each needs --output FILE to name the pictures after");
  if (o.placement.layout && o.placement.featuresNamed)
    throw UsageError("--layout ignores coordinates: give it or --x/--y, not both");
  return o;
}

std::string eachOutputName(const std::string &output, int rank) {
  std::size_t slash = output.rfind('/');
  std::size_t dot = output.rfind('.');
  // The dot must belong to the last path component and must not begin it. For rank 3, "a.b/out"
  // becomes "a.b/out-3" and "dir/.svg" becomes "dir/.svg-3". Without a slash, slash + 1 wraps to
  // 0, which is again the start of the name.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 || dot == 0)
    return output + "-" + std::to_string(rank);
  // The last dot counts, so "out.tar.gz" with rank 3 becomes "out.tar-3.gz".
  return output.substr(0, dot) + "-" + std::to_string(rank) + output.substr(dot);
}

}  // namespace picture
