/* The one grammar of graph files and weights files, with its actions. */
%define api.pure full
%define parse.error custom
/* Default reductions only where no other action exists, so that a syntax
   error is found in the state that met it and the expected tokens are
   those of that state; no action runs in a different order. */
%define lr.default-reduction consistent
%param {ReaderContext *context}

%code requires {
struct ReaderContext;
}

%code {
#include <string>
#include <vector>

#include "exit_status.h"
#include "graph_building.h"
#include "reader_context.h"
#include "records.h"
#include "scanner_control.h"
#include "weight_entries.h"

static int yylex(YYSTYPE *value, ReaderContext *context) { return nextToken(value, context); }
static void yyerror(ReaderContext *context, const char *message);

// True while a weights file is parsed.
static bool readingWeightsFile(const ReaderContext *context) {
  return context->distanceWeights->beingRead == 1 || context->creationWeights->beingRead == 1;
}
}

%union {
  int integer;
  double real;
  const char *string;  /* held by the reader until the next name but one */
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
        if (!readingWeightsFile(context)) context->syntaxError();
      }
  ;

graphBlock
  : GRAPH
      {
        /* A weights file never touches a graph. */
        if (readingWeightsFile(context)) context->syntaxError();
      }
    OPEN_BRACKET graphBody CLOSE_BRACKET
      {
        resolveEdgeEnds(*context, context->currentGraph);
        context->currentGraph = &context->graph2;
        context->readingNode = 0;
        context->readingEdge = 0;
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
  : NODE OPEN_BRACKET nodeHeader featureList CLOSE_BRACKET { finishNode(*context); }
  ;

nodeHeader
  : ID INTEGER { createNode(*context, $2); }
  ;

edgeBlock
  : EDGE OPEN_BRACKET edgeHeader featureList CLOSE_BRACKET { finishEdge(*context); }
  ;

edgeHeader
  : SOURCE INTEGER TARGET INTEGER { createEdge(*context, $2, $4); }
  ;

featureList
  : featureList feature
  | %empty
  ;

feature
  : NAME value
      {
        if (readingWeightsFile(context))
          addWeightEntry(*context, $1, $2);
        else
          addFeature(*context, $1, $2);
      }
  ;

value
  : INTEGER { $$ = $1; }
  | REAL { $$ = $1; }
  ;

nodesHeader
  : NODES_FEATURES_WEIGHTS { context->readingNode = 1; context->readingEdge = 0; }
  ;

edgesHeader
  : EDGES_FEATURES_WEIGHTS { context->readingNode = 0; context->readingEdge = 1; }
  ;

%%

// Only an exhausted parser stack comes here; syntax errors are reported below.
static void yyerror(ReaderContext *context, const char *message) {
  context->fail(kStatusParseError, std::string("\nParsing error : ") + message + "\n");
}

static int yyreport_syntax_error(const yypcontext_t *parse, ReaderContext *context) {
  SyntaxErrorDetail detail;
  detail.found = yysymbol_name(yypcontext_token(parse));
  yysymbol_kind_t expected[YYNTOKENS];
  int n = yypcontext_expected_tokens(parse, expected, YYNTOKENS);
  for (int i = 0; i < n; ++i) detail.expected.emplace_back(yysymbol_name(expected[i]));
  context->syntaxError(std::move(detail));
}

std::string_view tokenKindName(int kind) { return yysymbol_name(YYTRANSLATE(kind)); }

void parseFile(ReaderContext &context, FILE *file, std::string_view name) {
  context.beginFile(file, name);
  try {
    yyparse(&context);
  } catch (...) {
    context.abandonScanner();
    throw;
  }
}
