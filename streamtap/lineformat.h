#pragma once
// A printf format compiled once and applied to many lines. It knows the conversions record mode's
// layouts use (%.Nf, %d, %s and %%) and writes exactly what printf writes for them: floating values
// go through std::to_chars, which rounds the exact binary value as glibc's printf does.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace streamtap {

class LineFormat {
  public:
    // Throws std::invalid_argument for a conversion other than those above.
    explicit LineFormat(std::string_view format);

    // Appends one line to `out`: `reals` feed the %.Nf conversions in order, `index` every %d and
    // `text` every %s. Throws std::invalid_argument when `reals` does not match realCount().
    void append(std::string &out, std::span<const double> reals, int index, std::string_view text) const;

    std::size_t realCount() const { return realCount_; }

  private:
    enum class Kind { Literal, Real, Int, Text };
    struct Piece {
        Kind kind;
        int precision = 0;
        std::string literal;
    };
    std::vector<Piece> pieces_;
    std::size_t realCount_ = 0;
};

} // namespace streamtap
