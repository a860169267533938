/*
 * Cuts one fuzz input into up to four file views and bounds the model size by counting keywords;
 * the views point into the caller's bytes, which must outlive them.
 */
#include "converter_input.h"

namespace {

std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

}  // namespace

ConverterInput splitConverterInput(std::string_view bytes) {
  std::string_view parts[4];
  std::size_t nbParts = 0;
  // Stopping at three cuts leaves parts[3] for the rest.
  while (nbParts < 3) {
    std::size_t at = bytes.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    parts[nbParts++] = bytes.substr(0, at);
    bytes.remove_prefix(at + kFileSeparator.size());
  }
  parts[nbParts++] = bytes;

  ConverterInput input;
  input.pattern = parts[0];
  if (nbParts > 1) input.target = parts[1];
  if (nbParts > 2) input.distanceWeights = parts[2];
  if (nbParts > 3) input.creationWeights = parts[3];
  return input;
}

// With 2 and 3 "node", 1 and 4 "edge": 2 * 3 + 1 * 4 = 10.
std::size_t modelEntriesBound(const ConverterInput &input) {
  return occurrences(input.pattern, "node") * occurrences(input.target, "node") +
         occurrences(input.pattern, "edge") * occurrences(input.target, "edge");
}
