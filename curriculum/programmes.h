#pragma once
// The programme groups, named once: the hub's launches, the attention game's texts
// and groups, and the export's upload accounts all read them from here.
#include <algorithm>
#include <array>

namespace vesk::programmes {

template <std::size_t N> using Set = std::array<int, N>;

template <std::size_t N> constexpr bool among(const Set<N> &set, int programme) {
    return std::find(set.begin(), set.end(), programme) != set.end();
}

// Attention-bias training game toward positive words ("GENANSCA", bias header
// "Neg Bias / Pos Bias").
inline constexpr Set<6> kPositiveBiasGame = {3003, 3053, 3063, 3074, 3075, 3078};
// Attention-control game ("GENANSRA", header "Attention Control").
inline constexpr Set<6> kAttentionControlGame = {3002, 3052, 3062, 3071, 3076, 3079};
// Programmes of the training study (captions with the bonus code).
inline constexpr Set<8> kTrainingStudy = {3062, 3063, 3071, 3074, 3075, 3076, 3078, 3079};
// Programmes whose game instructions are web pages of the study.
inline constexpr Set<24> kWebInstructions = {3002, 3003, 3040, 3041, 3044, 3045, 3050, 3051,
                                             3052, 3053, 3054, 3055, 3060, 3061, 3062, 3063,
                                             3064, 3065, 3071, 3074, 3075, 3076, 3078, 3079};
// The game's two message groups: the positive-training and the control arm.
inline constexpr Set<12> kPositiveArm = {3003, 3040, 3041, 3050, 3051, 3053,
                                         3060, 3061, 3063, 3074, 3075, 3078};
inline constexpr Set<12> kControlArm = {3002, 3044, 3045, 3052, 3054, 3055,
                                        3062, 3064, 3065, 3071, 3076, 3079};
// The game with its options locked for the participant.
inline constexpr Set<2> kLockedGameOptions = {155, 156};

// The upload group accounts: each range of programme numbers with its group
// (0-based, in the order of the accounts).
struct GroupRange {
    int group, from, to;
};
inline constexpr std::array<GroupRange, 10> kUploadGroups = {{
    {0, 170, 178},
    {1, 3002, 3003},
    {1, 3040, 3041},
    {2, 3006, 3006},
    {3, 3023, 3023},
    {4, 3050, 3053},
    {5, 3060, 3063},
    {5, 3071, 3071},
    {5, 3074, 3076},
    {5, 3078, 3079},
}};

} // namespace vesk::programmes
