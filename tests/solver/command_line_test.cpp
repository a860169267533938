// The kestrel program as a user runs it: output, messages, exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <random>

#include "brute_force.h"
#include "model_texts.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kestrel-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs kestrel with `args` (shell words) and `input` on standard input.
  Outcome run(const std::string &args, const std::string &input) {
    std::ofstream(dir_ + "/in", std::ios::binary) << input;
    std::string cmd = std::string("'") + KESTREL_BINARY + "' " + args + " < '" + dir_ + "/in' > '" + dir_ +
                      "/out' 2> '" + dir_ + "/err'";
    int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ + "/out");
    r.err = slurp(dir_ + "/err");
    return r;
  }

  std::string dir_;
};

// The two cheapest solutions of the small model.
constexpr const char *kTwoBestOfSmallModel =
    "solution 1\nstatus optimal\ncost 1000000000.000000\nnodes 0 2\nedges 0 -\n"
    "solution 2\nstatus optimal\ncost 1000000002.736068\nnodes 1 2\nedges 1 -\n";

TEST_F(CommandLine, PrintsSolutionBlocks) {
  Outcome r = run("-V 2 -C 1 -S 2", kestrel::test::kSmallModel);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kTwoBestOfSmallModel);
}

// Graph edit mode on the converter's usual output (creation costs 1e9): the
// solution passes its check and its cost is printed from the model.
TEST_F(CommandLine, GraphEditWithDefaultCreationCosts) {
  const std::string graph = "Graph {\nnbVertices = 1\ncreationCost {\n\t1000000000.000000\n}\nnbEdges = 0 {\n}\n"
                            "creationCost {\n}\n}\n";
  Outcome r = run("-m ged", graph + graph + "VerticesDistances {\n\t7.324555\n}\nEdgesDistances {\n}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "solution 1\nstatus optimal\ncost 7.324555\nnodes 0\nedges\n");
}

// More pattern nodes than target nodes, one of them with a huge deletion
// cost: the bound for the deletions that must happen sums that cost and a
// saving of nearly the same size, and its rounding (8 at 3.8e16) once pruned
// the optimum (17, found as the second solution after a 17.5 "optimal" one).
TEST_F(CommandLine, HugeDeletionCostDoesNotPruneTheOptimum) {
  const std::string model =
      "Graph {\nnbVertices = 4\ncreationCost {\n\t37777777777777777.500000\n\t1.500000\n\t1.750000\n"
      "\t1.000000\n}\nnbEdges = 5 {\n\t2 -> 3\n\t1 -> 2\n\t2 -> 0\n\t0 -> 3\n\t3 -> 2\n}\n"
      "creationCost {\n\t2.500000\n\t1.500000\n\t3.500000\n\t3.000000\n\t0.000000\n}\n}\n"
      "Graph {\nnbVertices = 2\ncreationCost {\n\t3.250000\n\t0.500000\n}\nnbEdges = 1 {\n\t0 -> 0\n}\n"
      "creationCost {\n\t0.750000\n}\n}\n"
      "VerticesDistances {\n\t5.250000\t3.250000\n\t0.250000\tinf\n\t0.000000\t5.000000\n"
      "\t4.500000\t4.750000\n}\nEdgesDistances {\n\t1.500000\n\t-0.750000\n\t1.250000\n\t0.750000\n"
      "\t1.000000\n}\n";
  Outcome r = run("-m ged", model);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "solution 1\nstatus optimal\ncost 17.000000\nnodes 1 - 0 -\nedges - - - - -\n");
}

// Graph-edit costs compared through the target's creation costs lose every
// difference below their rounding: 1e12 creation costs hid distances of
// 5e-5, and two creation costs of 1e308 overflowed their sum.
TEST_F(CommandLine, GraphEditIsExactWhateverTheCreationCosts) {
  auto graph = [](const std::string &costs, int count) {
    return "Graph {\nnbVertices = " + std::to_string(count) + "\ncreationCost {\n" + costs +
           "}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n";
  };
  const std::string big = "\t1000000000000.000000\n\t1000000000000.000000\n";
  Outcome r = run("-m ged -S 2", graph(big, 2) + graph(big, 2) +
                                      "VerticesDistances {\n\t0.000050\t0.000000\n\t0.000000\t0.000050\n}\n"
                                      "EdgesDistances {\n}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "solution 1\nstatus optimal\ncost 0.000000\nnodes 1 0\nedges\n"
            "solution 2\nstatus optimal\ncost 0.000100\nnodes 0 1\nedges\n");

  char huge[400];
  std::snprintf(huge, sizeof huge, "\t%f\n", 1e308);
  r = run("-m ged", graph("\t1.000000\n", 1) + graph(std::string(huge) + huge, 2) +
                        "VerticesDistances {\n\t0.500000\t0.250000\n}\nEdgesDistances {\n}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Target 1 (0.25) is the cheaper image; the other target's creation cost stays.
  char expected[500];
  std::snprintf(expected, sizeof expected, "solution 1\nstatus optimal\ncost %f\nnodes 1\nedges\n", 1e308 + 0.25);
  EXPECT_EQ(r.out, expected);
}

// With a cost cap, the solutions above it are never reported and the run
// says why it stopped.
TEST_F(CommandLine, CostCapStopsAtTheFirstMatchingAboveIt) {
  Outcome r = run("-S 5 -T 1000000003", kestrel::test::kSmallModel);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kTwoBestOfSmallModel);
  EXPECT_NE(r.err.find("no further matching costs at most 1000000003.000000 after 2 solutions"), std::string::npos)
      << r.err;
  Outcome none = run("-T 999999999.5", kestrel::test::kSmallModel);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("no matching costs at most 999999999.500000"), std::string::npos) << none.err;
  // A cap exactly at the optimum keeps it.
  EXPECT_EQ(run("-T 1e9", kestrel::test::kSmallModel).out.rfind("solution 1\n", 0), 0u);
}

