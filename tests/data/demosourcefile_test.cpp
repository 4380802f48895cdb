// "@file" in the demo sources: only a bounded regular file inside the sources.
#include "data/demostudy.h"

#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Creates any missing parent folders first; truncation matters because a.def is rewritten for each
// case.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class DemoSourceFile : public test::HomeTest {};

// A reference "@name" is resolved from the source file's folder and, after following links, must
// lie inside the sources' folder src; it must also be a regular file within the size limit.
TEST_F(DemoSourceFile, ReadsOnlyBoundedRegularFilesInsideTheSources) {
    const QString src = home.file("src");
    const QString outside = home.file("outside.csv");
    write(outside, "secret,1\n");
    write(src + "/trials/list.csv", "1,a\n2,b\n");
    // One byte over the limit, to hit the size check exactly.
    write(src + "/trials/big.csv", QByteArray(db::kMaxIncludedBytes + 1, 'x'));
    write(src + "/definitions/inside.csv", "3,c\n");
    ASSERT_TRUE(QFile::link(outside, src + "/trials/link-out.csv"));
    ASSERT_TRUE(QFile::link(src + "/trials/list.csv", src + "/definitions/link-in.csv"));
    // A folder with a file-like name, so only the regular-file check can reject it.
    QDir().mkpath(src + "/trials/folder.csv");
    struct Case {
        const char *what, *reference, *result; // result: the text read, or a part of the message
        bool ok;
    };
    const Case cases[] = {
        {"beside", "@inside.csv", "3,c", true},
        {"another folder of the sources", "@../trials/list.csv", "1,a\n2,b", true},
        {"link to a file inside", "@link-in.csv", "1,a\n2,b", true},
        {"device that never ends", "@/dev/zero", "is outside the sources' folder", false},
        {"system file by climbing", "@../../../../../../../../etc/passwd", "is outside the sources' folder",
         false},
        {"just outside", "@../../outside.csv", "is outside the sources' folder", false},
        {"link leading out", "@../trials/link-out.csv", "is outside the sources' folder", false},
        {"folder", "@../trials/folder.csv", "is not a regular file", false},
        {"too large", "@../trials/big.csv", "is larger than 8 MB", false},
        {"missing", "@nothere.csv", "\"@nothere.csv\" does not exist", false},
    };
    for (const Case &c : cases) {
        write(src + "/definitions/a.def", QByteArray("name = A\ntrials = ") + c.reference + "\n");
        std::vector<db::SourceRecord> records;
        QString error;
        const bool read = db::readSourceRecords(src + "/definitions/a.def", records, &error, src);
        ASSERT_EQ(read, c.ok) << c.what << ": " << error.toStdString();
        if (c.ok) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].value("trials"), c.result) << c.what;
        } else {
            EXPECT_TRUE(error.contains(c.result)) << c.what << ": " << error.toStdString();
            EXPECT_TRUE(error.contains("a.def, line 2")) << c.what << ": " << error.toStdString();
        }
    }
    // Without a sources' folder named, the source file's own folder is the bound.
    write(src + "/definitions/a.def", "trials = @../trials/list.csv\n");
    std::vector<db::SourceRecord> records;
    QString error;
    // With no sources' folder passed, the bound is the definitions folder, so the same
    // sibling-folder reference that was accepted above is now rejected.
    EXPECT_FALSE(db::readSourceRecords(src + "/definitions/a.def", records, &error));
    EXPECT_TRUE(error.contains("outside")) << error.toStdString();
}
