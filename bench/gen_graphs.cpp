// Writes a large graph file for the converter benchmark: N nodes with the
// features type (integer), size and area (reals), then E edges between random
// nodes with the features length and angle. Node identifiers equal positions.
//
// Usage: gen_graphs OUTPUT NODES EDGES SEED
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

long parseCount(const char *text) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 2000000000L) {
    std::fprintf(stderr, "gen_graphs: bad count \"%s\"\n", text);
    std::exit(2);
  }
  return v;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_graphs OUTPUT NODES EDGES SEED\n");
    return 2;
  }
  const long nodes = parseCount(argv[2]);
  const long edges = parseCount(argv[3]);
  if (edges > 0 && nodes == 0) {
    std::fprintf(stderr, "gen_graphs: edges need nodes\n");
    return 2;
  }
  std::mt19937_64 rng(std::strtoull(argv[4], nullptr, 10));
  FILE *out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "gen_graphs: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

  std::fprintf(out, "graph [\n  directed 0\n");
  for (long i = 0; i < nodes; ++i) {
    const unsigned type = static_cast<unsigned>(rng() % 10);
    const double size = static_cast<double>(rng() % 100000) / 1000.0;
    const double area = static_cast<double>(rng() % 5000) / 100.0;
    std::fprintf(out, "  node [ id %ld type %u size %.3f area %.2f ]\n", i, type, size, area);
  }
  for (long i = 0; i < edges; ++i) {
    const long source = static_cast<long>(rng() % static_cast<std::uint64_t>(nodes));
    const long target = static_cast<long>(rng() % static_cast<std::uint64_t>(nodes));
    const double length = static_cast<double>(rng() % 100000) / 1000.0;
    const double angle = static_cast<double>(rng() % 6284) / 1000.0 - 3.142;
    std::fprintf(out, "  edge [ source %ld target %ld length %.3f angle %.3f ]\n", source, target, length,
                 angle);
  }
  std::fprintf(out, "]\n");
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "gen_graphs: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
