// Entries of a weights file: named weights, default weights, constant terms.
#pragma once

// Hands one entry (a name and its value) to the weight system whose file is
// being read, in the section chosen by the last section keyword.
void addWeightEntry(const char *name, double value);
