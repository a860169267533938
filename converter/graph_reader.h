// Reading graph files and weights files: the one way every program of the
// toolchain reads them.
//
// A GraphReader is one reading context: its own scanner, parser state and
// records. Any number of readers may live at once and be used from different
// threads at the same time; nothing is shared between them. A reader never
// ends the process and never prints on its own: messages go to the
// diagnostics sink it was given, and a failed read throws ConversionError.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cost_figures.h"
#include "exit_status.h"
#include "model_writer.h"
#include "records.h"

// Receives every message a reader writes, in order: warnings, notes and the
// reports of unused weights. Each call carries whole lines (the texts corvel
// writes on standard error, byte for byte).
using Diagnostics = std::function<void(std::string_view text)>;
// The sink corvel uses: every text written to standard error as it comes.
void writeToStandardError(std::string_view text);

// One token as the parser receives it. `text`, `name` and the token itself
// are valid only during the call that hands it over.
struct Token {
  int kind;                   // the grammar's token code (0 at the end of the file)
  std::string_view kindName;  // "GRAPH", "NAME", "INTEGER", ..., "END_OF_INPUT"
  long long offset;           // byte offset of its first character in the file
  int length;                 // bytes it covers (0 at the end of the file)
  std::string_view text;      // the matched characters
  double value;               // INTEGER, REAL and DIRECTED: the value; otherwise 0
};
using TokenObserver = std::function<void(const Token &token)>;

// Where a syntax error was found.
struct SyntaxErrorDetail {
  std::string found;                  // the token's grammar name ("END_OF_INPUT" at the end)
  std::vector<std::string> expected;  // the grammar names of the tokens that could have stood there
};

// A read (or a model write) that failed. message() is the exact text corvel
// writes on standard error, status() the status it ends with (exit_status.h).
class ConversionError : public std::exception {
 public:
  ConversionError(int status, std::string message) : status_(status), message_(std::move(message)) {}
  const char *what() const noexcept override { return message_.c_str(); }
  int status() const { return status_; }
  const std::string &message() const { return message_; }

  // Where it happened, when a file was being read: its name as given to the
  // reader, and the byte offset and length of the last token scanned
  // (offset -1 when no file was being read).
  std::string file;
  long long offset = -1;
  int length = 0;
  // Present for syntax errors detected by the grammar.
  std::optional<SyntaxErrorDetail> syntax;

 private:
  int status_;
  std::string message_;
};

// A stream to read and the name messages give it. The reader neither opens
// nor closes it, and reads it through its file descriptor from the current
// position.
struct InputFile {
  FILE *file = nullptr;
  std::string name;
};

// The files of one conversion; absent weights files have no stream.
struct ConversionFiles {
  InputFile pattern;
  InputFile target;
  InputFile distanceWeights;
  InputFile creationWeights;
};

// What a conversion reads. The weight systems' position bindings point into
// the systems themselves, which therefore stay where they are (held by
// pointer); the whole is movable.
struct Conversion {
  Graph graph1;  // pattern
  Graph graph2;  // target
  std::unique_ptr<OptionalData> distanceWeights;
  std::unique_ptr<OptionalData> creationWeights;
};

enum class WeightRole { distance, creation };

struct ReaderContext;

class GraphReader {
 public:
  explicit GraphReader(Diagnostics diagnostics = writeToStandardError);
  ~GraphReader();
  GraphReader(GraphReader &&) noexcept;
  GraphReader &operator=(GraphReader &&) noexcept;

  // Called with every token the parser receives, or no longer with nullptr.
  void setTokenObserver(TokenObserver observer);

  // One graph file alone (no weight system bound). Edge ends are resolved
  // to node positions.
  Graph readGraph(const InputFile &input);
  Graph readGraph(const std::string &path);
  // One weights file alone: names, weights, defaults and scalars (the
  // scalars start at 0 for distances, 1e9 for creation costs).
  OptionalData readWeights(const InputFile &input, WeightRole role);
  OptionalData readWeights(const std::string &path, WeightRole role);
  // Pattern, target and weights exactly as corvel reads them: weights files
  // first, then both graphs, then the checks between the two graphs. The
  // warnings go to the diagnostics sink as they arise.
  Conversion readConversion(const ConversionFiles &files);
  // The same from paths (an empty weights path: no such file); a file that
  // cannot be opened fails with status 255 and corvel's message for it.
  Conversion readConversion(const std::string &pattern,
                            const std::string &target,
                            const std::string &distanceWeights = "",
                            const std::string &creationWeights = "");
  // Every token of a file, in order, up to the end of the file, without the
  // grammar (no record is touched).
  void scanTokens(const InputFile &input, const TokenObserver &observer);

 private:
  std::unique_ptr<ReaderContext> context_;
};

// The warnings about listed weights that no feature used, as corvel writes
// them after the model (nothing for a system whose file was not given).
void reportUnusedWeights(const Conversion &conversion, const Diagnostics &diagnostics);
