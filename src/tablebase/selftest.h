// Selftest: the Tablebase group of the module test ("-m"): fixed KBNK and
// KRK positions probed when tablebases are ready and "-e" named
// directories, then the module line. The probe results are not compared;
// the group exercises registration, cache and decoder on real files.
#pragma once

// Returns 0 (the group never fails the module test).
int testTablebase(const char* tablebasePaths);
int testTablebaseKbnk();
int testTablebaseKrk();
