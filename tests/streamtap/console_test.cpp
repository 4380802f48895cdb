// The console dialogue: start items, prompts, banner, and the predicates built from the items.
#include "streamtap/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace streamtap;

namespace {
// Captures what a function prints to a FILE.
class Capture {
  public:
    // open_memstream stores the buffer pointer and size into buffer_ and size_; those members are
    // declared before file_, so their default values are set first and are not written over after
    // the stream is opened.
    Capture() : file_(open_memstream(&buffer_, &size_)) {}
    // fclose finalises the buffer, which then stays allocated and has to be freed here.
    ~Capture() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE *file() const { return file_; }
    std::string text() {
        // Flushing brings buffer_ and size_ up to date; without it they can lag behind what was
        // printed.
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

  private:
    char *buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *file_;
};
} // namespace

// Only whole decimal integers with an optional sign pass: a blank on either side, a fraction,
// trailing letters, hex and a value beyond int range such as 99999999999 are all rejected.
TEST(StartItems, FlagsMustBeWholeIntegers) {
    const struct {
        const char *text;
        bool valid;
        int value;
    } cases[] = {{"0", true, 0},    {"1", true, 1},   {"1000", true, 1000}, {"-3", true, -3},
                 {"+2", true, 2},   {"", false, 0},   {"x", false, 0},      {"1.5", false, 0},
                 {"1 ", false, 0},  {" 1", false, 0}, {"2x", false, 0},     {"99999999999", false, 0},
                 {"0x10", false, 0}};
    for (const auto &c : cases) {
        const auto parsed = parseFlag(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
        // The value is read only when a value is expected and one was returned, so a wrong
        // validity result cannot dereference an empty optional.
        if (c.valid && parsed) {
            EXPECT_EQ(*parsed, c.value) << c.text;
        }
    }
}

TEST(StartItems, ArgumentsGiveFieldValueAndFlagsOrAClearError) {
    // The four arguments map in order to field, value, flag1 and flag2.
    const auto ok = itemsFromArguments("hostname", "EEGLAB-AMP1", "0", "2");
    ASSERT_TRUE(ok.items);
    EXPECT_EQ(ok.items->field, "hostname");
    EXPECT_EQ(ok.items->value, "EEGLAB-AMP1");
    EXPECT_EQ(ok.items->flag1, 0);
    EXPECT_EQ(ok.items->flag2, 2);

    const auto bad1 = itemsFromArguments("type", "EEG", "yes", "0");
    EXPECT_FALSE(bad1.items);
    // The error names which flag failed and quotes the text that was given, here flag 1 and "yes".
    EXPECT_NE(bad1.error.find("flag 1"), std::string::npos) << bad1.error;
    EXPECT_NE(bad1.error.find("\"yes\""), std::string::npos) << bad1.error;
    const auto bad2 = itemsFromArguments("send", "EEG", "34", "1000Hz");
    EXPECT_FALSE(bad2.items);
    EXPECT_NE(bad2.error.find("flag 2"), std::string::npos) << bad2.error;
}

TEST(StartItems, TypedItemsSpanLinesAndLeaveTheNextAnswersAlone) {
    // Items over two lines, the rest of the fourth item's line dropped, then three prompt answers.
    std::istringstream typed("type EEG\n  0\t1 extra words\n1\n\n2\n");
    LineInput in(typed);
    const auto read = readStartItems(in);
    ASSERT_TRUE(read.items) << read.error;
    EXPECT_EQ(read.items->field, "type");
    EXPECT_EQ(read.items->value, "EEG");
    EXPECT_EQ(read.items->flag1, 0);
    EXPECT_EQ(read.items->flag2, 1);

    Capture out;
    EXPECT_EQ(askOption(out.file(), in, kSavePrompt), 1);
    EXPECT_EQ(askOption(out.file(), in, kPrintPrompt), 0);
    EXPECT_EQ(askOption(out.file(), in, kChartPrompt), 2);
}

TEST(StartItems, EndOfInputOrABadFlagIsAnError) {
    // Empty input, only three items, and a non-numeric fourth item each give no items and a
    // non-empty error.
    for (const char *text : {"", "type EEG 0\n", "type EEG 0 x\n"}) {
        std::istringstream typed(text);
        LineInput in(typed);
        const auto read = readStartItems(in);
        EXPECT_FALSE(read.items) << text;
        EXPECT_FALSE(read.error.empty()) << text;
    }
}

TEST(Prompts, AnswerRulesAndEcho) {
    const struct {
        const char *typed;
        int value;
        bool invalid;
    } cases[] = {
        {"\n", 0, false},     {"1\n", 1, false},   {"2\n", 2, false},          {"  1\n", 1, false},
        {"1abc\n", 1, false}, {"-1\n", -1, false}, {"abc\n", 0, true},         {"   \n", 0, false},
        {"\r\n", 0, false},   {"", 0, false},      {"99999999999\n", 0, true},
    };
    // askOption reads one line, skips leading blanks and takes the leading integer, so '1abc'
    // gives 1; blank, CR-only and empty input default to 0; text with no number, or one out of int
    // range, prints Invalid input. and gives 0.
    for (const auto &c : cases) {
        std::istringstream typed(c.typed);
        LineInput in(typed);
        Capture out;
        EXPECT_EQ(askOption(out.file(), in, kSavePrompt), c.value) << '"' << c.typed << '"';
        // The output expected is the prompt, then the Invalid input. line if there is one, then
        // the value echoed with a newline; for 'abc' that is the prompt followed by 'Invalid
        // input.\n0\n'.
        const std::string expected =
            std::string(kSavePrompt) + (c.invalid ? "Invalid input.\n" : "") + std::to_string(c.value) + "\n";
        EXPECT_EQ(out.text(), expected) << '"' << c.typed << '"';
    }
}

TEST(Prompts, TextsAreThoseTheUserKnows) {
    // The texts are compared exactly, including the leading newline and the double blanks.
    EXPECT_STREQ(kSavePrompt, "\nEnter 1 to save the stream to a file [Default No]:");
    EXPECT_STREQ(kPrintPrompt, "\nEnter 1 to print 32 chan data, Enter 2 or 10 ch data  [Default No]:");
    EXPECT_STREQ(kChartPrompt, "\nEnter 1 to chart timestamp to the text window  [Default No]:");
}

// The banner must start with the green code, switch once to cyan and end with the grey code; each
// part between the codes is made of whole lines of exactly kBannerWidth characters with no escape
// inside.
TEST(Banner, ColouredBlockOfPaddedLines) {
    const std::string text = bannerText();
    const std::string green = "\x1b[0;92;42m";
    const std::string cyan = "\x1b[0;96m";
    const std::string grey = "\x1b[0;90m";
    ASSERT_EQ(text.rfind(green, 0), 0u);
    const std::size_t cyanAt = text.find(cyan);
    ASSERT_NE(cyanAt, std::string::npos);
    ASSERT_EQ(text.size() - grey.size(), text.rfind(grey)) << "ends by switching to dark grey";

    // greenPart is everything between the green code and the cyan code; cyanPart runs from just
    // after the cyan code up to the final grey code.
    const std::string greenPart = text.substr(green.size(), cyanAt - green.size());
    const std::string cyanPart =
        text.substr(cyanAt + cyan.size(), text.size() - grey.size() - cyanAt - cyan.size());
    std::istringstream greenLines(greenPart);
    std::string first;
    std::getline(greenLines, first);
    EXPECT_EQ(first.rfind("Streamtap 15.31 create or connect to a streams with particular values.", 0), 0u);

    int lines = 0;
    for (const std::string &part : {greenPart, cyanPart}) {
        // Each part must end with a newline, so getline never yields a short final line that would
        // fail the width check.
        ASSERT_EQ(part.back(), '\n');
        std::istringstream in(part);
        for (std::string line; std::getline(in, line); ++lines) {
            EXPECT_EQ(line.size(), kBannerWidth) << '"' << line << '"';
            EXPECT_EQ(line.find('\x1b'), std::string::npos);
        }
    }
    // Twenty padded lines in all across the two parts.
    EXPECT_EQ(lines, 5 + 15);
    for (const char *expected : {"    Options:  (first flag showstream, second flag for customize)",
                                 "        type below your choice",
                                 "    Example: for automatic capture and use 'type EEG 0 0' showing no "
                                 "stream info and no custom options.",
                                 "send EEG 34 1000 ", " Send an EEG stream, 34 Ch 1000 Hz", "type EEG 0 2 ",
                                 " No stream scan but stream 10 channels plus marker",
                                 " No stream scan by HOSTNAME, stream 10 channels plus marker"})
        EXPECT_NE((greenPart + cyanPart).find(expected), std::string::npos) << expected;
}

TEST(Predicates, BuiltFromTheItems) {
    // streamPredicate joins field='value' and type='kind' with and; the type clause is added even
    // when the field is type itself.
    EXPECT_EQ(streamPredicate("type", "EEG", "EEG"), "type='EEG' and type='EEG'");
    EXPECT_EQ(streamPredicate("name", "Amp1", "EEG"), "name='Amp1' and type='EEG'");
    EXPECT_EQ(streamPredicate("name", "Amp1", "Markers"), "name='Amp1' and type='Markers'");
    EXPECT_EQ(streamPredicate("hostname", "EEGLAB-AMP1", "Markers"),
              "hostname='EEGLAB-AMP1' and type='Markers'");
}

TEST(Predicates, QuotesInAValueStayInsideTheLiteral) {
    const struct {
        // xpathLiteral uses single quotes unless the value holds one, and double quotes then. A
        // value holding both becomes concat of pieces, each quote wrapped in the other kind, e.g.
        // it's "q" becomes concat('it',"'",'s "q"'). Two single quotes in a row each get a piece
        // of their own.
        const char *value;
        const char *literal;
    } cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"x' or name='Amp2", "\"x' or name='Amp2\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"q\"", "concat('it',\"'\",'s \"q\"')"},
        {"'\"'", "concat(\"'\",'\"',\"'\")"},
        {"a''b\"", "concat('a',\"'\",\"'\",'b\"')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xpathLiteral(c.value), c.literal) << c.value;
}

TEST(Predicates, FieldMustBeAPropertyPath) {
    // A property path is one or more names joined by single slashes, and it may not start with a
    // digit or a hyphen. Letters, digits, underscore, hyphen and dot may follow. Empty segments,
    // blanks, quotes, brackets, operators and wildcards are refused.
    for (const char *ok :
         {"type", "name", "hostname", "source_id", "desc/manufacturer", "v4data-port", "a.b"})
        EXPECT_TRUE(isPropertyPath(ok)) << ok;
    for (const char *bad : {"", "1type", "type or 1", "name='x'", "desc/", "/name", "a//b", "na me", "t[1]",
                            "-x", "type]|//info[name", "*"})
        EXPECT_FALSE(isPropertyPath(bad)) << bad;
}
