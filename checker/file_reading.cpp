/*
 * Loads a file into memory and passes it through the reader twice: a scan that collects the
 * tokens, then the grammar, which decides how many of them can be turned into records. The second
 * pass only counts tokens, and that count cuts the list from the first. Both passes read the same
 * in-memory copy, rewound before each, so pipes work and the file cannot change in between.
 * Failures become findings in the report, and what was read up to that point is still returned.
 */
#include "file_reading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "graph_reader.h"
#include "syntax_message.h"

namespace {

// These strings are compared with the kind names the reader gives in its tokens and syntax errors.
// A name without an entry here is dropped from the token list and from the expected kinds of a
// message.
constexpr std::pair<std::string_view, TokenKind> kTokenNames[] = {
    {"END_OF_INPUT", TokenKind::EndOfInput},
    {"GRAPH", TokenKind::Graph},
    {"DIRECTED", TokenKind::Directed},
    {"NODE", TokenKind::Node},
    {"EDGE", TokenKind::Edge},
    {"OPEN_BRACKET", TokenKind::OpenBracket},
    {"CLOSE_BRACKET", TokenKind::CloseBracket},
    {"ID", TokenKind::Id},
    {"SOURCE", TokenKind::Source},
    {"TARGET", TokenKind::Target},
    {"NAME", TokenKind::Name},
    {"INTEGER", TokenKind::Integer},
    {"REAL", TokenKind::Real},
    {"NODES_FEATURES_WEIGHTS", TokenKind::NodesFeaturesWeights},
    {"EDGES_FEATURES_WEIGHTS", TokenKind::EdgesFeaturesWeights},
};

std::optional<TokenKind> kindNamed(std::string_view name) {
  for (const auto &[text, kind] : kTokenNames)
    if (text == name) return kind;
  return std::nullopt;
}

// The bytes in a file of their own in memory, which the reader reads through
// its descriptor as often as needed.
class MemoryFile {
 public:
  // A failure leaves file_ null, which callers see as a null result of rewound().
  explicit MemoryFile(const std::string &bytes) {
    int fd = memfd_create("graphcheck", MFD_CLOEXEC);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < bytes.size()) {
      // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a
      // call interrupted by a signal is repeated.
      ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return;
      }
      written += static_cast<std::size_t>(n);
    }
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; if it fails, the
    // descriptor must be closed here.
    file_ = fdopen(fd, "r");
    if (file_ == nullptr) ::close(fd);
  }
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;

  // The stream, positioned at the first byte; null when it could not be made.
  FILE *rewound() {
    // This moves the descriptor and not the stream's buffer, which is enough for a reader that
    // takes its bytes from the descriptor.
    if (file_ != nullptr && lseek(fileno(file_), 0, SEEK_SET) != 0) return nullptr;
    return file_;
  }

 private:
  FILE *file_ = nullptr;
};

// A message of the reader as one line: its line ends and leading blanks gone.
std::string oneLine(const std::string &message) {
  std::string out;
  for (char c : message)
    if (c != '\n') out += c;
  return out;
}

// Keeps every token the scanner reads; each grammar code's kind is looked up
// by name once.
TokenObserver collector(std::vector<TokenEvent> &tokens) {
  struct Kinds {
    // An empty entry can mean a code not yet looked up or one without a known name; `looked` tells
    // the two apart.
    std::array<std::optional<TokenKind>, 512> byCode;
    std::array<bool, 512> looked{};
  };
  // The cache is held by a shared pointer, so copies of the observer use the same one. `tokens` is
  // held by reference and must outlive them all.
  return [&tokens, kinds = std::make_shared<Kinds>()](const Token &token) {
    std::optional<TokenKind> kind;
    if (token.kind >= 0 && token.kind < 512) {
      const auto code = static_cast<std::size_t>(token.kind);
      if (!kinds->looked[code]) {
        kinds->byCode[code] = kindNamed(token.kindName);
        kinds->looked[code] = true;
      }
      kind = kinds->byCode[code];
    } else {
      // Codes outside 0 to 511 have no place in the cache and are looked up each time.
      kind = kindNamed(token.kindName);
    }
    if (kind)
      tokens.push_back({*kind, static_cast<std::uint32_t>(token.length), static_cast<std::size_t>(token.offset)});
  };
}

// Such an error is known only by its wording and by having no syntax details, so a change of the
// reader's message text must be matched here.
bool isIntegerRange(const ConversionError &e) {
  return e.status() == kStatusParseError && !e.syntax && e.message().find("integer out of range") != std::string::npos;
}

// A negative offset stands for the end of the text, and larger ones are clamped to it: in a text
// of 120 bytes, both -1 and 500 give 120.
Place errorPlace(const SourceText &text, const ConversionError &e) {
  std::size_t offset = e.offset < 0 ? text.size() : static_cast<std::size_t>(e.offset);
  return placeIn(text, std::min(offset, text.size()));
}

void reportSyntax(const SourceText &text, const ConversionError &e, std::span<const TokenEvent> tokens,
                  Report &report) {
  const Place place = errorPlace(text, e);
  // The last token the grammar received is the one that did not fit. It is the fallback for when
  // the error names no kind known here.
  TokenKind found = tokens.empty() ? TokenKind::EndOfInput : tokens.back().kind;
  std::vector<TokenKind> expected;
  if (e.syntax) {
    if (std::optional<TokenKind> kind = kindNamed(e.syntax->found)) found = *kind;
    for (const std::string &name : e.syntax->expected)
      if (std::optional<TokenKind> kind = kindNamed(name)) expected.push_back(*kind);
  }
  const std::size_t length = e.length > 0 ? static_cast<std::size_t>(e.length) : 0;
  report.error(place, syntaxMessage(found, text.slice(*place.offset, length), expected));
}

}  // namespace

