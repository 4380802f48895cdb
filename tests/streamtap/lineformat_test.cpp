// The compiled line formats must write exactly what printf writes for record mode's layouts.
#include "streamtap/formats.h"
#include "streamtap/lineformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using streamtap::LineFormat;

namespace {

// printf of a format with `reals` for its %f conversions and an index and text in their places.
// The layouts hold their reals first, then %d and %s, then one more real.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string printfLine(const char *format, const std::vector<double> &reals, int index, const char *text) {
    // The layouts hold either 36 or 12 reals; the branch on the size passes the first 35 or 11
    // reals, then the index and the text, then the last real after them.
    std::vector<double> v = reals;
    // Room for 36 reals of about 310 digits each, which is what %f prints for the largest double.
    char buf[20000];
    if (v.size() == 36) {
        std::snprintf(buf, sizeof buf, format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                      v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21],
                      v[22], v[23], v[24], v[25], v[26], v[27], v[28], v[29], v[30], v[31], v[32], v[33],
                      v[34], index, text, v[35]);
    } else {
        std::snprintf(buf, sizeof buf, format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                      v[10], index, text, v[11]);
    }
    return buf;
}
#pragma GCC diagnostic pop

// name labels failures, and reals is the number of %f conversions the format is expected to hold.
struct Layout {
    const char *name;
    const char *format;
    std::size_t reals;
};
// Console and file formats for 34 and 10 channels; each has two reals more than it has channels,
// for the time stamp and the marker stamp.
const Layout kLayouts[] = {
    {"console 34", streamtap::kConsoleFormat34, 36},
    {"console 10", streamtap::kConsoleFormat10, 12},
    {"file 34", streamtap::kFileFormat34, 36},
    {"file 10", streamtap::kFileFormat10, 12},
};

} // namespace

TEST(LineFormat, WritesWhatPrintfWritesForAwkwardValues) {
    // Halfway cases (exactly representable, rounded to even), values that printf rounds up into a
    // new digit, signed zeros, huge, tiny, infinite and not-a-number values.
    const double awkward[] = {0.0,
                              -0.0,
                              0.03125,
                              -0.03125,
                              0.000015,
                              0.000025,
                              0.00005,
                              -0.00004,
                              9.99995,
                              99999.99999,
                              1.5e-7,
                              2.5,
                              -21029.0,
                              3069.0,
                              1e300,
                              -1e300,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN(),
                              static_cast<double>(0.1f),
                              static_cast<double>(-3020.123f),
                              1234567.891011};
    const std::size_t n = std::size(awkward);
    for (const Layout &layout : kLayouts) {
        const LineFormat compiled(layout.format);
        // realCount must match the layout before any line is compared, since printfLine passes
        // exactly that many reals.
        ASSERT_EQ(compiled.realCount(), layout.reals) << layout.name;
        // Each start rotates through the awkward values, so every value lands in every position,
        // including the last real after the text; start - 3 also covers negative indexes.
        for (std::size_t start = 0; start < n; ++start) {
            std::vector<double> reals;
            for (std::size_t i = 0; i < layout.reals; ++i)
                reals.push_back(awkward[(start + i) % n]);
            std::string line;
            compiled.append(line, reals, static_cast<int>(start) - 3, "S 11");
            EXPECT_EQ(line, printfLine(layout.format, reals, static_cast<int>(start) - 3, "S 11"))
                << layout.name;
        }
    }
}

TEST(LineFormat, WritesWhatPrintfWritesForRandomSamples) {
    // The fixed seed makes the same samples come up on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<float> sample(-30000.0f, 30000.0f);
    std::uniform_real_distribution<double> stamp(0.0, 1e6);
    for (const Layout &layout : kLayouts) {
        const LineFormat compiled(layout.format);
        std::string lines;
        std::string expected;
        for (int row = 0; row < 2000; ++row) {
            std::vector<double> reals;
            // All reals but the last two are channel samples in float range; then comes a time
            // stamp, and then a marker stamp that is exactly 0 on every third row.
            for (std::size_t i = 0; i + 2 < layout.reals; ++i)
                reals.push_back(sample(random));
            reals.push_back(stamp(random));
            reals.push_back(row % 3 == 0 ? 0.0 : stamp(random));
            // The index cycles below 180 and the text alternates between empty and a marker text;
            // all 2000 rows are compared at once as one string.
            compiled.append(lines, reals, row % 180, row % 2 ? "" : "R  4");
            expected += printfLine(layout.format, reals, row % 180, row % 2 ? "" : "R  4");
        }
        EXPECT_EQ(lines, expected) << layout.name;
    }
}

TEST(LineFormat, KnowsOnlyTheConversionsItCanWriteExactly) {
    // '%%' and the conversions %.0f, %d and %s are accepted, while a plain %f, %.4g, a width,
    // %.10f, %x and a lone % are refused.
    EXPECT_NO_THROW(LineFormat("100%% %.0f %d %s"));
    for (const char *format : {"%f", "%.4g", "%5d", "%.10f", "%x", "%"})
        EXPECT_THROW(LineFormat{format}, std::invalid_argument) << format;

    const LineFormat two("%.1f;%.2f");
    std::string out;
    const std::vector<double> one = {1.0};
    // A format with two reals given only one value throws instead of writing a partial line.
    EXPECT_THROW(two.append(out, one, 0, ""), std::invalid_argument);
}
