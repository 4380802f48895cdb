/*
 * Reads and checks the tool's four start items, from command-line arguments or from lines of
 * input: a field, a value and two integer flags. It also prints the coloured banner and the option
 * prompts, and builds the stream query text. Flags are parsed strictly: an optional leading plus,
 * then a whole int with nothing left over. A failure names which flag it was and echoes its text.
 * isPropertyPath checks a field name, and xpathLiteral quotes any value inside a predicate built
 * from the field, the value and the type.
 */
#include "streamtap/console.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <sstream>
#include <utility>
#include <vector>

namespace streamtap {

std::optional<int> parseFlag(std::string_view text) {
    // "+5" gives 5 and "-5" gives -5; "", "+", " 5", "5x" and values outside int's range give
    // nullopt.
    if (text.starts_with('+')) text.remove_prefix(1);
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

bool LineInput::readLine(std::string &line) {
    if (!std::getline(in_, line)) return false;
    // A trailing CR is dropped so that input with CR LF line ends parses the same as LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void LineInput::waitForLine() {
    std::string ignored;
    // Blocks until a line or the end of input arrives; its text is not used.
    readLine(ignored);
}

namespace {
std::string flagError(const char *which, std::string_view text) {
    return std::string(which) + " must be a whole number, not \"" + std::string(text) + "\"";
}

ItemsOrError makeItems(std::string field, std::string value, std::string_view flag1, std::string_view flag2) {
    const auto f1 = parseFlag(flag1);
    if (!f1)
        return {std::nullopt, flagError("flag 1 (showstream, or the channel count in send mode)", flag1)};
    const auto f2 = parseFlag(flag2);
    if (!f2) return {std::nullopt, flagError("flag 2 (customize, or the sampling rate in send mode)", flag2)};
    return {StartItems{std::move(field), std::move(value), *f1, *f2}, {}};
}
} // namespace

ItemsOrError itemsFromArguments(const char *field, const char *value, const char *flag1, const char *flag2) {
    return makeItems(field, value, flag1, flag2);
}

ItemsOrError readStartItems(LineInput &in) {
    std::vector<std::string> words;
    std::string line;
    // Items may span lines, so "type EEG" then "0 0" gives four words; words after the fourth are
    // dropped, and blank lines add none.
    while (words.size() < 4 && in.readLine(line)) {
        std::istringstream split(line);
        std::string word;
        while (words.size() < 4 && split >> word)
            words.push_back(word);
    }
    // The error gives how many items arrived before the end of input, for example "after 2".
    if (words.size() < 4)
        return {std::nullopt, "expected four items (field value flag1 flag2), the input ended after " +
                                  std::to_string(words.size())};
    return makeItems(words[0], words[1], words[2], words[3]);
}

std::string bannerText() {
    const std::vector<std::string> greenLines = {
        "Streamtap 15.31 create or connect to a streams with particular values.",
        "    Please enter a field name and the desired value (e.g. type EEG 0 0 )",
        "        with whether you want stream info (1 : yes) and what to print (0: default, 1 show options).",
        "    Example: for automatic capture and use 'type EEG 0 0' showing no stream info and no custom "
        "options.",
        "             for sending 34 channels of EEG at 1000 Hz  'send EEG 34 1000'",
    };
    const auto example = [](const std::string &command, const std::string &meaning) {
        // Pads the command with dots up to 30 characters: "type EEG 0 0", with 12 characters, gets
        // 18 dots. The subtraction needs every command to be shorter than 30 characters, as all
        // those below are.
        return "    " + command + " " + std::string(30 - command.size(), '.') + " " + meaning;
    };
    const std::vector<std::string> cyanLines = {
        "",
        "    Options:  (first flag showstream, second flag for customize)",
        example("type EEG 0 0", "No stream scan by TYPE, stream 32 channels plus marker"),
        example("type EEG 1 0", "stream scan then stream 32 channels plus marker"),
        example("type EEG 1 1", "stream scan then ask for options plus marker"),
        example("type EEG 0 2", "No stream scan but stream 10 channels plus marker"),
        example("hostname EEGLAB-AMP1 0 0", "No stream scan by HOSTNAME, stream 32 channels plus marker"),
        example("hostname EEGLAB-AMP1 0 2", "No stream scan by HOSTNAME, stream 10 channels plus marker"),
        example("hostname EEGLAB-AMP2 0 0", "No stream scan by HOSTNAME, stream 32 channels plus marker"),
        example("hostname EEGLAB-AMP2 0 2", "No stream scan by HOSTNAME, stream 10 channels plus marker"),
        "",
        example("send EEG 34 1000", "Send an EEG stream, 34 Ch 1000 Hz"),
        "",
        "        type below your choice",
        "",
    };
    const auto padded = [](const std::string &line) {
        // Lines shorter than kBannerWidth are filled with spaces, so the green background covers a
        // fixed width; a longer line is kept as it is.
        return line + std::string(line.size() < kBannerWidth ? kBannerWidth - line.size() : 0, ' ') + "\n";
    };
    // ANSI colour escapes; the final grey stays in effect for everything printed after the banner.
    std::string text = "\x1b[0;92;42m"; // bright green on green
    for (const auto &line : greenLines)
        text += padded(line);
    text += "\x1b[0;96m"; // bright cyan
    for (const auto &line : cyanLines)
        text += padded(line);
    text += "\x1b[0;90m"; // dark grey from here on
    return text;
}

int askOption(std::FILE *out, LineInput &in, const char *prompt) {
    std::fputs(prompt, out);
    std::fflush(out);
    int value = 0;
    std::string line;
    if (in.readLine(line)) {
        std::string_view rest(line);
        // Leading blanks are skipped and text after the number is ignored: "2 x" gives 2. An empty
        // line or the end of input gives 0 with no message.
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
        if (!rest.empty()) {
            if (rest.starts_with('+')) rest.remove_prefix(1);
            const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            // Input that does not begin with a number gives 0 and prints "Invalid input.".
            if (r.ec != std::errc()) {
                value = 0;
                std::fputs("Invalid input.\n", out);
            }
        }
    }
    // The value taken is echoed, so the console shows what was used.
    std::fprintf(out, "%d\n", value);
    std::fflush(out);
    return value;
}

// Names are split at '/'. Each starts with a letter or '_', then may hold letters, digits, '_',
// '-' or '.'. "a/b.c" passes; "/a", "a//b", "a/" and "1a" fail.
bool isPropertyPath(std::string_view field) {
    if (field.empty()) return false;
    bool atNameStart = true;
    for (const char c : field) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/') {
            if (atNameStart) return false; // empty name
            atNameStart = true;
            continue;
        }
        const bool letter = std::isalpha(u) || c == '_';
        const bool inner = std::isdigit(u) || c == '-' || c == '.';
        if (atNameStart ? !letter : !(letter || inner)) return false;
        atNameStart = false;
    }
    // A trailing '/' leaves atNameStart set, so the path is refused.
    return !atNameStart;
}