CheckedFile readCheckedBytes(const std::string &path, std::string bytes, FileRole role, Report &report) {
  CheckedFile checked;
  // The text lives on the heap because places keep its address, which must stay the same when the
  // CheckedFile is moved.
  checked.text = std::make_unique<SourceText>(path, std::move(bytes));
  const SourceText &text = *checked.text;
  MemoryFile memory(text.bytes());
  if (memory.rewound() == nullptr) {
    report.error(Place{nullptr, path, std::nullopt}, std::string("cannot be checked: ") + std::strerror(errno));
    return checked;
  }
  GraphReader reader([](std::string_view) {});

  // Every token of the file, for the text checks; an integer out of range
  // stops the scanner and is the last token, with nothing scanned after it.
  checked.tokens.reserve(text.size() / 4 + 16);  // about one token in five bytes in common files
  try {
    reader.scanTokens(InputFile{memory.rewound(), path}, collector(checked.tokens));
    // Makes sure the list ends with EndOfInput, so front() below is valid even for an empty file,
    // which gets a single token at offset 0.
    if (checked.tokens.empty() || checked.tokens.back().kind != TokenKind::EndOfInput)
      checked.tokens.push_back({TokenKind::EndOfInput, 0, text.size()});
  } catch (const ConversionError &e) {
    // After any other scan error there is no model and the role stays Either, though the text and
    // the tokens so far are kept.
    if (!isIntegerRange(e)) {
      report.error(errorPlace(text, e), oneLine(e.message()));
      return checked;
    }
    checked.tokens.push_back({TokenKind::Integer, static_cast<std::uint32_t>(e.length),
                              static_cast<std::size_t>(e.offset)});
  }

  const TokenKind first = checked.tokens.front().kind;
  // Anything that does not begin with nodes_features_weights is read as a graph, an empty file
  // included.
  if (role == FileRole::Either) role = first == TokenKind::NodesFeaturesWeights ? FileRole::Weights : FileRole::Graph;
  checked.role = role;
  // A file of the wrong form skips the grammar, which would only add a syntax error at its first
  // word. Its records are still taken from the tokens, but `complete` stays false, which keeps it
  // out of the checks between files.
  if (role == FileRole::Graph && first == TokenKind::NodesFeaturesWeights) {
    report.error(placeIn(text, checked.tokens.front().offset),
                 "a weights file where a graph file is expected: a graph file begins with 'graph ['");
    checked.model = modelFromTokens(checked.tokens, text.bytes());
    return checked;
  }
  if (role == FileRole::Weights && first == TokenKind::Graph) {
    report.error(placeIn(text, checked.tokens.front().offset),
                 "a graph file where a weights file is expected: a weights file begins with 'nodes_features_weights'");
    checked.model = modelFromTokens(checked.tokens, text.bytes());
    return checked;
  }

  // The grammar. It reads the same tokens as the scan above, so the tokens
  // it received are the first `parsed` of them.
  std::size_t parsed = 0;
  reader.setTokenObserver([&parsed](const Token &) { parsed += 1; });
  const std::span<const TokenEvent> all(checked.tokens);
  try {
    if (role == FileRole::Graph)
      reader.readGraph(InputFile{memory.rewound(), path});
    else
      reader.readWeights(InputFile{memory.rewound(), path}, WeightRole::distance);
    checked.model = modelFromTokens(all, text.bytes());
    checked.model.complete = true;
  } catch (const ConversionError &e) {
    if (e.status() == kStatusRejected) {
      // Feature counts and identifiers, which the checks find all of: the
      // records of the whole file, as its tokens give them.
      checked.model = modelFromTokens(all, text.bytes());
      checked.model.complete = true;
      checked.readerVerdict = Finding{errorPlace(text, e), Severity::Error, oneLine(e.message()), {}};
      return checked;
    }
    // If the grammar stops at its 12th token, `parsed` is 12: the 12th goes into the message and
    // the first 11 become records. The min keeps first() within the list should the counts differ.
    std::span<const TokenEvent> accepted = all.first(std::min(parsed, all.size()));
    if (e.status() == kStatusParseError && !isIntegerRange(e)) {
      reportSyntax(text, e, accepted, report);
      if (!accepted.empty()) accepted = accepted.first(accepted.size() - 1);  // the token that did not fit
    } else if (!isIntegerRange(e)) {
      report.error(errorPlace(text, e), oneLine(e.message()));
    }
    checked.model = modelFromTokens(accepted, text.bytes());
  }
  return checked;
}

CheckedFile readChecked(const std::string &path, FileRole role, Report &report) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  struct stat status;
  // The size is only a hint to avoid regrowing the string. The loop below reads until read returns
  // 0, so pipes and files that grow are read in full.
  if (error == 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  while (error == 0) {
    char block[65536];
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  if (error != 0) {
    report.error(Place{nullptr, path, std::nullopt}, std::string("cannot be read: ") + std::strerror(error));
    // The empty result has a null text, which callers test before using anything else in it.
    return {};
  }
  return readCheckedBytes(path, std::move(bytes), role, report);
}
