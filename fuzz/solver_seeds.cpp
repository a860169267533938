// Seed inputs for the solver's fuzzers: random small cost models in the
// converter's form, made by the tests' own generator, on a fixed seed.
// Usage: solver_seeds OUT_DIR COUNT [--options]
//   --options puts the option byte of solver_search_fuzz before each model.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "brute_force.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: solver_seeds OUT_DIR COUNT [--options]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int count = std::atoi(argv[2]);
  const bool withOptions = argc > 3 && std::strcmp(argv[3], "--options") == 0;
  std::mt19937 rng(20261217);
  for (int i = 0; i < count; ++i) {
    kestrel::test::RandomShape shape;
    shape.cheapDeletions = i % 3 != 0;
    shape.mixedMagnitudes = i % 4 == 1;
    std::string text = kestrel::test::modelText(kestrel::test::randomModel(rng, shape));
    if (withOptions) text.insert(text.begin(), static_cast<char>(rng() & 0xff));
    std::string path = dir + "/random-" + std::to_string(i);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
