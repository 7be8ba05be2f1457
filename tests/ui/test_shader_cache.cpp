// The graphical effects' shader cache: an entry left empty or cut by a run that ended while
// writing it is removed at the next start and baked again, instead of breaking that effect
// on every later start. Runs under OpenGL, where the effects load their baked shaders.
#include "runtime/shader_cache_check.h"
#include "ui_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQuickView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace nivra::test;

namespace {

const QByteArray kBlurScene = R"(
import QtQuick
import Qt5Compat.GraphicalEffects
Item {
    Rectangle { id: box; x: 20; y: 20; width: 80; height: 80; color: "#e11d48"; visible: false }
    GaussianBlur { anchors.fill: box; source: box; radius: 12; samples: 25 }
}
)";

QStringList entriesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.qsb")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

bool allFilled(const QStringList &files)
{
    if (files.isEmpty())
        return false;
    for (const QString &f : files) {
        if (QFileInfo(f).size() == 0)
            return false;
    }
    return true;
}

} // namespace

class TestShaderCache : public QObject
{
    Q_OBJECT

    QString m_root;

    // Shows the blur until its frame is drawn.
    static void showBlur()
    {
        QmlScene scene(kBlurScene, QSize(120, 120), QUrl(QStringLiteral("blur.qml")));
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        scene.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
        QTRY_VERIFY(!scene.view->grabWindow().isNull());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initUiTests();
        m_root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(m_root).removeRecursively();
    }

    void entryReading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QByteArray record;
        {
            QDataStream out(&record, QIODevice::WriteOnly);
            out << qint32(7) << QByteArray("shader");
        }
        const QByteArray baked = qCompress(record);
        QTest::newRow("baked record") << baked << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("length only") << baked.left(4) << false;
        QTest::newRow("cut in the middle") << baked.left(baked.size() / 2) << false;
        QTest::newRow("not compressed") << record << false;
        QTest::newRow("compressed, not a record") << qCompress(QByteArray("\xff\xff\xff\xff", 4)) << false;
    }
    void entryReading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QCOMPARE(ShaderCacheCheck::isReadableEntry(bytes), readable);
    }

    void brokenEntriesAreBakedAgain()
    {
        showBlur();
        QStringList baked;
        QTRY_VERIFY_WITH_TIMEOUT(allFilled(baked = entriesUnder(m_root)), 20000);
        if (baked.isEmpty())
            QSKIP("this graphics backend bakes no shaders");
        QVERIFY(baked.first().contains(QStringLiteral("_qt_QGfxShaderBuilder_")));
        QCOMPARE(ShaderCacheCheck::dropBrokenEntries(m_root), 0);

        // One entry left empty and one cut short, as a run killed while writing leaves them;
        // a file of another kind beside them is not the cache's and stays.
        QVERIFY(QFile::resize(baked.first(), 0));
        if (baked.size() > 1)
            QVERIFY(QFile::resize(baked.last(), QFileInfo(baked.last()).size() / 2));
        const QString stranger = QFileInfo(baked.first()).absolutePath() + QStringLiteral("/notes.txt");
        {
            QFile f(stranger);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        QCOMPARE(ShaderCacheCheck::dropBrokenEntries(m_root), baked.size() > 1 ? 2 : 1);
        QVERIFY(!QFile::exists(baked.first()));
        QVERIFY(QFile::exists(stranger));

        // The effect bakes them again, and no entry fails to load.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("deserialize|Failed to")));
        showBlur();
        QTRY_COMPARE_WITH_TIMEOUT(entriesUnder(m_root), baked, 20000);
        QVERIFY(allFilled(entriesUnder(m_root)));
    }

    void cleanupTestCase()
    {
        QDir(m_root).removeRecursively();
    }
};

QTEST_MAIN(TestShaderCache)
#include "test_shader_cache.moc"
