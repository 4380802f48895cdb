/*
 * Keeps one process-wide Mersenne Twister that every draw goes through, seeded from VESK_SEED when
 * that is set, else from system entropy. A seed set by pinSeed outranks VESK_SEED whenever
 * Randomize reseeds. The generator's state can be saved as text and restored, so a continued run
 * draws the same numbers.
 */
#include "app/rng.h"

#include <cstdlib>
#include <optional>
#include <sstream>

namespace vesk {
namespace {
std::optional<uint32_t> pinnedSeed() {
    // Read once, on the first call: a later change to VESK_SEED is not seen.
    static std::optional<uint32_t> fromEnv = []() -> std::optional<uint32_t> {
        if (const char *s = std::getenv("VESK_SEED"); s && *s)
            return static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
        return std::nullopt;
    }();
    return fromEnv;
}
std::optional<uint32_t> g_pinned;

std::mt19937 makeGenerator() {
    if (auto s = pinnedSeed()) return std::mt19937(*s);
    std::random_device rd;
    return std::mt19937(rd());
}
} // namespace

std::mt19937 &rng() {
    static std::mt19937 generator = makeGenerator();
    return generator;
}

void seedRandom(uint32_t seed) {
    rng().seed(seed);
}

void Randomize() {
    if (g_pinned) return seedRandom(*g_pinned);
    if (auto s = pinnedSeed()) return seedRandom(*s);
    std::random_device rd;
    seedRandom(rd());
}

void pinSeed(uint32_t seed) {
    g_pinned = seed;
    seedRandom(seed);
}
void unpinSeed() {
    g_pinned.reset();
}

std::string randomState() {
    std::ostringstream out;
    out << rng();
    return out.str();
}

bool restoreRandomState(const std::string &state) {
    std::istringstream in(state);
    std::mt19937 restored;
    in >> restored;
    if (in.fail()) return false;
    in >> std::ws;
    if (!in.eof()) return false; // trailing text: not a state this wrote
    // Assigned only after the whole text has parsed, so bad input leaves the generator as it was.
    rng() = restored;
    return true;
}

} // namespace vesk

int Random(int n) {
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(vesk::rng());
}

double RandomFloat() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(vesk::rng());
}
