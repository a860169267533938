// Scanner and parser entry points shared by the run sequence and the tests.
#pragma once

#include <cstdio>

extern FILE *yyin;
int yylex();
int yyparse();
void yyrestart(FILE *input_file);
// Reports "\nParsing error : <message>" and ends the process with status 1.
[[noreturn]] void yyerror(const char *message);
// Fatal scanner error: the message and a line feed on standard error, status 2.
[[noreturn]] void scannerFatalError(const char *message);
