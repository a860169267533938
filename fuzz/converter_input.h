// How one fuzz input carries corvel's input files.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Placed between two files of one input. The scanner drops '@' (it begins no
// token), so a separator damaged by mutation is just more noise in a file.
inline constexpr std::string_view kFileSeparator = "\n@@@@\n";

struct ConverterInput {
  std::string_view pattern;
  std::string_view target;
  std::optional<std::string_view> distanceWeights;
  std::optional<std::string_view> creationWeights;  // only with distance weights
};

// Splits at the first three separators; the last part keeps any further ones.
ConverterInput splitConverterInput(std::string_view bytes);

// An upper bound of the distance entries the cost model can hold: node blocks
// need the keyword "node", edge blocks "edge", so the products of their counts
// in the two graph files bound N1 x N2 + E1 x E2.
std::size_t modelEntriesBound(const ConverterInput &input);

// Inputs above this are skipped, so that no input spends its time writing a
// huge matrix (64k entries are about a megabyte of text).
inline constexpr std::size_t kMaxModelEntries = 1 << 16;
