// Findings of the checker and their report in the form compilers use,
// FILE:LINE:COLUMN: severity: message, which editors can jump to.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "source_text.h"

enum class Severity { Note, Warning, Error };

// A place in one of the checked files. Without an offset it stands for the
// file as a whole (a file that cannot be read).
struct Place {
  const SourceText *file = nullptr;
  std::string path;  // the file's name as given, also when it could not be read
  std::optional<std::size_t> offset;
};

struct Finding {
  Place place;
  Severity severity;
  std::string message;
  // Further places the message refers to ("first defined here"), each
  // printed as a note line after the finding.
  std::vector<std::pair<Place, std::string>> notes;
};

Place placeIn(const SourceText &file, std::size_t offset);

class Report {
 public:
  void add(Finding finding);
  void error(const Place &place, std::string message);
  void warning(const Place &place, std::string message);

  const std::vector<Finding> &findings() const { return findings_; }
  std::size_t count(Severity severity) const;

  // Every finding, the files in the order of `paths`, each file's findings
  // in the order of their position (the order found where positions tie).
  void print(std::ostream &out, const std::vector<std::string> &paths) const;

  // 0 no finding above a note, 1 warnings only, 2 at least one error.
  int exitStatus() const;

 private:
  std::vector<Finding> findings_;
};

// "path:LINE:COLUMN" of a place, or "path" for a whole file.
std::string placeText(const Place &place);
