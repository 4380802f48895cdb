// The game files of the attention-training (.cgm) and interpretation (.icgm)
// tasks: the enciphered file as it arrives, and, enciphered here with the game
// pass phrase, any text as a game record, so the record parsers and their range
// checks are reached too. A record that is accepted goes on to the code that uses
// its values: the interpretation game's export (its totals), the attention game's
// summaries (measures, level grid and the series on every axis) and its export.
#include "curriculum/cdatcipher.h"
#include "fuzzsupport.h"
#include "tasks/attention/gamerecord.h"
#include "tasks/attention/gamestore.h"
#include "tasks/interpretation/crtgamefile.h"

#include <QSaveFile>
#include <QTemporaryDir>

namespace cdat = vesk::cdat;
namespace attention = vesk::attention;

namespace {

void useInterpretationGame(const vesk::crt::DecodedGameFile &d, size_t size) {
    if (!d.ok()) return;
    // A run of up to a few hundred trials is added to the game's total.
    const QStringList lines = vesk::crt::gameFileLines(d.file.header, d.file.game, int(size % 500));
    vesk::crt::GameFile back;
    (void)vesk::crt::parseGameFileLines(lines, back);
}

void useAttentionGame(const QByteArray &sealed, const attention::DecodedGame &d, size_t size) {
    if (!d.ok()) return;
    (void)attention::summaryMeasures(d.game);
    (void)attention::gameFileText(d.game);
    // Summaries read files: the game twice (so the incremental and normalised
    // series have a previous and a first game), on an axis chosen by the input.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.cgm"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(sealed);
    if (!f.commit()) return;
    attention::SummaryOptions o;
    o.anyParticipant = true;
    o.passphrase = QStringLiteral("gorm");
    o.axis = attention::SummaryAxis(size % 3);
    o.incremental = (size / 3) % 2;
    o.normalize = (size / 6) % 2;
    o.firstLevelIndex = int(size % 7);
    (void)attention::summarizeGames({path, path}, o);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = vesk::fuzz::bytes(data, size);
    useAttentionGame(input, attention::decodeGameFile(input, "gorm"), size);
    useInterpretationGame(vesk::crt::decodeGameFile(input, "gorm"), size);
    if (size <= (64 << 10)) {
        const QByteArray sealed = cdat::encryptBytes(input, "gorm");
        useAttentionGame(sealed, attention::decodeGameFile(sealed, "gorm"), size);
        useInterpretationGame(vesk::crt::decodeGameFile(sealed, "gorm"), size);
    }
    return 0;
}
