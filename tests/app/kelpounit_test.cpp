#include "app/kelpounit.h"

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/rng.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTableWidget>
#include <cmath>
#include <gtest/gtest.h>

TEST(SiteLetters, RoundTripEveryCodeAndKnownValues) {
    EXPECT_EQ(sidaconvertonum("AAA"), 0);
    EXPECT_EQ(sidaconvertonum("ZZZ"), 17575);
    EXPECT_EQ(sidaconvertonum("ABC"), 28);
    for (int n = 0; n <= 17575; ++n)
        ASSERT_EQ(sidaconvertonum(sidaconvertostr(n)), n) << n;
}

TEST(SiteLetters, OutsideTheAlphabetGivesNoCode) {
    for (const char *bad : {"", "AB", "ABCD", "aBC", "A1C", "A C", "[AA"})
        EXPECT_EQ(sidaconvertonum(bad), -1) << bad;
    for (int bad : {-1, 17576, 1 << 30})
        EXPECT_EQ(sidaconvertostr(bad), QString()) << bad;
}

TEST(ParseDelimited, SplitsLikeTheTrialListsNeed) {
    struct Case {
        QString value, delimiter;
        QStringList expected;
    };
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,c", ",", {"a", "", "c"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"no delimiter", ";", {"no delimiter"}},
        {"x,y", "", {"x,y"}}, // an empty delimiter splits nothing
    };
    QStringList list{"stale"};
    for (const auto &c : cases) {
        ParseDelimited(list, c.value, c.delimiter);
        EXPECT_EQ(list, c.expected) << c.value.toStdString() << " / " << c.delimiter.toStdString();
    }
}

