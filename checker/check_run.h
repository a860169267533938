// One run of the checker: the files read, each checked by itself, then the
// checks between them, then the report.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "file_reading.h"
#include "findings.h"

struct FileToCheck {
  std::string path;
  FileRole role = FileRole::Either;
  std::optional<std::string> bytes;  // the file's content, in place of reading `path`
};

struct CheckOutcome {
  Report report;
  std::vector<std::string> paths;  // in the order given
  std::vector<CheckedFile> files;  // in the same order
};

// Plain mode: every file by itself, and every weights file's names against
// the features of all the graph files. Pair mode (`pair`): the files are
// corvel's arguments, PATTERN TARGET [DISTANCE_WEIGHTS [CREATION_WEIGHTS]],
// read in those roles, and the pattern is also compared with the target.
CheckOutcome checkFiles(const std::vector<FileToCheck> &files, bool pair);

// The findings, then (with `summaries`) one summary per file read.
void printOutcome(std::ostream &out, const CheckOutcome &outcome, bool summaries);
