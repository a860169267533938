// Entries of a weights file: named weights, default weights, constant terms.
#pragma once

struct ReaderContext;

// Hands one entry (a name and its value) to the weight system whose file is
// being read, in the section chosen by the last section keyword.
void addWeightEntry(ReaderContext &context, const char *name, double value);