TEST(BinSearchAndQuickSort, FindAndSort) {
    EXPECT_EQ(BinSearch({}, 3), -1);
    const Int16Array sorted{-5, 0, 2, 2, 7, 100};
    EXPECT_EQ(BinSearch(sorted, -5), 0);
    EXPECT_EQ(BinSearch(sorted, 100), 5);
    EXPECT_EQ(BinSearch(sorted, 3), -1);
    EXPECT_EQ(sorted[BinSearch(sorted, 2)], 2);

    const std::vector<Int16Array> inputs = {
        {}, {1}, {2, 1}, {3, 3, 3}, {5, -1, 4, 4, 0, -32768, 32767, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    for (auto v : inputs) {
        auto expected = v;
        std::sort(expected.begin(), expected.end());
        QuickSort(v, 0, static_cast<int>(v.size()) - 1);
        EXPECT_EQ(v, expected);
    }
    // A part of the array only, and bounds past its ends.
    Int16Array part{9, 5, 3, 1, 0};
    QuickSort(part, 1, 3);
    EXPECT_EQ(part, (Int16Array{9, 1, 3, 5, 0}));
    Int16Array wide{3, 1, 2};
    QuickSort(wide, -4, 99);
    EXPECT_EQ(wide, (Int16Array{1, 2, 3}));
    // A large random array sorts, with the stack staying shallow.
    vesk::seedRandom(7);
    Int16Array big(100000);
    for (auto &x : big)
        x = static_cast<int16_t>(Random(65536) - 32768);
    QuickSort(big, 0, static_cast<int>(big.size()) - 1);
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

TEST(NonZeroMean, IgnoresZeros) {
    EXPECT_EQ(non_zero_mean({}), 0);
    EXPECT_EQ(non_zero_mean({0, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(non_zero_mean({0, 2, 0, 4})), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(non_zero_mean({-1, 1, 0, 3})), 1.0);
}

TEST(Sortmat, SortsColumnsByOneRowTakingTheFirstMinimum) {
    // Row 0 is the key row; row 1 tells the columns apart.
    Matrix m = {{3, 1, 2, 1}, {10, 11, 12, 13}};
    Sortmat(m, 0, 3, 0, 2);
    EXPECT_EQ(m[0], (MatrixRow{1, 1, 2, 3}));
    // Selection sort: column 1 (the first minimum) comes first, then column 3; the
    // second swap (columns 1 and 3) carries 10 to the end, past 12.
    EXPECT_EQ(m[1], (MatrixRow{11, 13, 12, 10}));
    // Only the rows first..bound-1 move; columns past lastColumn stay.
    Matrix part = {{2, 1, 0}, {20, 10, 0}, {7, 8, 9}};
    Sortmat(part, 0, 1, 0, 2);
    EXPECT_EQ(part[0], (MatrixRow{1, 2, 0}));
    EXPECT_EQ(part[1], (MatrixRow{10, 20, 0}));
    EXPECT_EQ(part[2], (MatrixRow{7, 8, 9}));
    // Out-of-range arguments change nothing and read nothing out of bounds.
    Matrix same = part;
    Sortmat(same, 5, 9, 0, 9);
    EXPECT_EQ(same, part);
    SwapCols(0, 7, same, 0, 9);
    EXPECT_EQ(same, part);
}

TEST(Nsp, RunningMedianAndLeftEndRule) {
    struct Case {
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {{5, 1, 5, 1, 5}, {5, 5, 5, 5, 5}},       // ends kept, middle 5 after the passes
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},       // monotone: unchanged
        {{10, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},      // a out of line: 2b - c = 4
        {{5, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},       // ratio exactly 2 fires too
        {{4.9, 3, 2, 1, 0}, {4.9, 3, 2, 1, 0}},   // ratio below 2 keeps a
        {{9, 2, 2, 2, 2}, {2, 2, 2, 2, 2}},       // b = c and a well above: a := c
        {{2.01, 2, 2, 2, 2}, {2.01, 2, 2, 2, 2}}, // b = c, a only 0.01 above: kept
        {{-9, 2, 2, 2, 2}, {-9, 2, 2, 2, 2}},     // signed difference: below is not replaced
    };
    for (const auto &c : cases) {
        std::vector<double> out;
        nsp(c.in, 0, static_cast<int>(c.in.size()) - 1, out);
        EXPECT_EQ(out, c.out);
    }
    // A window inside the array, and fewer than three values, touch nothing outside.
    std::vector<double> v{100, 5, 1, 5, 1, 5, 100}, out(7, -1);
    nsp(v, 1, 5, out);
    EXPECT_EQ(out, (std::vector<double>{-1, 5, 5, 5, 5, 5, -1}));
    std::vector<double> two{1, 9}, out2;
    nsp(two, 0, 1, out2);
    EXPECT_EQ(out2, two);
    std::vector<double> none{}, out3;
    nsp(none, 0, 5, out3);
    EXPECT_TRUE(out3.empty());
}

TEST(Tones, PureSineSamplesAreExact) {
    InitAudioSys();
    EXPECT_EQ(fmt.wFormatTag, 1);
    EXPECT_EQ(fmt.nChannels, 1);
    EXPECT_EQ(fmt.nSamplesPerSec, 44100u);
    EXPECT_EQ(fmt.wBitsPerSample, 32);
    EXPECT_EQ(fmt.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(fmt.nBlockAlign, 4);

    CreatePureSineTone(440, 100, 0.5);
    ASSERT_EQ(Samples.size(), 4410u);
    double t = 0;
    for (size_t i = 0; i < Samples.size(); ++i, t += 1.0 / 44100)
        ASSERT_EQ(Samples[i],
                  static_cast<int32_t>(std::round(std::sin(2 * M_PI * 440 * t) * 0.5 * 2147483647.0)))
            << i;
    EXPECT_EQ(Samples[0], 0);

    CreatePureSineTone(1000, 10.01, 1.0); // 441.441 samples round to 441
    EXPECT_EQ(Samples.size(), 441u);
    CreatePureSineTone(1000, 0, 1.0);
    EXPECT_TRUE(Samples.empty());
    CreatePureSineTone(250, 5, 3.0); // a volume above 1 clips at full scale
    EXPECT_EQ(*std::max_element(Samples.begin(), Samples.end()), 2147483647);
    EXPECT_EQ(*std::min_element(Samples.begin(), Samples.end()), -2147483647 - 1);
}

TEST(Tones, PlayingWithoutAToneOrADeviceReturns) {
    Samples.clear();
    testing::internal::CaptureStdout();
    PlaySound();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: No audio has been created yet.\n");
    // No output device on a test machine unless SDL's disk driver is chosen: the
    // call must come back either way.
    CreatePureSineTone(440, 20, 0.1);
    PlaySound();
    SUCCEED();
}

TEST(Ranarray, TableShape) {
    int sixes = 0;
    for (int c = 1; c <= 200; ++c) {
        int ones = 0;
        for (int p = 1; p <= 10; ++p) {
            const int v = ranarrayAt(c, p);
            ASSERT_TRUE(v == 0 || v == 1);
            ones += v;
        }
        ASSERT_TRUE(ones == 5 || ones == 6) << c;
        sixes += ones == 6;
    }
    EXPECT_EQ(sixes, 1);
    const int rows[4][10] = {{0, 0, 1, 0, 1, 1, 0, 1, 1, 0},
                             {0, 1, 0, 0, 0, 1, 1, 0, 1, 1},
                             {0, 0, 1, 0, 0, 1, 0, 1, 1, 1},
                             {0, 1, 0, 1, 0, 1, 1, 1, 0, 0}};
    const int cohorts[4] = {1, 2, 3, 200};
    for (int r = 0; r < 4; ++r)
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(ranarray[(cohorts[r] - 1) * 10 + p], rows[r][p]);
    EXPECT_EQ(ranarrayAt(0, 1), 0);
    EXPECT_EQ(ranarrayAt(201, 1), 0);
    EXPECT_EQ(ranarrayAt(1, 11), 0);
    EXPECT_TRUE(std::all_of(onearray.begin(), onearray.end(), [](int v) { return v == 0; }));
}

TEST(Locale, CountryAndLanguageCodes) {
    EXPECT_EQ(GetISO639FromLCID(QLocale("sv_SE")), "SE sv");
    EXPECT_EQ(GetISO639FromLCID(QLocale("en_GB")), "GB en");
    EXPECT_THROW(GetLocaleInfo(QLocale("en_GB"), 0x1234), std::runtime_error);
    const QLocale saved = userLocale();
    setUserLocale(QLocale("sv_SE"));
    EXPECT_TRUE(useSwedishTexts());
    setUserLocale(QLocale("sv_FI")); // Swedish language, but not the country SE
    EXPECT_FALSE(useSwedishTexts());
    setUserLocale(saved);
}

TEST(TemporaryFileName, FreshPrivateNameEndingWmv) {
    const QString a = GetTemporaryFileName(), b = GetTemporaryFileName();
    EXPECT_TRUE(a.endsWith(".wmv"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(QFileInfo::exists(a));
    const QFileInfo folder(QFileInfo(a).path());
    EXPECT_TRUE(folder.isDir());
    // Only this user may write in the folder, so nobody can take the name first.
    EXPECT_EQ(folder.permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);
}

TEST(Grid, SelectionToClipboardWithTabsAndCrLf) {
    QTableWidget grid(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QString("%1%2").arg(r).arg(c)));
    grid.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    ZUprintgrid(&grid);
    EXPECT_EQ(QApplication::clipboard()->text(), "10\t11\r\n20\t21\r\n");
}

TEST(StyledMessage, GoesThroughTheDialogSeamAndReturnsFalse) {
    vesk::ui::ScriptedDialogs dialogs;
    EXPECT_FALSE(zu_show_message("Well done", Qt::yellow));
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].title, "VESK information");
    EXPECT_EQ(dialogs.log()[0].text, "Well done");
}

TEST(Random, SeededDrawsRepeatAndRandomZeroIsZero) {
    vesk::seedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random(1000));
    vesk::seedRandom(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random(1000), first[i]);
    for (int n : {0, 1, -5})
        EXPECT_EQ(Random(n), 0);
    for (int i = 0; i < 1000; ++i) {
        const int r = Random(3);
        ASSERT_TRUE(r >= 0 && r < 3);
        const double f = RandomFloat();
        ASSERT_TRUE(f >= 0 && f < 1);
    }
}
