/*
 * Drives parseOptions with argument lists written in the tests and checks the Options it fills in
 * or the UsageError it throws. The helper parsed builds the argv, and refusal turns the outcome
 * into a string, so that accepted and refused command lines can be compared alike. The last test
 * covers the file names used when each solution gets its own picture.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using picture::Options;
using picture::parseOptions;
using picture::UsageError;

Options parsed(std::initializer_list<const char *> args) {
  // The arguments follow a program name, as in the argv that main receives.
  std::vector<const char *> argv{"draw-matches"};
  argv.insert(argv.end(), args);
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

std::string refusal(std::initializer_list<const char *> args) {
  try {
    parsed(args);
  } catch (const UsageError &error) {
    return error.what();
  }
  // No expected message occurs in this text, so a command line accepted by mistake fails the
  // comparison and shows up in its output.
  return "(accepted)";
}

TEST(CommandLine, Defaults) {
  Options o = parsed({"p.gml", "t.gml"});
  EXPECT_EQ(o.patternFile, "p.gml");
  EXPECT_EQ(o.targetFile, "t.gml");
  EXPECT_EQ(o.solutionsFile, "-");
  EXPECT_EQ(o.output, "");
  EXPECT_FALSE(o.each);
  EXPECT_TRUE(o.ranks.empty());
  EXPECT_EQ(o.placement.xFeature, "x");
  EXPECT_EQ(o.placement.yFeature, "y");
  EXPECT_FALSE(o.placement.featuresNamed || o.placement.layout || o.placement.yDown);
}

TEST(CommandLine, EveryOptionInShortLongAndInlineForms) {
  Options o = parsed({"-o", "out.svg", "--each", "-s", "3,1-2,2", "--x=px", "-y", "py", "--y-down", "--pattern-map",
                      "p.json", "--target-map=t.json", "p.gml", "t.gml", "sol.txt"});
  EXPECT_EQ(o.output, "out.svg");
  EXPECT_TRUE(o.each);
  // Ranks come out sorted and without duplicates: 3, then 1-2, then 2 again gives 1, 2, 3.
  EXPECT_EQ(o.ranks, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(o.placement.xFeature, "px");
  EXPECT_EQ(o.placement.yFeature, "py");
  EXPECT_TRUE(o.placement.featuresNamed);
  EXPECT_TRUE(o.placement.yDown);
  EXPECT_EQ(o.patternMap, "p.json");
  EXPECT_EQ(o.targetMap, "t.json");
  EXPECT_EQ(o.solutionsFile, "sol.txt");

  // After "--" a leading dash no longer marks an option, so "-p.gml" is taken as the pattern file.
  o = parsed({"--output", "o.svg", "--solutions", "4", "--layout", "--", "-p.gml", "t.gml", "-"});
  EXPECT_EQ(o.ranks, std::vector<int>{4});
  EXPECT_TRUE(o.placement.layout);
  EXPECT_EQ(o.patternFile, "-p.gml");
  EXPECT_EQ(o.solutionsFile, "-");
  EXPECT_TRUE(parsed({"--help"}).help);
}

TEST(CommandLine, RefusesWhatCannotBeMeant) {
  struct Case {
    std::initializer_list<const char *> args;
    // Only a part of the message is needed, since the loop below searches for it within the whole
    // text.
    const char *message;
  } cases[] = {
      {{"p.gml"}, "expected a pattern file, a target file and optionally a solutions file, got 1 file names"},
      {{"a", "b", "c", "d"}, "got 4 file names"},
      {{"--colour", "a", "b"}, "unknown option '--colour'"},
      {{"a", "b", "-o"}, "option -o needs a value"},
      {{"--each=yes", "a", "b"}, "option --each takes no value"},
      {{"--each", "a", "b"}, "option --each needs --output FILE"},
      {{"-s", "0", "a", "b"}, "option --solutions needs ranks such as 1,3 or 2-4, not '0'"},
      {{"-s", "1,,2", "a", "b"}, "not '1,,2'"},
      {{"-s", "x", "a", "b"}, "not 'x'"},
      {{"-s", "3-1", "a", "b"}, "'3-1' is not a range from low to high"},
      {{"-s", "1-99999999", "a", "b"}, "is not a range from low to high"},
      {{"--layout", "-x", "px", "a", "b"}, "--layout ignores coordinates"},
  };
  for (const Case &c : cases) EXPECT_NE(refusal(c.args).find(c.message), std::string::npos) << c.message << ": " << refusal(c.args);
}

TEST(CommandLine, EachPictureIsNamedAfterItsRank) {
  EXPECT_EQ(picture::eachOutputName("out.svg", 3), "out-3.svg");
  // A dot in a directory name, or one that starts the file name, begins no extension; the rank
  // then goes at the very end.
  EXPECT_EQ(picture::eachOutputName("dir.v2/out", 1), "dir.v2/out-1");
  EXPECT_EQ(picture::eachOutputName("dir/.svg", 2), "dir/.svg-2");
  EXPECT_EQ(picture::eachOutputName("a.b.svg", 12), "a.b-12.svg");
}

}  // namespace
