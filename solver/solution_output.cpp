#include "solution_output.h"

#include <cstdio>
#include <vector>

namespace kestrel {
namespace {

void appendList(std::string &out, const char *name, const std::vector<int> &images) {
  out += name;
  for (int v : images) {
    out += ' ';
    if (v < 0)
      out += '-';
    else
      out += std::to_string(v);
  }
  out += '\n';
}

}  // namespace

std::string formatSolution(int index, bool optimal, double cost, const Matching &m) {
  std::string out = "solution " + std::to_string(index) + "\n";
  out += optimal ? "status optimal\n" : "status feasible\n";
  char buf[400];
  std::snprintf(buf, sizeof buf, "cost %f\n", cost);
  out += buf;
  appendList(out, "nodes", m.nodes);
  appendList(out, "edges", m.edges);
  return out;
}

}  // namespace kestrel
