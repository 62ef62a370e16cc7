#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/tools.h"

namespace {

std::string wrapped(const char* text, unsigned column)
{
    std::string copy(text);
    wrapText(copy.data(), column);
    return copy;
}

std::string copiedPrefix(const char* text, const char* delimiters)
{
    char* copy = copyUntilDelimiter(text, delimiters);
    std::string result(copy);
    free(copy);
    return result;
}

} // namespace

TEST(CopyUntilDelimiter, CopiesThePrefixBeforeTheFirstDelimiter)
{
    struct Case {
        const char* text;
        const char* delimiters;
        const char* expected;
    } cases[] = {
        {"e4 e5", " ", "e4"},     {"e4", " ", "e4"}, // no delimiter: the whole text
        {" e4", " ", ""},                            // starts with a delimiter
        {"e4 e5", "", "e4 e5"},                      // empty set: the terminator is no delimiter
        {"Nf3+!", "+#!?", "Nf3"}, {"exd6e.p.", ".)", "exd6e"}, {"", " ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copiedPrefix(c.text, c.delimiters), c.expected)
            << "text '" << c.text << "' delimiters '" << c.delimiters << "'";
}

TEST(WrapText, BreaksAtTheLastBlankWithinTheColumn)
{
    struct Case {
        const char* text;
        unsigned column;
        const char* expected;
    } cases[] = {
        {"abcd efgh", 3, "abcd\nefgh"}, // no blank in reach: first blank after
        {"abcdefgh", 3, "abcdefgh"},    // no blank at all
        {"abcdefgh", 0, "abcdefgh"},
        {"abc", 5, "abc"},     // shorter than the column
        {"ab cd", 5, "ab cd"}, // exactly the column
        {"ab cd ef", 5, "ab cd\nef"},
        {"ab cdefghij kl", 4, "ab\ncdefghij\nkl"}, // over-long word on its own line
        {"ab\tcd", 3, "ab\ncd"},                   // a tab is a blank
        {"ab\ncd ef", 4, "ab\ncd\nef"},            // an existing newline may be the break
        // Existing newlines do not restart the count: the line is measured
        // from the start, so "bcdefgh ij" is broken although it fits.
        {"a\nbcdefgh ij", 10, "a\nbcdefgh\nij"},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapped(c.text, c.column), c.expected)
            << "text '" << c.text << "' column " << c.column;
}

TEST(WrapText, MoveTextAtColumn79KeepsEveryLineWithinTheColumn)
{
    std::string text;
    const char* moves[] = {"e4",  "e5", "Nf3", "Nc6", "Bb5", "a6",  "Ba4", "Nf6", "O-O", "Be7",
                           "Re1", "b5", "Bb3", "d6",  "c3",  "O-O", "h3",  "Nb8", "d4",  "Nbd7"};
    for (int i = 0; i < 200; i++) {
        if (i % 2 == 0)
            text += std::to_string(i / 2 + 1) + ". ";
        text += moves[i % 20];
        text += ' ';
    }
    text += "1-0";
    std::string result = wrapped(text.c_str(), 79);

    // Every line fits, and each is filled greedily: the next line's first
    // word would not have fitted after it.
    std::vector<std::string> lines;
    size_t lineStart = 0;
    for (size_t i = 0; i <= result.size(); i++) {
        if (i == result.size() || result[i] == '\n') {
            lines.push_back(result.substr(lineStart, i - lineStart));
            lineStart = i + 1;
        }
    }
    ASSERT_GT(lines.size(), 10u);
    for (size_t n = 0; n < lines.size(); n++) {
        EXPECT_LE(lines[n].size(), 79u) << "line " << n;
        if (n + 1 < lines.size()) {
            size_t nextWord = lines[n + 1].find(' ');
            if (nextWord == std::string::npos)
                nextWord = lines[n + 1].size();
            EXPECT_GT(lines[n].size() + 1 + nextWord, 79u) << "line " << n;
        }
    }
    // Only blanks were replaced.
    std::string rejoined = result;
    for (char& c : rejoined)
        if (c == '\n')
            c = ' ';
    EXPECT_EQ(rejoined, text);
}

TEST(StringBuffer, StartsEmptyAndGrowsToTwiceTheNeededSize)
{
    StringBuffer buffer;
    ASSERT_EQ(initStringBuffer(&buffer), &buffer);
    EXPECT_STREQ(buffer.start, "");
    EXPECT_EQ(buffer.end, buffer.start);
    EXPECT_EQ(buffer.capacity, 256u);

    appendString(&buffer, "test");
    appendFormat(&buffer, " %d", 123);
    EXPECT_STREQ(buffer.start, "test 123");
    EXPECT_EQ(buffer.end - buffer.start, 8);
    EXPECT_EQ(buffer.capacity, 256u);
    free(buffer.start);

    std::string long300(300, 'x');
    long300[0] = 'a';
    long300[299] = 'z';
    initStringBuffer(&buffer);
    appendString(&buffer, long300.c_str());
    EXPECT_EQ(buffer.capacity, 602u);
    EXPECT_EQ(std::string(buffer.start), long300);
    appendString(&buffer, "!");
    EXPECT_EQ(buffer.capacity, 602u);
    EXPECT_EQ(std::string(buffer.start), long300 + "!");
    EXPECT_EQ(buffer.end - buffer.start, 301);
    EXPECT_EQ(*buffer.end, 0);
    free(buffer.start);
}

TEST(StringBuffer, KeepsLongTextBuiltPieceByPieceIntact)
{
    StringBuffer buffer;
    initStringBuffer(&buffer);
    std::string expected;
    for (int i = 0; i < 5000; i++) {
        appendFormat(&buffer, "%d. e4 ", i);
        expected += std::to_string(i) + ". e4 ";
        if (i % 7 == 0) {
            appendString(&buffer, "{note}");
            expected += "{note}";
        }
        ASSERT_LE((uint64_t)(buffer.end - buffer.start) + 1, (uint64_t)buffer.capacity);
    }
    EXPECT_EQ(std::string(buffer.start, buffer.end), expected);
    EXPECT_EQ(*buffer.end, 0);
    free(buffer.start);
}

TEST(StringBuffer, AppendFormatTakesPiecesLongerThanTheScratchSize)
{
    std::string piece(20000, 'q');
    piece[19999] = 'Q';
    StringBuffer buffer;
    initStringBuffer(&buffer);
    appendString(&buffer, "<");
    appendFormat(&buffer, "%s>%d", piece.c_str(), 7);
    EXPECT_EQ(std::string(buffer.start), "<" + piece + ">7");
    EXPECT_EQ(buffer.end - buffer.start, 20003);
    free(buffer.start);
}

TEST(StringBuffer, RangeCopyHoldsTheRangeInclusive)
{
    const char word[] = "Ruy Lopez";
    StringBuffer buffer;
    initStringFromRange(&buffer, word, word + 3);
    EXPECT_STREQ(buffer.start, "Ruy ");
    EXPECT_EQ(buffer.end - buffer.start, 4);
    EXPECT_EQ(buffer.capacity, 5u);
    // The copy can be extended like any buffer.
    appendString(&buffer, "opening");
    EXPECT_STREQ(buffer.start, "Ruy opening");
    free(buffer.start);

    // An empty range (last just before first) gives the empty text.
    initStringFromRange(&buffer, word + 1, word);
    EXPECT_STREQ(buffer.start, "");
    EXPECT_EQ(buffer.end, buffer.start);
    EXPECT_EQ(buffer.capacity, 1u);
    free(buffer.start);
}

TEST(StringBuffer, RangeWithEmbeddedNulEndsAtTheRealTextEnd)
{
    const char text[] = {'a', 'b', 0, 'c', 'd', 0};
    StringBuffer buffer;
    initStringFromRange(&buffer, text, text + 4);
    EXPECT_STREQ(buffer.start, "ab");
    EXPECT_EQ(buffer.end - buffer.start, 2);
    EXPECT_EQ(*buffer.end, 0);
    EXPECT_EQ(buffer.capacity, 6u);
    // Appending continues the visible text instead of hiding behind the NUL.
    appendString(&buffer, "xy");
    EXPECT_STREQ(buffer.start, "abxy");
    free(buffer.start);
}

TEST(Clocks, WallClockIsMillisecondsSinceTheEpoch)
{
    int64_t before = (int64_t)time(nullptr) * 1000;
    int64_t now = getTimeMs();
    int64_t after = (int64_t)time(nullptr) * 1000;
    EXPECT_GE(now, before);
    EXPECT_LT(now, after + 1000);
}

TEST(Clocks, ProcessTimeIsNonNegativeMonotonicAndInMilliseconds)
{
    int64_t first = getProcessTimeMs();
    EXPECT_GE(first, 0);
    int64_t previous = first;
    volatile uint64_t sink = 0;
    // Burn some processor time, checking the clock never goes back.
    while (previous - first < 60) {
        for (int i = 0; i < 100000; i++)
            sink = sink * 6364136223846793005ULL + 1442695040888963407ULL;
        int64_t now = getProcessTimeMs();
        ASSERT_GE(now, previous);
        previous = now;
    }
    // The same clock through the C library agrees to within a few ticks.
    double libraryMs = (double)clock() * 1000.0 / CLOCKS_PER_SEC;
    EXPECT_NEAR((double)getProcessTimeMs(), libraryMs, 20.0);
}
