// kestrel's cost-model reader on arbitrary bytes. It must accept or reject
// every text with a ModelError, and never crash, hang or allocate more than
// the text can hold. A model it accepts must come back unchanged when written
// again as the converter writes it and read once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brute_force.h"
#include "cost_model.h"

namespace {

[[noreturn]] void failCheck(const char *what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

bool sameLayout(const kestrel::CostModel &a, const kestrel::CostModel &b) {
  auto sameGraph = [](const kestrel::GraphCosts &x, const kestrel::GraphCosts &y) {
    return x.nodeCount() == y.nodeCount() && x.edgeSource == y.edgeSource && x.edgeTarget == y.edgeTarget &&
           x.edgeCount() == y.edgeCount();
  };
  return sameGraph(a.pattern, b.pattern) && sameGraph(a.target, b.target) &&
         a.nodeDistance.size() == b.nodeDistance.size() && a.edgeDistance.size() == b.edgeDistance.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  kestrel::CostModel model;
  try {
    model = kestrel::parseCostModel(text);
  } catch (const kestrel::ModelError &) {
    return 0;
  }
  if (model.nodeDistance.size() != static_cast<std::size_t>(model.pattern.nodeCount()) * model.target.nodeCount() ||
      model.edgeDistance.size() != static_cast<std::size_t>(model.pattern.edgeCount()) * model.target.edgeCount())
    failCheck("accepted a model whose matrices do not fit its graphs");

  // Figures are written with six decimals, so a second round must be exact.
  std::string written = kestrel::test::modelText(model);
  kestrel::CostModel again;
  try {
    again = kestrel::parseCostModel(written);
  } catch (const kestrel::ModelError &e) {
    std::fprintf(stderr, "fuzz: %s\n", e.what());
    failCheck("rejected the converter's form of a model it accepted");
  }
  if (!sameLayout(model, again) || kestrel::test::modelText(again) != written)
    failCheck("a model read, written and read again changed");
  return 0;
}
