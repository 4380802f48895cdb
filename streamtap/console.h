#pragma once
// The console dialogue of streamtap: the four start items, the banner, the option prompts, and
// the resolve predicates built from the items.
#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace streamtap {

// The four items of the command line (or of the first answers typed).
struct StartItems {
    std::string field; // stream property to match, or "send"
    std::string value;
    int flag1 = 0; // record: 1 = stream survey; send: channel count
    int flag2 = 0; // record: 0 = 34 channels, 2 = 10 channels, 1 = ask; send: nominal rate in Hz
};

// A decimal integer that fills the whole text and fits an int.
std::optional<int> parseFlag(std::string_view text);

// Standard input read a line at a time, so an answer is never taken for another.
class LineInput {
  public:
    explicit LineInput(std::istream &in) : in_(in) {}
    // False at the end of input.
    bool readLine(std::string &line);
    // Waits for a line (the "press any key" pauses); returns at once at the end of input.
    void waitForLine();

  private:
    std::istream &in_;
};

// Reads field, value, flag 1 and flag 2, separated by white space, over as many lines as needed;
// the rest of the line holding the fourth item is dropped. Returns an error text instead when the
// input ends first or a flag is not an integer.
struct ItemsOrError {
    std::optional<StartItems> items;
    std::string error;
};
ItemsOrError readStartItems(LineInput &in);
ItemsOrError itemsFromArguments(const char *field, const char *value, const char *flag1, const char *flag2);

// The coloured banner and usage, every line padded to the banner's width; ends by switching the
// text colour to dark grey.
std::string bannerText();
inline constexpr std::size_t kBannerWidth = 106;

// Prints `prompt`, reads one answer line and echoes the value taken: an empty line (or the end of
// input) is 0; otherwise the leading integer, or 0 after "Invalid input." when there is none.
int askOption(std::FILE *out, LineInput &in, const char *prompt);

inline constexpr const char *kSavePrompt = "\nEnter 1 to save the stream to a file [Default No]:";
inline constexpr const char *kPrintPrompt =
    "\nEnter 1 to print 32 chan data, Enter 2 or 10 ch data  [Default No]:";
inline constexpr const char *kChartPrompt = "\nEnter 1 to chart timestamp to the text window  [Default No]:";

// A property path usable on the left of a predicate: names (letters, digits, '_', '-', '.', not
// starting with a digit, '-' or '.') joined by '/'. Anything else could change the predicate.
bool isPropertyPath(std::string_view field);

// `text` as one XPath string literal, whatever quotes it holds.
std::string xpathLiteral(std::string_view text);

// field='value' and type='<type>' with the value quoted safely; the field must be a property path.
std::string streamPredicate(std::string_view field, std::string_view value, std::string_view type);

} // namespace streamtap
