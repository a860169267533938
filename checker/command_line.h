// graphcheck's command line.
#pragma once

#include <string>
#include <vector>

#include "check_run.h"

inline constexpr int kStatusUsage = 3;

struct CommandLine {
  std::vector<FileToCheck> files;
  bool pair = false;
  bool summaries = true;
  bool help = false;
};

extern const char kUsage[];

// The request of `args` (without the program name); false when they do not
// form one, with the reason in `problem`.
bool parseCommandLine(const std::vector<std::string> &args, CommandLine &line, std::string &problem);
