#include "analysis/fields.h"

#include <cmath>

namespace vesk::analysis {

void Fields::split(QStringView line) {
    fields_.clear();
    const QChar *p = line.data();
    const QChar *const end = p + line.size();
    while (p < end) {
        const QChar *start = p;
        const char16_t first = p->unicode();
        if (first == u'"' || first == u'\'') {
            // Quoted text runs to its closing quote; without one the quote is an
            // ordinary character, so a stray apostrophe cannot swallow the line.
            const QChar *q = p + 1;
            while (q < end && q->unicode() != first) ++q;
            if (q < end) p = q + 1;
        }
        while (p < end && p->unicode() != u',') ++p;
        if (p > start) fields_.emplace_back(start, p - start);
        ++p; // past the comma (or the end)
    }
}

const std::array<KindInfo, kKindCount> &kinds() {
    static const std::array<KindInfo, kKindCount> table{{
        {Kind::Faces, "Faces CSV", "Faces_"},
        {Kind::Words, "Words CSV", "Words_"},
        {Kind::Ans, "ANS", "Ans_"},
        {Kind::IdioP, "IdioP", "IdioP_"},
        {Kind::Assess, "Assess etc", "Assess_"},
        {Kind::Flanker, "Flanker", "Flanker_"},
        {Kind::Doors, "Doors", "Doors_"},
        {Kind::AnsSummary, "ANSsummary", "Ans_summary_"},
        {Kind::AAT, "AAT", "AAT__"},
        {Kind::WM, "WM", "WM_"},
        {Kind::OldFlanker, "old flanker CSV", "Old_Flanker_"},
        {Kind::OldDP, "old dp", "Old_DP_"},
        {Kind::ANT, "ANT", "ant_"},
        {Kind::Interp, "Interp", "interp_"},
    }};
    return table;
}

namespace {
template <size_t N>
bool isOneOf(QStringView v, const char16_t *const (&names)[N]) {
    for (const char16_t *name : names)
        if (v == QStringView(name)) return true;
    return false;
}
} // namespace

Routing routeLine(const Fields &f) {
    if (f.size() <= 5) return {};
    const QStringView test(kTestParticipant), site(kTestSite);
    if ((f[2] == test && f[3] == site) || (f[1] == test && f[2] == site)) return {Route::Dropped, Kind::Assess};

    static const char16_t *const faces[] = {u"DPTRAINN", u"DPTRAIN"};
    static const char16_t *const words[] = {u"IDEODP", u"IDEODP2"};
    static const char16_t *const ans[] = {u"GENANSRANF", u"GENANSCA", u"GENANSRA", u"NEGANSRA",
                                          u"POSANSRA",   u"NEGANSCA", u"POSANSCA"};
    static const char16_t *const flanker[] = {u"FLANKER", u"FLANKERL"};
    static const char16_t *const aat[] = {u"ACAATOCD", u"TSAATOCD", u"PLAATOCD", u"AATPRAC", u"TSA2OCDA1"};
    static const char16_t *const wm[] = {u"WMEMSP", u"WMPRAC", u"WMLTR"};

    const QStringView f15 = f[15], f14 = f[14];
    if (isOneOf(f15, faces)) return {Route::To, Kind::Faces};
    if (isOneOf(f15, words)) return {Route::To, Kind::Words};
    if (isOneOf(f[6], ans)) return {Route::To, Kind::Ans};
    if (isOneOf(f[29], flanker)) return {Route::To, Kind::Flanker};
    if (f14 == u"GAMBLE") return {Route::To, Kind::Doors};
    if (f[1] == u"anssummary") return {Route::To, Kind::AnsSummary};
    if (f15 == u"dotp") return {Route::To, Kind::IdioP};
    if (isOneOf(f14, aat)) return {Route::To, Kind::AAT};
    if (isOneOf(f[24], wm)) return {Route::To, Kind::WM};
    if (f[6] == u"ANT") return {Route::To, Kind::ANT};
    if (f[8].size() > 19) return {Route::To, Kind::Interp};
    if (f14 == u"100") return {Route::To, Kind::OldFlanker};
    if (f[13] == u"500") return {Route::To, Kind::OldDP};
    return {Route::To, Kind::Assess};
}

bool toNumber(QStringView text, double &value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok); // locale-free: the point is the separator
    return ok && std::isfinite(value);
}

} // namespace vesk::analysis
