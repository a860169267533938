/*
 * Parses the solver's text into Solution records and, as a separate step, checks those records
 * against the two graphs. readSolutions cuts the text at newlines and feeds each line to a state
 * machine that expects solution, status, cost, nodes and edges in that order, storing a block once
 * its edges line is read. Parsing knows nothing of the graphs, so a wrong number of entries, a
 * position past the end or a target used twice passes it and is caught only by checkSolutions.
 * Both report problems by throwing InputError with the input's name in front.
 */
#include "solutions.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace picture {
namespace {

// A word quoted in a message: printable ASCII only, at most 24 characters.
std::string quoted(std::string_view word) {
  std::string out = "'";
  for (std::size_t i = 0; i < word.size() && i < 24; ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (word.size() > 24) out += "...";
  return out + "'";
}

// Runs of blanks count as one separator, and a blank line gives an empty list. The words are views
// into the caller's text, so they are valid only as long as that text is.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave start at the end of the line, where there is no word to add.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole non-negative number in int range, digits only.
bool readCount(std::string_view word, int &out) {
  // from_chars would accept a minus sign for an int, so the first character is tested here to
  // refuse "-3".
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The end test refuses "12x", where parsing stops at the x; the error test refuses numbers too
  // large for an int.
  return error == std::errc() && end == word.data() + word.size();
}

// The solver writes costs with %f: an optional minus, digits, a point, digits.
bool readCost(std::string_view word, double &out) {
  std::size_t i = word.size() > 0 && word[0] == '-' ? 1 : 0;
  // point == 0 can stand for "no point seen" because a point is accepted only after at least one
  // digit, so its index is never 0. The loop also keeps out forms that from_chars would take, such
  // as "1e5" or "inf".
  std::size_t digits = 0, point = 0;
  for (std::size_t j = i; j < word.size(); ++j) {
    if (word[j] >= '0' && word[j] <= '9')
      ++digits;
    else if (word[j] == '.' && point == 0 && j > i)
      point = j;
    else
      return false;
  }
  // Refuses "-" and "12."; a plain "12" without a point passes.
  if (digits == 0 || (point != 0 && point + 1 == word.size())) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// expected_ names the kind of line due next and current_ collects the open block. Each handler
// validates its line before expected_ moves on, and every failure throws, so a half-read block
// never reaches solutions_. Feed all lines in order, then call finish() once, since it moves the
// solutions out.
class BlockReader {
 public:
  BlockReader(const std::string &name) : name_(name) {}

  [[noreturn]] void fail(const std::string &message) const {
    throw InputError(name_ + ": line " + std::to_string(line_) + ": " + message);
  }

  void readLine(std::string_view line) {
    // Counted before anything can fail, so messages number lines from 1 and blank lines count too.
    ++line_;
    // Lines are cut at '\n' alone, so text with CRLF endings still carries the '\r' here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) {
      if (expected_ != Expect::Solution) fail("blank line inside the block of solution " + std::to_string(current_.rank));
      return;
    }
    switch (expected_) {
      case Expect::Solution: startBlock(words); break;
      case Expect::Status: readStatus(words); break;
      case Expect::Cost: readCostLine(words); break;
      case Expect::Nodes: current_.nodes = readImages(words, "nodes"); expected_ = Expect::Edges; break;
      case Expect::Edges:
        current_.edges = readImages(words, "edges");
        solutions_.push_back(std::move(current_));
        // A moved-from Solution has unspecified contents; the next block must start from the
        // defaults.
        current_ = Solution();
        expected_ = Expect::Solution;
        break;
    }
  }

  std::vector<Solution> finish() {
    if (expected_ != Expect::Solution)
      fail("the text ends inside the block of solution " + std::to_string(current_.rank));
    if (solutions_.empty())
      throw InputError(name_ + ": no solutions (the solver found no matching, or this is not its output)");
    return std::move(solutions_);
  }

 private:
  enum class Expect { Solution, Status, Cost, Nodes, Edges };

  void startBlock(const std::vector<std::string_view> &words) {
    int rank = 0;
    if (words[0] != "solution") fail("expected 'solution NUMBER', found " + quoted(words[0]));
    if (words.size() != 2 || !readCount(words[1], rank) || rank < 1)
      fail("expected 'solution' and one whole number from 1 up");
    // Ranks must rise but may skip: 1 then 3 is accepted, 3 then 3 is not.
    if (!solutions_.empty() && rank <= solutions_.back().rank)
      fail("solution " + std::to_string(rank) + " comes after solution " + std::to_string(solutions_.back().rank) +
           " (solutions are numbered in increasing order)");
    current_.rank = rank;
    expected_ = Expect::Status;
  }

  void readStatus(const std::vector<std::string_view> &words) {
    if (words.size() != 2 || words[0] != "status" || (words[1] != "optimal" && words[1] != "feasible"))
      fail("expected 'status optimal' or 'status feasible'");
    current_.optimal = words[1] == "optimal";
    expected_ = Expect::Cost;
  }

  void readCostLine(const std::vector<std::string_view> &words) {
    if (words.size() != 2 || words[0] != "cost" || !readCost(words[1], current_.cost))
      fail("expected 'cost' and a finite decimal number");
    current_.costText = std::string(words[1]);
    expected_ = Expect::Nodes;
  }

  // Turns "nodes 3 5 -" into {3, 5, -1}. The keyword alone gives an empty list, which fits a graph
  // without nodes or edges. words is never empty here, as readLine has already dealt with blank
  // lines, so size() - 1 cannot wrap.
  std::vector<int> readImages(const std::vector<std::string_view> &words, const char *keyword) {
    if (words[0] != keyword) fail(std::string("expected the '") + keyword + "' line, found " + quoted(words[0]));
    std::vector<int> images;
    images.reserve(words.size() - 1);
    for (std::size_t i = 1; i < words.size(); ++i) {
      int image = -1;
      // readCount refuses a leading minus, so -1 in the result can only come from "-".
      if (words[i] != "-" && !readCount(words[i], image))
        fail(std::string("entry ") + std::to_string(i - 1) + " of '" + keyword + "' is " + quoted(words[i]) +
             ", not a position (a whole number from 0 up) or '-'");
      images.push_back(image);
    }
    return images;
  }

  // Held by reference: the string given to the constructor must outlive the reader.
  const std::string &name_;
  std::size_t line_ = 0;
  Expect expected_ = Expect::Solution;
  Solution current_;
  std::vector<Solution> solutions_;
};

}  // namespace

std::vector<Solution> readSolutions(std::string_view text, const std::string &name) {
  BlockReader reader(name);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    reader.readLine(text.substr(0, end));
    // A newline at the very end leaves the text empty, so it does not produce an extra blank line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return reader.finish();
}

// The order of the checks matters: the list lengths come first because the edge loop indexes the
// node list by the ends of pattern edges, and node images are validated before edges are compared
// with them. The first problem found throws, and negative entries count as deleted.
void checkSolutions(const std::vector<Solution> &solutions, const Graph &pattern, const Graph &target,
                    const std::string &name) {
  for (const Solution &s : solutions) {
    auto fail = [&](const std::string &message) {
      throw InputError(name + ": solution " + std::to_string(s.rank) + ": " + message);
    };
    const std::size_t targetNodes = target.nodeCount, targetEdges = target.edges.size();
    if (s.nodes.size() != pattern.nodeCount)
      fail("'nodes' lists " + std::to_string(s.nodes.size()) + " entries, but the pattern has " +
           std::to_string(pattern.nodeCount) + " nodes");
    if (s.edges.size() != pattern.edges.size())
      fail("'edges' lists " + std::to_string(s.edges.size()) + " entries, but the pattern has " +
           std::to_string(pattern.edges.size()) + " edges");

    std::unordered_map<int, std::size_t> imageOf;  // target position -> pattern position
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
      int t = s.nodes[i];
      if (t < 0) continue;
      if (static_cast<std::size_t>(t) >= targetNodes)
        fail("pattern node " + std::to_string(i) + " is mapped to target node " + std::to_string(t) +
             ", but the target has " + std::to_string(targetNodes) + " nodes");
      // emplace keeps an existing entry, so it->second is the earlier pattern node. For nodes 3 5
      // 3, entry 2 finds target node 3 already held by pattern node 0.
      auto [it, fresh] = imageOf.emplace(t, i);
      if (!fresh)
        fail("target node " + std::to_string(t) + " is the image of both pattern nodes " + std::to_string(it->second) +
             " and " + std::to_string(i));
    }
    // Edge positions are numbered separately from node positions; without clearing, target edge 3
    // would clash with target node 3.
    imageOf.clear();
    for (std::size_t j = 0; j < s.edges.size(); ++j) {
      int t = s.edges[j];
      if (t < 0) continue;
      const std::string which = "pattern edge " + std::to_string(j);
      if (static_cast<std::size_t>(t) >= targetEdges)
        fail(which + " is mapped to target edge " + std::to_string(t) + ", but the target has " +
             std::to_string(targetEdges) + " edges");
      auto [it, fresh] = imageOf.emplace(t, j);
      if (!fresh)
        fail("target edge " + std::to_string(t) + " is the image of both pattern edges " + std::to_string(it->second) +
             " and " + std::to_string(j));
      auto [ps, pt] = pattern.edges[j];
      int a = s.nodes[static_cast<std::size_t>(ps)], b = s.nodes[static_cast<std::size_t>(pt)];
      // Only this direction is an error: a pattern edge may be deleted while both its ends are
      // mapped.
      if (a < 0 || b < 0) fail(which + " is mapped, but an end of it is deleted");
      auto [ts, tt] = target.edges[static_cast<std::size_t>(t)];
      // With ends mapped to 3 and 5, a target edge stored as (3, 5) or (5, 3) fits.
      if (!((ts == a && tt == b) || (ts == b && tt == a)))
        fail(which + " is mapped to target edge " + std::to_string(t) + ", which joins target nodes " +
             std::to_string(ts) + " and " + std::to_string(tt) + ", not the images " + std::to_string(a) + " and " +
             std::to_string(b) + " of its ends");
    }
  }
}

}  // namespace picture
