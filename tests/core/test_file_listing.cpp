// What the app's own file dialog lists, against real folders: the filters' patterns and labels,
// folders before files in natural order, hidden entries and other kinds left out, and the folder
// it opens in.
#include "foundation/file_listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Creates or empties the file and succeeds only if every byte was written; with 0 bytes the write
// returns 0, which still counts as success.
bool touch(const QString &path, qint64 bytes = 0)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, 'x')) == bytes;
}

// Marks folders with a trailing slash, so comparing the names also checks each entry's kind and
// position.
QStringList names(const QList<FileListing::Entry> &entries)
{
    QStringList list;
    for (const FileListing::Entry &e : entries)
        list << (e.isDir ? e.name + QLatin1Char('/') : e.name);
    return list;
}

} // namespace

// The filter and start folder cases come from data tables. The folders are real ones inside a
// QTemporaryDir, which removes them when the test function returns.
class TestFileListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterParts_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("persian pictures") << QStringLiteral("تصاویر (*.png *.jpg)") << QStringLiteral("تصاویر")
                                          << QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")};
        // Blanks around the label and between the patterns are dropped, and repeated blanks give
        // no empty pattern.
        QTest::newRow("extra blanks") << QStringLiteral("  ویدیوها  (  *.mp4   *.mkv )") << QStringLiteral("ویدیوها")
                                      << QStringList{QStringLiteral("*.mp4"), QStringLiteral("*.mkv")};
        // Without brackets the whole text is the label, and the pattern falls back to "*", as it
        // does for empty brackets.
        QTest::newRow("no patterns") << QStringLiteral("همه") << QStringLiteral("همه") << QStringList{QStringLiteral("*")};
        QTest::newRow("empty brackets") << QStringLiteral("هیچ ()") << QStringLiteral("هیچ") << QStringList{QStringLiteral("*")};
        // Only the last pair of brackets holds patterns; the earlier "(b)" stays part of the
        // label.
        QTest::newRow("bracket in the label") << QStringLiteral("a (b) (*.txt)") << QStringLiteral("a (b)")
                                              << QStringList{QStringLiteral("*.txt")};
    }
    void filterParts()
    {
        QFETCH(QString, filter);
        QFETCH(QString, label);
        QFETCH(QStringList, patterns);
        QCOMPARE(FileListing::labelOf(filter), label);
        QCOMPARE(FileListing::patternsOf(filter), patterns);
    }

    void listing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        // The names are UTF-8 literals, one of them Persian, so they must go through fromUtf8.
        // They are created out of order, so the listing has to sort them itself.
        for (const char *name : {"b 10.png", "b 2.png", "A.JPG", "c.png", "notes.txt", ".hidden.png", "ویدیو.png"})
            QVERIFY(touch(root + QLatin1Char('/') + QString::fromUtf8(name)));
        for (const char *name : {"zeta", "Alpha", "alpha 2", ".cache"})
            QVERIFY(QDir(root).mkdir(QString::fromUtf8(name)));
        // The size gives the size check below a value other than 0. With this file there are 7
        // visible files and 3 visible folders, hence the 10 entries expected for "*".
        QVERIFY(touch(root + QStringLiteral("/big.png"), 3000));

        const QList<FileListing::Entry> entries = FileListing::list(root, {QStringLiteral("*.png"), QStringLiteral("*.jpg")});
        // Folders are listed although no pattern matches them. Case is ignored both in matching,
        // as *.jpg finds A.JPG, and in sorting; "b 2" precedes "b 10" because digits compare as
        // numbers.
        QCOMPARE(names(entries), (QStringList{QStringLiteral("Alpha/"), QStringLiteral("alpha 2/"), QStringLiteral("zeta/"),
                                              QStringLiteral("A.JPG"), QStringLiteral("b 2.png"), QStringLiteral("b 10.png"),
                                              QStringLiteral("big.png"), QStringLiteral("c.png"), QStringLiteral("ویدیو.png")}));
        // The iterator can be used without an end check: the comparison above leaves the test if
        // big.png is not listed.
        const auto big = std::find_if(entries.begin(), entries.end(), [](const auto &e) { return e.name == QLatin1String("big.png"); });
        QCOMPARE(big->size, qint64(3000));
        QCOMPARE(big->path, root + QStringLiteral("/big.png"));

        // Everything but the hidden ones.
        QCOMPARE(FileListing::list(root, {QStringLiteral("*")}).size(), 10);
        // A folder that is not there, or none, lists nothing.
        QVERIFY(FileListing::list(root + QStringLiteral("/missing"), {QStringLiteral("*")}).isEmpty());
        // An empty path must be caught explicitly, since QDir takes it as the current folder.
        QVERIFY(FileListing::list(QString(), {QStringLiteral("*")}).isEmpty());
    }

    void startFolder_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("expected");
        // The upper-case *.JPG still counts as a picture pattern.
        QTest::newRow("pictures") << QStringList{QStringLiteral("*.png"), QStringLiteral("*.JPG")} << QStringLiteral("pictures");
        QTest::newRow("videos") << QStringList{QStringLiteral("*.mp4"), QStringLiteral("*.mkv")} << QStringLiteral("videos");
        // Patterns of two kinds fit neither folder, so home is chosen, just as for "*" and for an
        // empty list.
        QTest::newRow("mixed") << QStringList{QStringLiteral("*.mp4"), QStringLiteral("*.png")} << QStringLiteral("home");
        QTest::newRow("anything") << QStringList{QStringLiteral("*")} << QStringLiteral("home");
        QTest::newRow("none") << QStringList{} << QStringLiteral("home");
    }
    void startFolder()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString home = dir.path();
        // Both folders must exist before the call, because a missing one makes the choice fall
        // back to home.
        QVERIFY(QDir(home).mkdir(QStringLiteral("pictures")));
        QVERIFY(QDir(home).mkdir(QStringLiteral("videos")));
        const QString pictures = home + QStringLiteral("/pictures");
        const QString videos = home + QStringLiteral("/videos");
        const QString chosen = FileListing::startFolder(patterns, pictures, videos, home);
        // The table holds short words, since the temporary path is known only at run time:
        // "videos" becomes home + "/videos", and "home" is the root itself.
        QCOMPARE(chosen, expected == QLatin1String("home") ? home : home + QLatin1Char('/') + expected);
        // A folder that is not there gives home.
        QCOMPARE(FileListing::startFolder(patterns, home + QStringLiteral("/no-pictures"), home + QStringLiteral("/no-videos"), home), home);
    }
};

QTEST_GUILESS_MAIN(TestFileListing)
#include "test_file_listing.moc"
