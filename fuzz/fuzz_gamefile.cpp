// The game files of the attention-training (.cgm) and interpretation (.icgm)
// tasks: the enciphered file as it arrives, and, enciphered here with the game
// pass phrase, any text as a game record, so the record parsers are reached too.
#include "curriculum/cdatcipher.h"
#include "fuzzsupport.h"
#include "tasks/attention/gamestore.h"
#include "tasks/interpretation/crtgamefile.h"

namespace cdat = vesk::cdat;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = vesk::fuzz::bytes(data, size);
    (void)vesk::attention::decodeGameFile(input, "gorm");
    (void)vesk::crt::decodeGameFile(input, "gorm");
    if (size <= (64 << 10)) {
        const QByteArray sealed = cdat::encryptBytes(input, "gorm");
        (void)vesk::attention::decodeGameFile(sealed, "gorm");
        (void)vesk::crt::decodeGameFile(sealed, "gorm");
    }
    return 0;
}
