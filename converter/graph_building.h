// Appending nodes, edges and feature values to the graph being read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReaderContext;

// Appends a node with this id to the current graph and makes it current.
void createNode(ReaderContext &context, int id);
// Appends an edge to the current graph and makes it current.
void createEdge(ReaderContext &context, int source, int target);
// Stores the next feature of the current node or edge, binds its position to
// a weight in every registered system and counts the use of listed names.
void addFeature(ReaderContext &context, const char *name, double value);
// At the closing bracket of a node or edge block: a node (edge) with fewer
// features than its graph's count ends the read.
void finishNode(const ReaderContext &context);
void finishEdge(const ReaderContext &context);
// Index of the first of the first `count` names equal to `name`, or -1.
int searchFirstOccurence(const std::vector<std::string> &names, int count, std::string_view name);
