#include "palette.h"

namespace picture {

const char *solutionColour(std::size_t index) {
  // Vermillion, blue, bluish green, reddish purple, orange, sky blue, then a
  // dark purple and a brown.
  static const char *const kPalette[kPaletteSize] = {"#d55e00", "#0072b2", "#009e73", "#cc79a7",
                                                     "#e69f00", "#56b4e9", "#6a3d9a", "#8c510a"};
  return kPalette[index % kPaletteSize];
}

}  // namespace picture
