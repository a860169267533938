// The colours of a picture: a neutral grey for the target, and one colour per
// drawn solution from a fixed palette chosen to stay apart from each other on
// white and for the common forms of colour blindness.
#pragma once

#include <cstddef>

namespace picture {

inline constexpr std::size_t kPaletteSize = 8;

// The colour of the index-th drawn solution ("#rrggbb"); after kPaletteSize
// solutions the palette starts again.
const char *solutionColour(std::size_t index);

inline constexpr const char *kTargetEdgeColour = "#b4b4b4";
inline constexpr const char *kTargetNodeColour = "#8c8c8c";
inline constexpr const char *kLabelColour = "#6e6e6e";
inline constexpr const char *kDeletedColour = "#9a9a9a";
inline constexpr const char *kTextColour = "#202020";

}  // namespace picture
