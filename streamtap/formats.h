#pragma once
// The line layouts of record mode, as printf formats. LineFormat (lineformat.h) writes them
// character for character as printf would, without printf's per-call cost.

namespace streamtap {

// Console line of print mode 1: 34 channels, time stamp, index in chunk, marker text, marker time stamp.
inline constexpr const char *kConsoleFormat34 =
    "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,"
    "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%d,%s,"
    "%.4f\n";

// Console line of print mode 2: the first 10 channels, then as above.
inline constexpr const char *kConsoleFormat10 =
    "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%d,%s,%.4f\n";

// File line of print mode 1 (its uneven spacing is part of the file format readers expect).
inline constexpr const char *kFileFormat34 =
    "%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,"
    "%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f, %.5f, %.5f, %.5f,  %.5f,"
    " %d, %s,%.4f\n";

// File line of print mode 2: every field followed by a comma and a blank except the last.
inline constexpr const char *kFileFormat10 =
    "%.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %d, %s, %.4f\n";

// File headers; each has one more column (the empty one between m and mrkr) than the data lines.
inline constexpr const char *kFileHeader34 =
    "chan1,chan2,chan3,chan4,chan5,chan6,chan7,chan8,chan9,chan10,chan11,chan12,chan13,chan14,chan15,"
    "chan16,chan17,chan18,chan19,chan20,chan21,chan22,chan23,chan24,chan25,chan26,chan27,chan28,"
    "chan29,chan30,chan31,chan32,chan33,chan34, timestamps, m, , mrkr, timestamp2 \n";
inline constexpr const char *kFileHeader10 =
    "chan1,chan2,chan3,chan4,chan5,chan6,chan7,chan8,chan9,chan10,timestamps, m, , mrkr, timestamp2 \n";

} // namespace streamtap
