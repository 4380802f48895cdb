/*
 * Compiles a printf-style format once into a list of literal and conversion pieces, and append
 * walks that list for every line, feeding the reals in order and the same index and text to each
 * %d and %s. Each real piece keeps its own precision, and realCount_ lets append reject a value
 * list of the wrong length before it writes anything.
 */
#include "streamtap/lineformat.h"

#include <charconv>
#include <stdexcept>

namespace streamtap {

LineFormat::LineFormat(std::string_view format) {
    std::string literal;
    // After the move the string's contents are unspecified, so clear() makes it empty again for
    // the next run of literal text.
    auto flushLiteral = [&] {
        if (!literal.empty()) pieces_.push_back({Kind::Literal, 0, std::move(literal)});
        literal.clear();
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal += format[i];
            continue;
        }
        const std::string_view rest = format.substr(i + 1);
        if (rest.starts_with('%')) {
            literal += '%';
            i += 1;
        } else if (rest.starts_with('d')) {
            flushLiteral();
            pieces_.push_back({Kind::Int});
            i += 1;
        } else if (rest.starts_with('s')) {
            flushLiteral();
            pieces_.push_back({Kind::Text});
            i += 1;
        } else if (rest.size() >= 3 && rest[0] == '.' && rest[1] >= '0' && rest[1] <= '9' && rest[2] == 'f') {
            flushLiteral();
            pieces_.push_back({Kind::Real, rest[1] - '0'});
            ++realCount_;
            i += 3;
        } else {
            throw std::invalid_argument("unsupported conversion in line format: " + std::string(format));
        }
    }
    flushLiteral();
}

void LineFormat::append(std::string &out, std::span<const double> reals, int index,
                        std::string_view text) const {
    // For kConsoleFormat10 this is 12 values: 10 channels, the time stamp and the marker time
    // stamp.
    if (reals.size() != realCount_) throw std::invalid_argument("wrong number of values for a line format");
    std::size_t next = 0;
    char buf[400]; // the longest fixed-point double (309 integer digits) with up to 9 decimals fits
    for (const Piece &piece : pieces_) {
        switch (piece.kind) {
        case Kind::Literal:
            out += piece.literal;
            break;
        case Kind::Real: {
            const auto r = std::to_chars(buf, buf + sizeof buf, reals[next++], std::chars_format::fixed,
                                         piece.precision);
            out.append(buf, r.ptr);
            break;
        }
        case Kind::Int: {
            const auto r = std::to_chars(buf, buf + sizeof buf, index);
            out.append(buf, r.ptr);
            break;
        }
        case Kind::Text:
            out += text;
            break;
        }
    }
}

} // namespace streamtap
