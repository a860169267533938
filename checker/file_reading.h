// Reading one file for the checks, through the converter's reading library:
// every token the scanner reads in it, and the records the grammar accepts,
// with the problems that stop the reading as findings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_model.h"
#include "findings.h"
#include "source_text.h"
#include "tokens.h"

// The form a file is read in: as corvel reads the argument at that place, or,
// for Either, the form its first word announces.
enum class FileRole { Either, Graph, Weights };

struct CheckedFile {
  std::unique_ptr<SourceText> text;  // absent when the file could not be read
  std::vector<TokenEvent> tokens;    // every token of the file, as the scanner reads it
  FileModel model;                   // complete when the reading reached the end without an error
  FileRole role = FileRole::Either;  // the role it was read in (never Either once read)
  // The reader's refusal of records that the checks examine themselves
  // (feature counts, identifiers): reported only when they find no error.
  std::optional<Finding> readerVerdict;
};

// Reads the file at `path` (a read failure is a finding on the whole file).
CheckedFile readChecked(const std::string &path, FileRole role, Report &report);
// Reads `bytes` as if they were the file `path`.
CheckedFile readCheckedBytes(const std::string &path, std::string bytes, FileRole role, Report &report);
