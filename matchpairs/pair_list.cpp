/*
 * Parses manifests and graph lists into file names and serves the pairs of a batch by index. Both
 * parsers go through eachLine, which splits the text, skips blank and comment lines and keeps the
 * line number that fail puts into its message. PairTable holds either a ready list of pairs or two
 * lists whose product is worked out on request. useMapsBeside changes the stored entries, so it
 * has to run before at() for its maps to show in the pairs returned.
 */
#include "pair_list.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace matchpairs {
namespace {

[[noreturn]] void fail(const std::string &name, std::size_t line, const std::string &message) {
  throw PairListError(name + ":" + std::to_string(line) + ": " + message);
}

// The fields of one line; empty when the line is to be skipped.
std::vector<std::string> fields(std::string_view line) {
  // The carriage return goes first, so that a line holding nothing else counts as empty below.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string> out;
  if (line.empty() || line.front() == '#') return out;
  // A single tab switches the whole line to tab splitting, where names may contain spaces and
  // empty fields are kept: "a", tab, tab, "b" gives three fields, the middle one empty.
  if (line.find('\t') != std::string_view::npos) {
    for (std::size_t start = 0;;) {
      std::size_t tab = line.find('\t', start);
      out.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    return out;
  }
  // Runs of spaces count as one separator, so no field is empty here, and a line of spaces alone
  // gives no fields and is skipped.
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    out.emplace_back(line.substr(start, end - start));
    pos = end;
  }
  return out;
}

GraphFile graphFile(const std::string &path, const std::string &map, const std::string &name, std::size_t line) {
  // The "-" that stands for no map is refused as a graph name.
  if (path.empty() || path == "-") fail(name, line, "a graph file name is empty");
  // Names are later passed to system calls as C strings, which would end at the NUL and open a
  // different file.
  if (path.find('\0') != std::string::npos || map.find('\0') != std::string::npos)
    fail(name, line, "a file name holds a NUL byte");
  return GraphFile{path, map == "-" ? std::string() : map};
}

// Calls onFields(fields, line number) for every line that is not skipped.
template <typename F>
void eachLine(std::string_view text, F onFields) {
  std::size_t lineNumber = 0;
  // A last line without a line feed is still handled: nl becomes the text size and pos moves past
  // it. Skipped lines are counted too, so the numbers match those of an editor.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    ++lineNumber;
    std::vector<std::string> f = fields(text.substr(pos, nl - pos));
    if (!f.empty()) onFields(f, lineNumber);
    pos = nl + 1;
  }
}

}  // namespace

std::vector<GraphPair> parseManifest(std::string_view text, const std::string &name) {
  std::vector<GraphPair> pairs;
  eachLine(text, [&](const std::vector<std::string> &f, std::size_t line) {
    if (f.size() != 2 && f.size() != 4)
      fail(name, line,
           "expected PATTERN TARGET [PATTERN_MAP TARGET_MAP], found " + std::to_string(f.size()) + " field" +
               (f.size() == 1 ? "" : "s"));
    std::string none;
    pairs.push_back(GraphPair{graphFile(f[0], f.size() == 4 ? f[2] : none, name, line),
                             graphFile(f[1], f.size() == 4 ? f[3] : none, name, line)});
  });
  return pairs;
}

std::vector<GraphFile> parseGraphList(std::string_view text, const std::string &name) {
  std::vector<GraphFile> graphs;
  eachLine(text, [&](const std::vector<std::string> &f, std::size_t line) {
    // Only the upper limit needs a test, as eachLine passes on no empty field list and f[0]
    // therefore exists.
    if (f.size() > 2) fail(name, line, "expected GRAPH [MAP], found " + std::to_string(f.size()) + " fields");
    graphs.push_back(graphFile(f[0], f.size() == 2 ? f[1] : std::string(), name, line));
  });
  return graphs;
}

PairTable PairTable::listed(std::vector<GraphPair> pairs) {
  PairTable t;
  t.listed_ = std::move(pairs);
  return t;
}

PairTable PairTable::crossed(std::vector<GraphFile> patterns, std::vector<GraphFile> targets) {
  PairTable t;
  t.crossed_ = true;
  t.patterns_ = std::move(patterns);
  t.targets_ = std::move(targets);
  return t;
}

std::size_t PairTable::size() const { return crossed_ ? patterns_.size() * targets_.size() : listed_.size(); }

// The index must be below size(); nothing checks it, and with no patterns the division would be by
// zero. With 3 patterns, index 7 is pattern 7 % 3 = 1 in target 7 / 3 = 2.
GraphPair PairTable::at(std::size_t index) const {
  if (!crossed_) return listed_[index];
  return GraphPair{patterns_[index % patterns_.size()], targets_[index / patterns_.size()]};
}

namespace {

// A map given explicitly is kept, even if another lies beside the graph.
void takeMapBeside(GraphFile &graph) {
  if (!graph.map.empty()) return;
  std::string map = graph.path;
  // "a.gml" looks for "a.map.json" and "a.txt" for "a.txt.map.json". The length test leaves a file
  // called just ".gml" with its whole name.
  if (map.size() > 4 && map.compare(map.size() - 4, 4, ".gml") == 0) map.resize(map.size() - 4);
  map += ".map.json";
  struct stat info;
  // Any stat error counts as no map, and so does a directory or other special file of that name.
  if (::stat(map.c_str(), &info) == 0 && S_ISREG(info.st_mode)) graph.map = std::move(map);
}

}  // namespace

// A table fills either the pair list or the two graph lists, so the loops over the others do
// nothing.
void PairTable::useMapsBeside() {
  for (GraphPair &p : listed_) {
    takeMapBeside(p.pattern);
    takeMapBeside(p.target);
  }
  for (GraphFile &g : patterns_) takeMapBeside(g);
  for (GraphFile &g : targets_) takeMapBeside(g);
}

std::string readTextFile(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PairListError(path + ": cannot be opened: " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved before close, which may overwrite errno.
      int error = errno;
      ::close(fd);
      throw PairListError(path + ": cannot be read: " + std::strerror(error));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace matchpairs
