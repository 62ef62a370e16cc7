// Index functions of the 3- to 5-man tables (ids 1-145): for each table
// index<Table>WhiteToMove for its ".nbw" file and index<Table>BlackToMove for
// its ".nbb" file, both TablebaseIndexFunctions reproducing the table files'
// index. Each pair is an instance of its family's recipes (index5.cpp).
// buildEnumerationTables must have run before the first call; the
// placement must be legal (kings apart, the side not to move not in check,
// at most three men of one kind, an en-passant square only when the capture
// exists).
#pragma once

#include <cstdint>

#include "tbindex/indexfunction.h"

// The members: id, the name in the functions' names, the table name, and
// the recipes of the white-to-move and the black-to-move function.
#define TABLES_UP_TO_FIVE_MEN(TABLE)                                                               \
    TABLE(1, Kpk, "kpk", recipeKpkWhite, recipeKpkBlack)                                           \
    TABLE(2, Knk, "knk", recipeKXkWhite, recipeKXkBlack)                                           \
    TABLE(3, Kbk, "kbk", recipeKXkWhite, recipeKXkBlack)                                           \
    TABLE(4, Krk, "krk", recipeKXkWhite, recipeKXkBlack)                                           \
    TABLE(5, Kqk, "kqk", recipeKXkWhite, recipeKXkBlack)                                           \
    TABLE(6, Kpkp, "kpkp", recipeKpkpWhite, recipeKpkpBlack)                                       \
    TABLE(7, Knkp, "knkp", recipeKXkpWhite, recipeKXkpBlack)                                       \
    TABLE(8, Knkn, "knkn", recipeKXkYWhite, recipeKXkYBlack)                                       \
    TABLE(9, Kbkp, "kbkp", recipeKXkpWhite, recipeKXkpBlack)                                       \
    TABLE(10, Kbkn, "kbkn", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(11, Kbkb, "kbkb", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(12, Krkp, "krkp", recipeKXkpWhite, recipeKXkpBlack)                                      \
    TABLE(13, Krkn, "krkn", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(14, Krkb, "krkb", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(15, Krkr, "krkr", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(16, Kqkp, "kqkp", recipeKXkpWhite, recipeKXkpBlack)                                      \
    TABLE(17, Kqkn, "kqkn", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(18, Kqkb, "kqkb", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(19, Kqkr, "kqkr", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(20, Kqkq, "kqkq", recipeKXkYWhite, recipeKXkYBlack)                                      \
    TABLE(21, Kppk, "kppk", recipeKppkWhite, recipeKppkBlack)                                      \
    TABLE(22, Knpk, "knpk", recipeKXpkWhite, recipeKXpkBlack)                                      \
    TABLE(23, Knnk, "knnk", recipeKXYkWhite, recipeKXXkBlack)                                      \
    TABLE(24, Kbpk, "kbpk", recipeKXpkWhite, recipeKXpkBlack)                                      \
    TABLE(25, Kbnk, "kbnk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(26, Kbbk, "kbbk", recipeKXYkWhite, recipeKXXkBlack)                                      \
    TABLE(27, Krpk, "krpk", recipeKXpkWhite, recipeKXpkBlack)                                      \
    TABLE(28, Krnk, "krnk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(29, Krbk, "krbk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(30, Krrk, "krrk", recipeKXYkWhite, recipeKXXkBlack)                                      \
    TABLE(31, Kqpk, "kqpk", recipeKXpkWhite, recipeKXpkBlack)                                      \
    TABLE(32, Kqnk, "kqnk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(33, Kqbk, "kqbk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(34, Kqrk, "kqrk", recipeKXYkWhite, recipeKXYkBlack)                                      \
    TABLE(35, Kqqk, "kqqk", recipeKXYkWhite, recipeKXXkBlack)                                      \
    TABLE(36, Kppkp, "kppkp", recipeKppkpWhite, recipeKppkpBlack)                                  \
    TABLE(37, Kppkn, "kppkn", recipeKppkXWhite, recipeKppkXBlack)                                  \
    TABLE(38, Kppkb, "kppkb", recipeKppkXWhite, recipeKppkXBlack)                                  \
    TABLE(39, Kppkr, "kppkr", recipeKppkXWhite, recipeKppkXBlack)                                  \
    TABLE(40, Kppkq, "kppkq", recipeKppkXWhite, recipeKppkXBlack)                                  \
    TABLE(41, Knpkp, "knpkp", recipeKXpkpWhite, recipeKXpkpBlack)                                  \
    TABLE(42, Knpkn, "knpkn", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(43, Knpkb, "knpkb", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(44, Knpkr, "knpkr", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(45, Knpkq, "knpkq", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(46, Knnkp, "knnkp", recipeKXYkpWhite, recipeKXXkpBlack)                                  \
    TABLE(47, Knnkn, "knnkn", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(48, Knnkb, "knnkb", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(49, Knnkr, "knnkr", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(50, Knnkq, "knnkq", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(51, Kbpkp, "kbpkp", recipeKXpkpWhite, recipeKXpkpBlack)                                  \
    TABLE(52, Kbpkn, "kbpkn", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(53, Kbpkb, "kbpkb", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(54, Kbpkr, "kbpkr", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(55, Kbpkq, "kbpkq", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(56, Kbnkp, "kbnkp", recipeKXYkpWhite, recipeKXYkpBlack)                                  \
    TABLE(57, Kbnkn, "kbnkn", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(58, Kbnkb, "kbnkb", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(59, Kbnkr, "kbnkr", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(60, Kbnkq, "kbnkq", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(61, Kbbkp, "kbbkp", recipeKXYkpWhite, recipeKXXkpBlack)                                  \
    TABLE(62, Kbbkn, "kbbkn", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(63, Kbbkb, "kbbkb", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(64, Kbbkr, "kbbkr", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(65, Kbbkq, "kbbkq", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(66, Krpkp, "krpkp", recipeKXpkpWhite, recipeKXpkpBlack)                                  \
    TABLE(67, Krpkn, "krpkn", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(68, Krpkb, "krpkb", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(69, Krpkr, "krpkr", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(70, Krpkq, "krpkq", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(71, Krnkp, "krnkp", recipeKXYkpWhite, recipeKXYkpBlack)                                  \
    TABLE(72, Krnkn, "krnkn", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(73, Krnkb, "krnkb", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(74, Krnkr, "krnkr", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(75, Krnkq, "krnkq", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(76, Krbkp, "krbkp", recipeKXYkpWhite, recipeKXYkpBlack)                                  \
    TABLE(77, Krbkn, "krbkn", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(78, Krbkb, "krbkb", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(79, Krbkr, "krbkr", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(80, Krbkq, "krbkq", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(81, Krrkp, "krrkp", recipeKXYkpWhite, recipeKXXkpBlack)                                  \
    TABLE(82, Krrkn, "krrkn", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(83, Krrkb, "krrkb", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(84, Krrkr, "krrkr", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(85, Krrkq, "krrkq", recipeKXYkZWhite, recipeKXXkZBlack)                                  \
    TABLE(86, Kqpkp, "kqpkp", recipeKXpkpWhite, recipeKXpkpBlack)                                  \
    TABLE(87, Kqpkn, "kqpkn", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(88, Kqpkb, "kqpkb", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(89, Kqpkr, "kqpkr", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(90, Kqpkq, "kqpkq", recipeKXpkYWhite, recipeKXpkYBlack)                                  \
    TABLE(91, Kqnkp, "kqnkp", recipeKXYkpWhite, recipeKXYkpBlack)                                  \
    TABLE(92, Kqnkn, "kqnkn", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(93, Kqnkb, "kqnkb", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(94, Kqnkr, "kqnkr", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(95, Kqnkq, "kqnkq", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(96, Kqbkp, "kqbkp", recipeKXYkpWhite, recipeKXYkpBlack)                                  \
    TABLE(97, Kqbkn, "kqbkn", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(98, Kqbkb, "kqbkb", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(99, Kqbkr, "kqbkr", recipeKXYkZWhite, recipeKXYkZBlack)                                  \
    TABLE(100, Kqbkq, "kqbkq", recipeKXYkZWhite, recipeKXYkZBlack)                                 \
    TABLE(101, Kqrkp, "kqrkp", recipeKXYkpWhite, recipeKXYkpBlack)                                 \
    TABLE(102, Kqrkn, "kqrkn", recipeKXYkZWhite, recipeKXYkZBlack)                                 \
    TABLE(103, Kqrkb, "kqrkb", recipeKXYkZWhite, recipeKXYkZBlack)                                 \
    TABLE(104, Kqrkr, "kqrkr", recipeKXYkZWhite, recipeKXYkZBlack)                                 \
    TABLE(105, Kqrkq, "kqrkq", recipeKXYkZWhite, recipeKXYkZBlack)                                 \
    TABLE(106, Kqqkp, "kqqkp", recipeKXYkpWhite, recipeKXXkpBlack)                                 \
    TABLE(107, Kqqkn, "kqqkn", recipeKXYkZWhite, recipeKXXkZBlack)                                 \
    TABLE(108, Kqqkb, "kqqkb", recipeKXYkZWhite, recipeKXXkZBlack)                                 \
    TABLE(109, Kqqkr, "kqqkr", recipeKXYkZWhite, recipeKXXkZBlack)                                 \
    TABLE(110, Kqqkq, "kqqkq", recipeKXYkZWhite, recipeKXXkZBlack)                                 \
    TABLE(111, Kpppk, "kpppk", recipeKpppkWhite, recipeKpppkBlack)                                 \
    TABLE(112, Knppk, "knppk", recipeKXppkWhite, recipeKXppkBlack)                                 \
    TABLE(113, Knnpk, "knnpk", recipeKXYpkWhite, recipeKXXpkBlack)                                 \
    TABLE(114, Knnnk, "knnnk", recipeKXYZkWhite, recipeKXXXkBlack)                                 \
    TABLE(115, Kbppk, "kbppk", recipeKXppkWhite, recipeKXppkBlack)                                 \
    TABLE(116, Kbnpk, "kbnpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(117, Kbnnk, "kbnnk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(118, Kbbpk, "kbbpk", recipeKXYpkWhite, recipeKXXpkBlack)                                 \
    TABLE(119, Kbbnk, "kbbnk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(120, Kbbbk, "kbbbk", recipeKXYZkWhite, recipeKXXXkBlack)                                 \
    TABLE(121, Krppk, "krppk", recipeKXppkWhite, recipeKXppkBlack)                                 \
    TABLE(122, Krnpk, "krnpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(123, Krnnk, "krnnk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(124, Krbpk, "krbpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(125, Krbnk, "krbnk", recipeKXYZkWhite, recipeKXYZkBlack)                                 \
    TABLE(126, Krbbk, "krbbk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(127, Krrpk, "krrpk", recipeKXYpkWhite, recipeKXXpkBlack)                                 \
    TABLE(128, Krrnk, "krrnk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(129, Krrbk, "krrbk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(130, Krrrk, "krrrk", recipeKXYZkWhite, recipeKXXXkBlack)                                 \
    TABLE(131, Kqppk, "kqppk", recipeKXppkWhite, recipeKXppkBlack)                                 \
    TABLE(132, Kqnpk, "kqnpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(133, Kqnnk, "kqnnk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(134, Kqbpk, "kqbpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(135, Kqbnk, "kqbnk", recipeKXYZkWhite, recipeKXYZkBlack)                                 \
    TABLE(136, Kqbbk, "kqbbk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(137, Kqrpk, "kqrpk", recipeKXYpkWhite, recipeKXYpkBlack)                                 \
    TABLE(138, Kqrnk, "kqrnk", recipeKXYZkWhite, recipeKXYZkBlack)                                 \
    TABLE(139, Kqrbk, "kqrbk", recipeKXYZkWhite, recipeKXYZkBlack)                                 \
    TABLE(140, Kqrrk, "kqrrk", recipeKXYZkWhite, recipeKXYYkBlack)                                 \
    TABLE(141, Kqqpk, "kqqpk", recipeKXYpkWhite, recipeKXXpkBlack)                                 \
    TABLE(142, Kqqnk, "kqqnk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(143, Kqqbk, "kqqbk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(144, Kqqrk, "kqqrk", recipeKXYZkWhite, recipeKXXYkBlack)                                 \
    TABLE(145, Kqqqk, "kqqqk", recipeKXYZkWhite, recipeKXXXkBlack)

// Only Name is used here: it is pasted into both identifiers, so the row for id 1 yields
// indexKpkWhiteToMove and indexKpkBlackToMove. The macro still has to accept five arguments
// because each row of the list passes five. Name and name differ only in case but are not
// interchangeable: name arrives as a quoted string such as "kpk", which cannot be pasted into an
// identifier. The two recipe arguments are dropped during expansion, so the recipe templates need
// not be declared before this header, and a misspelt recipe in a row goes unnoticed by this
// expansion. Both declarations share one parameter list, so a signature change must be made in
// both.
#define DECLARE_INDEX_FUNCTIONS(id, Name, name, whiteRecipe, blackRecipe)                          \
    uint64_t index##Name##WhiteToMove(const int32_t* firstSide, const int32_t* secondSide,         \
                                      int32_t ep, int32_t invert);                                 \
    uint64_t index##Name##BlackToMove(const int32_t* firstSide, const int32_t* secondSide,         \
                                      int32_t ep, int32_t invert);
// The 145 rows become 290 declarations, two per table. No semicolon follows the call because each
// row's expansion already ends with its own. A row added to the list declares its two functions
// here at once, but a call to them links only if definitions exist too. The order of rows has no
// effect on these declarations, though another expansion that builds an array from the list would
// inherit it. The row macro is undefined straight afterwards, while the list macro stays defined,
// so a source file including this header can expand the same rows with a macro of its own.
TABLES_UP_TO_FIVE_MEN(DECLARE_INDEX_FUNCTIONS)
#undef DECLARE_INDEX_FUNCTIONS
