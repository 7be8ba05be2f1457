#include "layer_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The include direction of the source tree, checked on the tree itself and on small planted
// trees that show each kind of fault is caught.
class TestLayout : public QObject
{
    Q_OBJECT

private:
    static void plant(const QDir &root, const QString &rel, const QByteArray &text)
    {
        QVERIFY(root.mkpath(QFileInfo(rel).path()));
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void sourceTreeIncludesRunOneWay()
    {
        const auto violations = LayerRules::check(QStringLiteral(NIVRA_SOURCE_DIR "/src"));
        QStringList lines;
        for (const auto &v : violations)
            lines << v.toString();
        if (!lines.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Includes against the layer direction:\n") + lines.join(u'\n')));
    }

    void plantedFaults_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason"); // empty: allowed

        QTest::newRow("data reaches up to services") << "data/models/movie.cpp" << QByteArray("#include \"services/app_services.h\"\n") << "data may not include services";
        QTest::newRow("foundation reaches data") << "foundation/clock.cpp" << QByteArray("\n\n#include \"data/models/movie.h\"\n") << "foundation may not include data";
        QTest::newRow("screen includes app") << "features/settings/presentation/s.cpp" << QByteArray("#include \"app/app_runtime.h\"\n") << "nothing includes app/";
        QTest::newRow("shared presentation includes a screen") << "presentation/shell/shell.cpp" << QByteArray("#include \"features/settings/presentation/s.h\"\n") << "presentation may not include features/settings/presentation";
        QTest::newRow("domain includes another feature") << "features/home/domain/rows.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << "another feature";
        QTest::newRow("screen includes another feature's screen") << "features/settings/presentation/s.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n") << "another feature's screens";
        QTest::newRow("bare name found only by the include path") << "features/settings/presentation/s.cpp" << QByteArray("#include \"reel.h\"\n") << "names no file";
        QTest::newRow("domain includes data") << "features/home/domain/rows.cpp" << QByteArray("#include \"data/models/movie.h\"\n") << "";
        QTest::newRow("screen includes its own domain and the kit") << "features/settings/presentation/s.cpp" << QByteArray("#include \"features/settings/domain/x.h\"\n#include \"presentation/kit/k.h\"\n#include <QObject>\n#include \"s.moc\"\n") << "";
        QTest::newRow("screen reads another feature's domain") << "features/settings/presentation/s.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << "";
        QTest::newRow("app includes anything") << "app/main.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n#include \"runtime/app_runtime.h\"\n") << "";
    }

    void plantedFaults()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char *rel : {"foundation/clock.h", "data/models/movie.h", "services/app_services.h", "runtime/app_runtime.h",
                                "features/settings/presentation/s.h", "features/settings/domain/x.h", "features/reels/domain/reel.h",
                                "features/player/presentation/p.h", "presentation/kit/k.h"})
            plant(root, QString::fromLatin1(rel), "#pragma once\n");
        plant(root, file, text);

        const auto violations = LayerRules::check(dir.path());
        if (reason.isEmpty()) {
            QVERIFY2(violations.isEmpty(), qPrintable(violations.value(0).toString()));
            return;
        }
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().file, file);
        QCOMPARE(violations.first().line, text.startsWith('\n') ? 3 : 1);
        QVERIFY2(violations.first().reason.contains(reason), qPrintable(violations.first().toString()));
    }
};

QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
