// graphcheck: reads graph and weights files as corvel reads them and reports
// every problem where it stands.
#include <iostream>
#include <string>
#include <vector>

#include "check_run.h"
#include "command_line.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine line;
  std::string problem;
  if (!parseCommandLine(args, line, problem)) {
    std::cerr << "graphcheck: " << problem << '\n' << kUsage;
    return kStatusUsage;
  }
  if (line.help) {
    std::cout << kUsage;
    return 0;
  }
  CheckOutcome outcome = checkFiles(line.files, line.pair);
  printOutcome(std::cout, outcome, line.summaries);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "graphcheck: the report could not be written\n";
    return kStatusUsage;
  }
  return outcome.report.exitStatus();
}
