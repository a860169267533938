/*
 * Process entry point: hands the arguments to corvelMain and returns its status.
 */
#include "command_line.h"

int main(int argc, char **argv) { return corvelMain(argc, argv); }
