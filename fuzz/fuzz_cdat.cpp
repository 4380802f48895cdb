// The .cdat reader: hexadecimal text, header, caps, decipher, decompress. The
// seeds are demo texts enciphered as exports, so the fuzzer starts from files
// that open.
#include "curriculum/cdatcipher.h"
#include "fuzzsupport.h"

namespace cdat = vesk::cdat;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return cdat::encryptBytes(text, "gorm"); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = vesk::fuzz::bytes(data, size);
    const cdat::Opened hex = cdat::decryptHex(input, "gorm", 16 << 20);
    if (hex.ok() && hex.data.size() > (16 << 20)) __builtin_trap();
    // The same bytes as a binary container (the file commands' form).
    const cdat::Opened binary = cdat::open(input, "gorm", 16 << 20);
    if (!binary.ok() && !binary.data.isEmpty()) __builtin_trap();
    return 0;
}
