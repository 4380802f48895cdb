#pragma once
// One seedable random generator serves every random draw of the program, so a run
// in virtual time can be repeated exactly.
#include <cstdint>
#include <random>
#include <string>

namespace vesk {

std::mt19937 &rng();
void seedRandom(uint32_t seed);
// Reseeds from the system's entropy unless a seed was pinned (tests, VESK_SEED).
void Randomize();
void pinSeed(uint32_t seed);
void unpinSeed();
// The generator's whole state as text, and its restoration (a run continued after
// a crash draws on exactly as it would have). False, generator unchanged, on bad text.
std::string randomState();
bool restoreRandomState(const std::string &state);

} // namespace vesk

// A whole number 0 <= r < n; 0 when n <= 0.
int Random(int n);
// A real number 0 <= r < 1.
double RandomFloat();
