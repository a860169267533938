#include "run_sequence.h"

int main(int argc, char **argv) { corvelMain(argc, argv); }
