// Cost-model texts shared by the tests.
#pragma once

namespace kestrel::test {

// The converter's output for a 2-node pattern and a 3-node target.
inline constexpr const char *kSmallModel =
    "Graph {\n"
    "nbVertices = 2\n"
    "creationCost {\n"
    "\t1000000000.000000\n"
    "\t1000000000.000000\n"
    "}\n"
    "nbEdges = 2 {\n"
    "\t0 -> 1\n"
    "\t1 -> 0\n"
    "}\n"
    "creationCost {\n"
    "\t1000000000.000000\n"
    "\t1000000000.000000\n"
    "}\n"
    "}\n"
    "Graph {\n"
    "nbVertices = 3\n"
    "creationCost {\n"
    "\t1000000000.000000\n"
    "\t1000000000.000000\n"
    "\t1000000000.000000\n"
    "}\n"
    "nbEdges = 2 {\n"
    "\t0 -> 2\n"
    "\t2 -> 1\n"
    "}\n"
    "creationCost {\n"
    "\t1000000000.000000\n"
    "\t1000000000.000000\n"
    "}\n"
    "}\n"
    "VerticesDistances {\n"
    "\t0.000000\t2.236068\t5.000000\n"
    "\t5.000000\t7.211103\t0.000000\n"
    "}\n"
    "EdgesDistances {\n"
    "\t0.000000\t0.500000\n"
    "\t1.000000\t1.500000\n"
    "}\n";

}  // namespace kestrel::test
