/*
 * Feeds text to the parser through temporary files and turns a thrown ConversionError into an
 * Outcome; other exceptions pass through, and messages is cleared before each call, so err holds
 * that call's text only.
 */
#include "harness.h"

#include "graph_reader.h"

FILE *fileWith(const std::string &bytes) {
  FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

Outcome ReaderTest::capture(const std::function<void()> &call) {
  messages.clear();
  Outcome outcome{-1, {}};
  try {
    call();
  } catch (const ConversionError &error) {
    outcome.status = error.status();
    messages += error.message();
  }
  outcome.err = messages;
  return outcome;
}

Outcome ReaderTest::parseText(const std::string &text) {
  FILE *file = fileWith(text);
  Outcome outcome = capture([&] { parseFile(c, file, "text"); });
  std::fclose(file);
  return outcome;
}

Outcome ReaderTest::parseWeights(OptionalData *system, const std::string &text) {
  system->beingRead = 1;
  Outcome outcome = parseText(text);
  system->beingRead = 0;
  // Sizes the counters by the name lists, so it has to follow the parse, even a failed one.
  for (OptionalData *s : c.weightSystems) {
    s->nodeWeightUses.assign(s->nodeWeightNames.size(), 0);
    s->edgeWeightUses.assign(s->edgeWeightNames.size(), 0);
  }
  return outcome;
}