std::string xpathLiteral(std::string_view text) {
    // The simplest literal is used: single quotes when the text has none, else double quotes when
    // it has no double quote.
    if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
    if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
    // Both quote kinds: join runs without a single quote and single quotes written as "'".
    std::string joined = "concat(";
    std::size_t start = 0;
    bool first = true;
    // For the text it's "x" this builds concat('it',"'",'s "x"'). The loop's <= lets a quote at
    // the very end be followed by one more pass, with an empty run, that then stops.
    while (start <= text.size()) {
        const std::size_t quote = text.find('\'', start);
        const std::string_view run =
            text.substr(start, quote == std::string_view::npos ? std::string_view::npos : quote - start);
        if (!run.empty()) {
            joined += (first ? "'" : ",'") + std::string(run) + "'";
            first = false;
        }
        if (quote == std::string_view::npos) break;
        joined += first ? "\"'\"" : ",\"'\"";
        first = false;
        start = quote + 1;
    }
    return joined + ")";
}

std::string streamPredicate(std::string_view field, std::string_view value, std::string_view type) {
    // streamPredicate("name", "A", "EEG") gives name='A' and type='EEG'; the field goes in
    // unquoted, as it stands.
    return std::string(field) + "=" + xpathLiteral(value) + " and type=" + xpathLiteral(type);
}

} // namespace streamtap
