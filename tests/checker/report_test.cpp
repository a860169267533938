// Positions of byte offsets, the order and form of the printed findings, the
// exit status, and the command line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "findings.h"
#include "source_text.h"

namespace {

TEST(SourceText, LinesAndByteColumns) {
  SourceText file("f", "ab\r\n\xc3\xa9x\n\nz");
  struct Case {
    std::size_t offset;
    std::size_t line, column;
  };
  for (Case c : {Case{0, 1, 1}, Case{2, 1, 3}, Case{3, 1, 4}, Case{4, 2, 1}, Case{6, 2, 3}, Case{8, 3, 1},
                 Case{9, 4, 1}, Case{10, 4, 2}, Case{99, 4, 2}}) {
    TextPosition p = file.position(c.offset);
    EXPECT_EQ(p.line, c.line) << c.offset;
    EXPECT_EQ(p.column, c.column) << c.offset;
  }
  EXPECT_EQ(SourceText("e", "").position(0).line, 1u);
}

TEST(Report, FilesInOrderFindingsByPositionNotesAfterTheirFinding) {
  SourceText a("a.gml", "x\ny\n"), b("b.w", "w");
  Report report;
  // Offset 2 is the y, at 2:1. It is added before the finding at offset 0, so the expected text
  // shows that print sorts.
  report.warning(placeIn(a, 2), "second line");
  report.add({placeIn(b, 0), Severity::Error, "in b", {{placeIn(a, 0), "see a"}}});
  report.warning(placeIn(a, 0), "first line");
  // A place with no text and no offset prints without line and column, ahead of the findings that
  // have them.
  report.error(Place{nullptr, "a.gml", std::nullopt}, "whole file");
  std::ostringstream out;
  // These names set the order of the files. The note follows its error in b.w although it points
  // into a.gml.
  report.print(out, {"a.gml", "b.w"});
  EXPECT_EQ(out.str(),
            "a.gml: error: whole file\n"
            "a.gml:1:1: warning: first line\n"
            "a.gml:2:1: warning: second line\n"
            "b.w:1:1: error: in b\n"
            "a.gml:1:1: note: see a\n");
  EXPECT_EQ(report.exitStatus(), 2);
}

TEST(Report, StatusFollowsTheWorstFinding) {
  SourceText a("a", "x");
  Report report;
  EXPECT_EQ(report.exitStatus(), 0);
  report.add({placeIn(a, 0), Severity::Note, "n", {}});
  EXPECT_EQ(report.exitStatus(), 0);
  report.warning(placeIn(a, 0), "w");
  EXPECT_EQ(report.exitStatus(), 1);
  report.error(placeIn(a, 0), "e");
  EXPECT_EQ(report.exitStatus(), 2);
}

TEST(CommandLine, FilesRolesAndModes) {
  CommandLine line;
  std::string problem;
  // After -- a leading dash no longer marks an option, so -b.gml is taken as a file.
  ASSERT_TRUE(parseCommandLine({"-q", "a.gml", "-w", "x.w", "--", "-b.gml"}, line, problem)) << problem;
  EXPECT_FALSE(line.summaries);
  EXPECT_FALSE(line.pair);
  ASSERT_EQ(line.files.size(), 3u);
  EXPECT_EQ(line.files[0].role, FileRole::Either);
  EXPECT_EQ(line.files[1].path, "x.w");
  EXPECT_EQ(line.files[1].role, FileRole::Weights);
  EXPECT_EQ(line.files[2].path, "-b.gml");

  CommandLine pair;
  ASSERT_TRUE(parseCommandLine({"-p", "p.gml", "t.gml", "d.w"}, pair, problem)) << problem;
  EXPECT_TRUE(pair.pair);
  EXPECT_EQ(pair.files.size(), 3u);
}

TEST(CommandLine, RefusedLines) {
  // The last line names enough files for a pair, so what is refused there is -w together with -p.
  const std::vector<std::vector<std::string>> refused = {
      {}, {"-q"}, {"-w"}, {"-x", "a"}, {"-p", "a"}, {"-p", "a", "b", "c", "d", "e"}, {"-p", "a", "b", "-w", "c"}};
  for (const auto &args : refused) {
    CommandLine line;
    std::string problem;
    EXPECT_FALSE(parseCommandLine(args, line, problem)) << args.size();
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
