#include "analysis/fields.h"

#include <charconv>
#include <cmath>

namespace vesk::analysis {

void Fields::split(QStringView line) {
    splitFields(line, false, fields_);
}

void splitFields(QStringView line, bool keepEmpty, std::vector<QStringView> &out) {
    out.clear();
    const QChar *p = line.data();
    const QChar *const end = p + line.size();
    while (p < end) {
        const QChar *start = p;
        const char16_t first = p->unicode();
        if (first == u'"' || first == u'\'') {
            // Quoted text runs to its closing quote; without one the quote is an
            // ordinary character, so a stray apostrophe cannot swallow the line.
            const QChar *q = p + 1;
            while (q < end && q->unicode() != first)
                ++q;
            if (q < end) p = q + 1;
        }
        while (p < end && p->unicode() != u',')
            ++p;
        if (keepEmpty || p > start) out.emplace_back(start, p - start);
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

Routing routeLine(const Fields &f) {
    if (f.size() <= 5) return {};
    if ((is(f[2], kTestParticipant) && is(f[3], kTestSite)) ||
        (is(f[1], kTestParticipant) && is(f[2], kTestSite)))
        return {Route::Dropped, Kind::Assess};

    // The line a run continued after a crash carries (where and when it went on).
    if (is(f[0], u"resumed")) return {Route::To, Kind::Assess};
    const QStringView f15 = f[15], f14 = f[14], f6 = f[6];
    if (isAny(f15, u"DPTRAINN", u"DPTRAIN")) return {Route::To, Kind::Faces};
    if (isAny(f15, u"IDEODP", u"IDEODP2")) return {Route::To, Kind::Words};
    if (isAny(f6, u"GENANSRANF", u"GENANSCA", u"GENANSRA", u"NEGANSRA", u"POSANSRA", u"NEGANSCA",
              u"POSANSCA"))
        return {Route::To, Kind::Ans};
    if (isAny(f[29], u"FLANKER", u"FLANKERL")) return {Route::To, Kind::Flanker};
    if (is(f14, u"GAMBLE")) return {Route::To, Kind::Doors};
    if (is(f[1], u"anssummary")) return {Route::To, Kind::AnsSummary};
    if (is(f15, u"dotp")) return {Route::To, Kind::IdioP};
    if (isAny(f14, u"ACAATOCD", u"TSAATOCD", u"PLAATOCD", u"AATPRAC", u"TSA2OCDA1"))
        return {Route::To, Kind::AAT};
    if (isAny(f[24], u"WMEMSP", u"WMPRAC", u"WMLTR")) return {Route::To, Kind::WM};
    if (is(f6, u"ANT")) return {Route::To, Kind::ANT};
    // Interpretation training writes its definition's name ("CRT", "CRTSPACT" ...) in field 8.
    if (f[8].size() > 19 || f[8].startsWith(u"CRT")) return {Route::To, Kind::Interp};
    if (is(f14, u"100")) return {Route::To, Kind::OldFlanker};
    if (is(f[13], u"500")) return {Route::To, Kind::OldDP};
    return {Route::To, Kind::Assess};
}

bool toNumber(QStringView text, double &value) {
    text = text.trimmed();
    if (text.startsWith(u'+')) text = text.mid(1);
    // Numbers in exported lines are short ASCII: parse them from a byte copy,
    // which is far cheaper than the general conversion.
    char buffer[64];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) return false;
        buffer[i] = static_cast<char>(c);
    }
    const char *end = buffer + text.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

} // namespace vesk::analysis
