/*
 * Checks how command lines become Options: defaults and accepted spellings field by field, then
 * malformed lines that must throw UsageError. Both tests go through one helper, which supplies the
 * program name so that cases list only the arguments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options.h"

namespace kestrel {
namespace {

// The array holds no null pointer after the last argument, so only the count marks its end.
Options parse(std::vector<const char *> args) {
  args.insert(args.begin(), "kestrel");
  return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, DefaultsAndTheLaunchersArguments) {
  Options d = parse({});
  EXPECT_EQ(d.verbosity, 0);
  EXPECT_EQ(d.cut, CutKind::SameNodeMap);
  EXPECT_EQ(d.count, 1);
  EXPECT_FALSE(d.seconds || d.file || d.directed || d.help);
  EXPECT_EQ(d.mode, MatchMode::Subgraph);

  Options o = parse({"-V", "2", "-C", "3", "-S", "12"});
  EXPECT_EQ(o.verbosity, 2);
  EXPECT_EQ(o.cut, CutKind::UsedTargets);
  EXPECT_EQ(o.count, 12);

  // A value may follow its letter directly or come as the next argument.
  Options all = parse({"-d", "-mged", "-t", "1.5", "-C2", "model.txt"});
  EXPECT_TRUE(all.directed);
  EXPECT_EQ(all.mode, MatchMode::GraphEdit);
  EXPECT_DOUBLE_EQ(*all.seconds, 1.5);
  EXPECT_EQ(all.cut, CutKind::UsedPairs);
  EXPECT_EQ(*all.file, "model.txt");
  // After "--" a leading dash no longer makes an option, so the word is the file name.
  EXPECT_EQ(*parse({"--", "-odd-name"}).file, "-odd-name");
  EXPECT_FALSE(d.costCap);
  EXPECT_DOUBLE_EQ(*parse({"-T", "1e9"}).costCap, 1e9);
  // Unlike the -t time, the cost cap may be negative.
  EXPECT_DOUBLE_EQ(*parse({"-T-2.5"}).costCap, -2.5);
  EXPECT_FALSE(d.json);
  EXPECT_TRUE(parse({"--json", "-S", "2"}).json);
  EXPECT_FALSE(parse({"--", "--json"}).json);
  EXPECT_EQ(d.threads, 0);  // every core available
  EXPECT_EQ(parse({"-j", "8"}).threads, 8);
  EXPECT_EQ(parse({"-j1"}).threads, 1);
}

TEST(Options, RejectsBadCommandLines) {
  // Among these are a second file name, trailing characters after a number, and figures too large
  // for their type, such as 1e999 for a double.
  const std::vector<std::vector<const char *>> bad = {
      {"-C", "4"}, {"-C", "0"},  {"-S", "0"},  {"-S", "-1"},     {"-S", "2x"}, {"-V", "3"},
      {"-t", "-1"}, {"-t", "x"}, {"-t", "inf"}, {"-m", "other"}, {"-x"},       {"-S"},
      {"a", "b"},  {"-dx"},      {"-C", ""},   {"-S", "99999999999"}, {"-T", "inf"}, {"-T", "nan"},
      {"-T", "1e999"}, {"-T", ""}, {"-T", "3 "}, {"-T"}, {"--jsonx"}, {"-json"},
      {"-j", "0"}, {"-j", "-2"}, {"-j", "x"}, {"-j", "2.5"}, {"-j", "4097"}, {"-j", ""}, {"-j"}};
  for (const auto &args : bad) {
    std::string shown;
    for (const char *a : args) shown += std::string(a) + " ";
    EXPECT_THROW(parse(args), UsageError) << shown;
  }
}

}  // namespace
}  // namespace kestrel
