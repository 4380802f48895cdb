/*
 * Tests the free helpers that turn definition text into numbers, colours and trial lines. Failed
 * conversions throw DefinitionError carrying the definition's name, the column and the text; trial
 * access also carries the line and field number.
 */
#include "data/definitionfields.h"

#include <gtest/gtest.h>

using namespace vesk;

// Integer parsing accepts surrounding spaces, a whole decimal such as "3.0" and exponent form such
// as "1e3", but rejects fractions and "99999999999", which is too large for an int yet still
// parses as a decimal; empty text, words, a decimal comma and "nan" fail both ways.
TEST(DefinitionFields, ConvertsOrNamesDefinitionAndColumn) {
    struct Case {
        const char *text;
        std::optional<int> integer;
        std::optional<double> decimal;
    };
    const Case cases[] = {
        {"500", 500, 500.0},
        {" 42 ", 42, 42.0},
        {"-3", -3, -3.0},
        {"3.0", 3, 3.0},
        {"2.5", std::nullopt, 2.5},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1e3", 1000, 1000.0},
        {"99999999999", std::nullopt, 99999999999.0},
        {"nan", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        if (c.integer)
            EXPECT_EQ(definitionInteger("POSA", "isi", c.text), *c.integer) << c.text;
        else
            EXPECT_THROW(definitionInteger("POSA", "isi", c.text), DefinitionError) << c.text;
        if (c.decimal)
            EXPECT_DOUBLE_EQ(definitionDecimal("POSA", "isi", c.text), *c.decimal) << c.text;
        else
            EXPECT_THROW(definitionDecimal("POSA", "isi", c.text), DefinitionError) << c.text;
    }
    try {
        definitionInteger("DPTRAIN", "MaxRT", "fast");
        FAIL();
    } catch (const DefinitionError &e) {
        EXPECT_TRUE(e.message().contains("\"DPTRAIN\"")) << e.what();
        EXPECT_TRUE(e.message().contains("\"MaxRT\"")) << e.what();
        EXPECT_TRUE(e.message().contains("\"fast\"")) << e.what();
    }
}

// The integer part is the colour code and the two decimal digits, as written, are the point size:
// 2.36 gives code 2 and size 36, 2.4 reads as size 40 and 1.07 as size 7; code 7 and code -1 map
// to no colour.
TEST(DefinitionFields, ColourAndSizeDigitsAsWritten) {
    struct Case {
        double value;
        int code, size;
        bool hasColour;
    };
    const Case cases[] = {
        {2.36, 2, 36, true}, {3.12, 3, 12, true}, {0.24, 0, 24, true}, {5.99, 5, 99, true},
        {1.07, 1, 7, true},  {4.0, 4, 0, true},   {2.4, 2, 40, true},  {7.36, 7, 36, false},
    };
    for (const auto &c : cases) {
        const ColourAndSize d = decodeColourAndSize(c.value);
        EXPECT_EQ(d.colourCode, c.code) << c.value;
        EXPECT_EQ(d.pointSize, c.size) << c.value;
        EXPECT_EQ(d.colour.has_value(), c.hasColour) << c.value;
    }
    EXPECT_EQ(*decodeColourAndSize(2.36).colour, QColor(Qt::blue));
    EXPECT_EQ(*colourFromCode(3), QColor(Qt::red));
    EXPECT_FALSE(colourFromCode(-1).has_value());
}

TEST(TrialList, LinesFieldsAndCheckedAccess) {
    const auto lines = splitTrialList("1,a,,2\r\n2,b,x,3\r\n");
    ASSERT_EQ(lines.size(), 2u); // the trailing line break adds no trial; CR dropped
    EXPECT_EQ(lines[0].fields, (QStringList{"1", "a", "", "2"}));
    EXPECT_EQ(lines[1].lineNumber, 2);
    EXPECT_EQ(trialInteger("DOT", lines[0], 3), 2);
    EXPECT_TRUE(splitTrialList("").empty());
    EXPECT_TRUE(splitTrialList("\n").empty());
    // A trailing line break or a lone line break adds no line, but an empty line between two
    // others is kept.
    EXPECT_EQ(splitTrialList("a\n\nb").size(), 3u); // an empty line inside stays a line

    try {
        trialInteger("DOT", lines[1], 2);
        FAIL();
    } catch (const DefinitionError &e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.field, 3);
        EXPECT_TRUE(e.message().contains("line 2, field 3")) << e.what();
    }
    EXPECT_THROW(trialDecimal("DOT", lines[0], 9), DefinitionError);
    try {
        // Requiring 6 fields of a 4-field line reports field 5, the first one missing.
        requireFields("DOT", lines[0], 6);
        FAIL();
    } catch (const DefinitionError &e) {
        EXPECT_EQ(e.line, 1);
        EXPECT_EQ(e.field, 5);
    }
}
