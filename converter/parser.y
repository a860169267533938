/* The one grammar of graph files and weights files, with its actions. */
%code {
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "exit_status.h"
#include "graph_building.h"
#include "process_exit.h"
#include "reading.h"
#include "records.h"
#include "weight_entries.h"

// True while a weights file is parsed.
static bool readingWeightsFile() {
  return distanceWeights->beingRead == 1 || creationWeights->beingRead == 1;
}
}

%union {
  int integer;
  double real;
  char *string;
}

%token END_OF_INPUT 0
%token GRAPH
%token <integer> DIRECTED
%token NODE EDGE OPEN_BRACKET CLOSE_BRACKET ID SOURCE TARGET
%token <string> NAME
%token <integer> INTEGER
%token <real> REAL
%token NODES_FEATURES_WEIGHTS EDGES_FEATURES_WEIGHTS

%type <real> value

%start input

%%

input
  : graphBlock
  | nodesHeader featureList edgesHeader featureList
      {
        /* A graph file in the weights form with no entry at all would leave
           the pattern graph current for the target file. */
        if (!readingWeightsFile()) yyerror("syntax error");
      }
  ;

graphBlock
  : GRAPH
      {
        /* A weights file never touches a graph. */
        if (readingWeightsFile()) yyerror("syntax error");
      }
    OPEN_BRACKET graphBody CLOSE_BRACKET
      {
        currentGraph = &graph2;
        readingNode = 0;
        readingEdge = 0;
      }
  ;

graphBody
  : DIRECTED nodeList edgeList
  ;

nodeList
  : nodeList nodeBlock
  | %empty
  ;

edgeList
  : edgeList edgeBlock
  | %empty
  ;

nodeBlock
  : NODE OPEN_BRACKET nodeHeader featureList CLOSE_BRACKET { finishNode(); }
  ;

nodeHeader
  : ID INTEGER { createNode($2); }
  ;

edgeBlock
  : EDGE OPEN_BRACKET edgeHeader featureList CLOSE_BRACKET { finishEdge(); }
  ;

edgeHeader
  : SOURCE INTEGER TARGET INTEGER { createEdge($2, $4); }
  ;

featureList
  : featureList feature
  | %empty
  ;

feature
  : NAME value
      {
        // The name is released once used, also when the call ends the run
        // by unwinding (as an in-process harness may).
        std::unique_ptr<char, void (*)(void *)> name($1, std::free);
        if (readingWeightsFile())
          addWeightEntry(name.get(), $2);
        else
          addFeature(name.get(), $2);
      }
  ;

value
  : INTEGER { $$ = $1; }
  | REAL { $$ = $1; }
  ;

nodesHeader
  : NODES_FEATURES_WEIGHTS { readingNode = 1; readingEdge = 0; }
  ;

edgesHeader
  : EDGES_FEATURES_WEIGHTS { readingNode = 0; readingEdge = 1; }
  ;

%%

void yyerror(const char *message) {
  std::fprintf(stderr, "\nParsing error : %s\n", message);
  endProcess(kStatusParseError);
}
