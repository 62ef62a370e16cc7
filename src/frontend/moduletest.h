// The built-in module test ("-m").
//
// A smoke test: it walks through the modules in a fixed order, runs each
// tested module's operations on fixed inputs (a grave fault ends the program
// or crashes it) and prints "Module NAME tested successfully." per module.
// Results are not compared. Only the last group decides: it runs the test
// suite "moduletest.pgn" from the working directory and fails when that file
// cannot be opened.
#pragma once

struct SearchContext;

constexpr const char* MODULE_TEST_SUITE = "moduletest.pgn";

// 0 after "Moduletest finished successfully.", -1 at the first failing group.
int runModuleTest();
void reportModuleTested(const char* name);

// The groups, in their order; 0 = passed.
int testIo();
int testTools();
int testStringBuffer();
int testWordWrap();
int testTrim();
int testCopyUntil();
int testPosition();
int testCapturesAndPromotions();
int testShortCastling();
int testLongCastling();
int testMakeUnmake();
void playTestMove(int from, int to, int promotion, SearchContext* context);
int testFen();
int testSearchModules();
int testPgn();
int testPgnRoundTrip();
int testSanWriter();
int testSanPositions();
int testEvaluation();
int testEvaluationEndgames();
int testEvaluationBuiltPosition();
int testEvaluationStartPosition();
int testTablebase();
int testTablebaseKbnk();
int testTablebaseKrk();
int testTestModule();