TEST_F(CommandLine, ReadsAFileAndSummarises) {
  std::ofstream(dir_ + "/model", std::ios::binary) << kestrel::test::kSmallModel;
  Outcome r = run("-V 1 -m ged -d '" + dir_ + "/model'", "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("solution 1\nstatus optimal\n", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("solution 1: cost"), std::string::npos) << r.err;
}

TEST_F(CommandLine, EmptyPatternGivesEmptyLists) {
  const std::string text =
      "Graph {\nnbVertices = 0\ncreationCost {\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "Graph {\nnbVertices = 1\ncreationCost {\n\t2.500000\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "VerticesDistances {\n}\nEdgesDistances {\n}\n";
  Outcome r = run("-S 3", text);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "solution 1\nstatus optimal\ncost 0.000000\nnodes\nedges\n");
  EXPECT_NE(r.err.find("no further matching"), std::string::npos) << r.err;
  EXPECT_EQ(run("-m ged", text).out, "solution 1\nstatus optimal\ncost 2.500000\nnodes\nedges\n");
}

TEST_F(CommandLine, NoMatchingIsNotAnError) {
  std::string text = kestrel::test::kSmallModel;
  for (std::size_t at; (at = text.find("1000000000.000000")) != std::string::npos;) text.replace(at, 17, "inf");
  for (const char *v : {"0.000000", "2.236068", "5.000000", "7.211103"}) text.replace(text.find(v), 8, "inf");
  Outcome r = run("", text);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no matching exists"), std::string::npos) << r.err;
}

TEST_F(CommandLine, TimeLimitBeforeAnyMatching) {
  Outcome r = run("-t 0", kestrel::test::kSmallModel);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("time limit"), std::string::npos) << r.err;
}

TEST_F(CommandLine, MalformedModelIsStatusOne) {
  std::string text = kestrel::test::kSmallModel;
  text.replace(text.find("7.211103"), 8, "nan");
  Outcome r = run("", text);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("line 34"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NaN"), std::string::npos) << r.err;

  Outcome missing = run("'" + dir_ + "/no-such-file'", "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
  EXPECT_EQ(run("'" + dir_ + "'", "").status, 1);  // a directory
}

TEST_F(CommandLine, BadCommandLineIsStatusTwoWithUsage) {
  for (const char *args : {"-C 4", "-S 0", "-V x", "-m exact", "-q", "a b", "-t", "-T x", "-j 0", "-j", "-j two"}) {
    Outcome r = run(args, kestrel::test::kSmallModel);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("usage: kestrel"), std::string::npos) << args << ": " << r.err;
  }
  Outcome help = run("-h", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kestrel", 0), 0u);
}

// A search long enough to go over to the threads (some 80,000 search
// nodes), with many matchings of the optimal cost: the solutions are the
// same, byte for byte, on 1, 2 and 8 threads and from run to run.
TEST_F(CommandLine, SameSolutionsWhateverTheThreads) {
  const std::string model = kestrel::test::modelText(kestrel::test::completeInTorus(5, 6, 6, 3, 1));
  Outcome one = run("-j 1 -S 3", model);
  ASSERT_EQ(one.status, 0) << one.err;
  // Three solutions of one cost: the choice among them is the point.
  int equal = 0;
  for (std::size_t at = 0; (at = one.out.find("\ncost 5.000000\n", at)) != std::string::npos; ++at) ++equal;
  EXPECT_EQ(equal, 3) << one.out;
  for (const char *args : {"-j 2 -S 3", "-j 8 -S 3", "-S 3", "-j 8 -S 3"}) {
    Outcome r = run(args, model);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, one.out) << args;
  }
}

}  // namespace

// The JSON Lines form carries the same solutions as the blocks, run for run:
// random models with cheap deletions (so that maps hold deleted elements),
// under each cut and mode. Block costs are the JSON costs written with %f.
TEST_F(CommandLine, JsonLinesMatchTheBlocks) {
  std::mt19937 rng(13);
  kestrel::test::RandomShape shape;
  const char *optionSets[] = {"-S 4 -C 1", "-S 3 -C 2 -d", "-S 3 -C 3 -m ged", "-S 2 -t 0"};
  int compared = 0;
  for (int round = 0; round < 6; ++round) {
    const std::string model = kestrel::test::modelText(kestrel::test::randomModel(rng, shape));
    for (const char *opts : optionSets) {
      Outcome blocks = run(opts, model);
      Outcome lines = run(std::string(opts) + " --json", model);
      ASSERT_EQ(blocks.status, 0) << blocks.err;
      ASSERT_EQ(lines.status, 0) << lines.err;
      std::string rebuilt;
      std::istringstream in(lines.out);
      for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line);
        rebuilt += "solution " + std::to_string(j.at("solution").get<int>()) + "\n";
        rebuilt += "status " + j.at("status").get<std::string>() + "\n";
        char cost[400];
        std::snprintf(cost, sizeof cost, "cost %f\n", j.at("cost").get<double>());
        rebuilt += cost;
        for (const char *list : {"nodes", "edges"}) {
          rebuilt += list;
          for (const auto &v : j.at(list)) rebuilt += v.is_null() ? std::string(" -") : " " + std::to_string(v.get<int>());
          rebuilt += "\n";
        }
        EXPECT_GT(j.at("search_nodes").get<std::uint64_t>() + 1, 0u);
        EXPECT_GE(j.at("seconds").get<double>(), 0.0);
        ++compared;
      }
      EXPECT_EQ(rebuilt, blocks.out) << opts << "\n" << model;
    }
  }
  EXPECT_GT(compared, 20);
}
