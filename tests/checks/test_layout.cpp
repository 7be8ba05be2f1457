/*
 * Runs the include check and the QML type check, first on the repository itself and then on small
 * trees built in a temporary folder. The planted tests are driven by rows: a row gives one file to
 * plant and a part of the reason expected, or an empty reason when nothing may be reported. The
 * test body builds a fixed set of neighbour files, plants the row's file last and runs the check
 * on the result. A faulty row must give exactly one violation, so the neighbours must stay free of
 * faults of their own, and a new row may contain only one.
 */
#include "layer_rules.h"
#include "qml_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The include direction of the repository and the QML types each folder's QML uses, checked on
// the repository itself and on small planted trees that show each kind of fault is caught and
// what stays allowed.
class TestLayout : public QObject
{
    Q_OBJECT

private:
    // Writes one file below the root and makes its folders first. Opening for writing empties a
    // file that is already there, so a row can replace a neighbour planted before it. A QVERIFY
    // that fails here marks the test as failed but returns from this helper only.
    static void plant(const QDir &root, const QString &rel, const QByteArray &text)
    {
        QVERIFY(root.mkpath(QFileInfo(rel).path()));
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // One violation per line, used as the failure message so that a failed run shows all of them
    // at once.
    static QString listed(const QList<LayerRules::Violation> &violations)
    {
        QStringList lines;
        for (const auto &v : violations)
            lines << v.toString();
        return lines.join(u'\n');
    }

private Q_SLOTS:
    void repositoryIncludesRunOneWay()
    {
        // NIVRA_SOURCE_DIR has to be defined by the build as a string literal, because
        // QStringLiteral takes nothing else. The check also covers tests/, and so this file, and
        // the list in the repository's own README.md.
        const auto violations = LayerRules::check(QStringLiteral(NIVRA_SOURCE_DIR));
        if (!violations.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Includes against the layer direction:\n") + listed(violations)));
    }

    void repositoryQmlUsesAllowedTypes()
    {
        // Looks below src/ only, so QML kept elsewhere in the repository is not judged here.
        const auto violations = QmlRules::check(QStringLiteral(NIVRA_SOURCE_DIR));
        if (!violations.isEmpty())
            QFAIL(qPrintable(QStringLiteral("QML types used across the layers:\n") + listed(violations)));
    }

    void plantedFaults_data()
    {
        QTest::addColumn<QString>("file");      // relative to the planted repository root
        QTest::addColumn<QByteArray>("text");   // a leading blank line puts the fault on line 3
        QTest::addColumn<QByteArray>("readme"); // README.md listing one screen pair; none when empty
        QTest::addColumn<QString>("reason");    // empty: allowed

        const QByteArray noReadme;
        // A complete entry has the including screen, the folder it may include, and a reason after
        // the colon. It allows the reels domain to the settings screens and nothing else.
        const QByteArray allowsSettingsReels("# Tree\n### Screens that include another feature\n"
                                             "- `features/settings/presentation` → `features/reels/domain`: the reel record shown in a setting\n");

        // The direction of src/'s layers.
        QTest::newRow("data reaches up to services") << "src/data/models/movie.cpp" << QByteArray("#include \"services/app_services.h\"\n") << noReadme << "data may not include services";
        QTest::newRow("foundation reaches data") << "src/foundation/clock.cpp" << QByteArray("\n\n#include \"data/models/movie.h\"\n") << noReadme << "foundation may not include data";
        QTest::newRow("screen includes app") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"app/app_window.h\"\n") << noReadme << "nothing includes app/";
        QTest::newRow("runtime includes app") << "src/runtime/app_runtime.cpp" << QByteArray("#include \"app/app_window.h\"\n") << noReadme << "nothing includes app/";
        // Screens come after presentation in the layer order, so the order itself refuses this
        // one. A feature's domain comes before presentation, and the rows for the shell, media and
        // navigation further down need a rule of their own.
        QTest::newRow("shared presentation includes a screen") << "src/presentation/shell/shell.cpp" << QByteArray("#include \"features/settings/presentation/s.h\"\n") << noReadme << "presentation may not include features/settings/presentation";
        QTest::newRow("domain includes another feature") << "src/features/home/domain/rows.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << noReadme << "another feature";
        QTest::newRow("domain includes another feature's data") << "src/features/home/domain/rows.cpp" << QByteArray("#include \"features/reels/data/feed.h\"\n") << noReadme << "another feature";
        // x.h lies in the settings domain, which this screen may include. The fault is the
        // spelling alone: the file is not beside s.cpp, and the bare name does not say which
        // folder it comes from.
        QTest::newRow("bare name found only by the include path") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"x.h\"\n") << noReadme << "only through a folder's include path";
        // The bare name is traced to the reels domain and reported for crossing features. Only one
        // violation may come back, so the spelling must not be reported a second time.
        QTest::newRow("bare name of another feature") << "src/features/home/domain/rows.cpp" << QByteArray("#include \"reel.h\"\n") << noReadme << "another feature";
        QTest::newRow("quoted name of no file") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"nowhere.h\"\n") << noReadme << "names no file";
        QTest::newRow("domain includes data") << "src/features/home/domain/rows.cpp" << QByteArray("#include \"data/models/movie.h\"\n") << noReadme << "";
        // Covers the spellings that stay allowed: full paths from src/, the bare name of a header
        // in the same folder, a library header, and s.moc, which is quoted and names no file of
        // the tree but is generated by moc.
        QTest::newRow("screen includes its own domain and the kit") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"features/settings/domain/x.h\"\n#include \"presentation/kit/k.h\"\n#include \"s.h\"\n#include <QObject>\n#include \"s.moc\"\n") << noReadme << "";
        QTest::newRow("runtime includes screens and the kit") << "src/runtime/app_runtime.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n#include \"presentation/kit/k.h\"\n#include \"services/app_services.h\"\n") << noReadme << "";
        // app_window.h lies beside main.cpp, so its bare name is fine, and the ban on including
        // app/ does not hold within app/ itself.
        QTest::newRow("app includes anything") << "src/app/main.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n#include \"runtime/app_runtime.h\"\n#include \"app_window.h\"\n") << noReadme << "";

        // A feature's screens include no other feature's code, unless README.md lists the pair.
        QTest::newRow("screen includes another feature's screen") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n") << noReadme << "another feature's screens";
        QTest::newRow("screen includes another feature's domain") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << noReadme << "another feature's domain or data";
        QTest::newRow("screen includes another feature's data") << "src/features/settings/presentation/s.cpp" << QByteArray("\n\n#include \"features/reels/data/feed.h\"\n") << noReadme << "another feature's domain or data";
        QTest::newRow("screen includes a listed pair") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << allowsSettingsReels << "";
        QTest::newRow("a listed pair allows that pair alone") << "src/features/settings/presentation/s.cpp" << QByteArray("\n\n#include \"features/reels/data/feed.h\"\n#include \"features/reels/domain/reel.h\"\n") << allowsSettingsReels << "another feature's domain or data";
        // The entry belongs to the settings screens, so the same include from a player screen is
        // still refused.
        QTest::newRow("a listed pair allows that screen alone") << "src/features/player/presentation/p.cpp" << QByteArray("\n\n#include \"features/reels/domain/reel.h\"\n") << allowsSettingsReels
                                                              << "another feature's domain or data";
        QTest::newRow("allow-list entry without its reason") << "README.md" << QByteArray("\n### Screens that include another feature\n- `features/settings/presentation` → `features/reels/domain`\n") << noReadme << "allow-list entry not understood";
        // The entry is well formed, but no file in the planted tree includes the reels domain from
        // a settings screen. An entry has to go when the last include that needs it goes.
        QTest::newRow("allow-list entry no include needs") << "README.md" << QByteArray("\n### Screens that include another feature\n- `features/settings/presentation` → `features/reels/domain`: shows a reel\n") << noReadme << "no include needs";
        // "- none" is accepted as an empty list, and the next heading ends the list: the item
        // below it looks like a broken entry but must not be read as one.
        QTest::newRow("allow-list that says none") << "README.md" << QByteArray("### Screens that include another feature\n- none\n\n## Next\n- `features/a` is any list\n") << noReadme << "";

        // The design kit includes no feature; the rest of presentation/ may read a feature's domain.
        QTest::newRow("kit includes a feature's domain") << "src/presentation/kit/k.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << noReadme << "presentation/kit/ includes no feature";
        QTest::newRow("kit includes a feature's screen") << "src/presentation/kit/k.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n") << noReadme << "presentation/kit/ includes no feature";
        QTest::newRow("kit reads data") << "src/presentation/kit/k.cpp" << QByteArray("#include \"data/models/movie.h\"\n") << noReadme << "";

        // The rest of presentation/ and platform/ include no feature either.
        QTest::newRow("shell reads a feature's domain") << "src/presentation/shell/shell.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << noReadme << "presentation/ includes no feature";
        QTest::newRow("media reads a feature's domain") << "src/presentation/media/m.cpp" << QByteArray("\n\n#include \"features/reels/domain/reel.h\"\n") << noReadme << "presentation/ includes no feature";
        QTest::newRow("navigation reads a feature's data") << "src/presentation/navigation/n.cpp" << QByteArray("#include <features/reels/data/feed.h>\n") << noReadme << "presentation/ includes no feature";
        QTest::newRow("platform reads a feature's domain") << "src/platform/p_linux.cpp" << QByteArray("#include \"features/reels/domain/reel.h\"\n") << noReadme << "platform/ includes no feature";
        QTest::newRow("shared presentation and platform read data") << "src/presentation/media/m.cpp" << QByteArray("#include \"data/models/movie.h\"\n#include \"platform/p.h\"\n#include \"presentation/kit/k.h\"\n") << noReadme << "";

        // The media module's own files are its own: the rest of src/ goes through presentation/media/.
        QTest::newRow("kit includes the media module") << "src/presentation/kit/k.cpp" << QByteArray("#include \"presentation/media/mpv/mpv_core.h\"\n") << noReadme << "the media module's own";
        QTest::newRow("screen includes the media module") << "src/features/settings/presentation/s.cpp" << QByteArray("\n\n#include <presentation/media/mpv/mpv_core.h>\n") << noReadme << "the media module's own";
        // The name is resolved from the folder of the including file: mpv/mpv_core.h seen from
        // src/presentation/media/ is src/presentation/media/mpv/mpv_core.h. Even the folder
        // directly above the module may not include it.
        QTest::newRow("shared media includes the media module") << "src/presentation/media/m.cpp" << QByteArray("#include \"mpv/mpv_core.h\"\n") << noReadme << "the media module's own";
        QTest::newRow("screen includes the shared media") << "src/features/settings/presentation/s.cpp" << QByteArray("#include \"presentation/media/media_engine.h\"\n") << noReadme << "";
        QTest::newRow("the media module includes its own and the shared media") << "src/presentation/media/mpv/core.cpp" << QByteArray("#include \"mpv_core.h\"\n#include \"presentation/media/mpv/mpv_core.h\"\n#include \"presentation/media/media_engine.h\"\n") << noReadme << "";
        // The module is closed to the rest of src/ only; tests may include it.
        QTest::newRow("tests include the media module") << "tests/ui/test_x.cpp" << QByteArray("#include \"presentation/media/mpv/mpv_core.h\"\n") << noReadme << "";

        // Angle brackets count when they name a file of the tree.
        QTest::newRow("angle brackets reach up") << "src/data/models/movie.cpp" << QByteArray("#include <services/app_services.h>\n") << noReadme << "data may not include services";
        QTest::newRow("angle brackets name another feature's screen") << "src/features/settings/presentation/s.cpp" << QByteArray("\n\n#include <features/player/presentation/p.h>\n") << noReadme << "another feature's screens";
        QTest::newRow("angle brackets name a kit's feature") << "src/presentation/kit/k.cpp" << QByteArray("#include <features/reels/domain/reel.h>\n") << noReadme << "presentation/kit/ includes no feature";
        QTest::newRow("angle-bracket bare name of our header") << "src/features/settings/presentation/s.cpp" << QByteArray("#include <x.h>\n") << noReadme << "only through a folder's include path";
        // Brackets do not hide a bare name: reel.h is found in the reels domain and reported as if
        // it were quoted.
        QTest::newRow("angle-bracket bare name of another feature") << "src/features/settings/presentation/s.cpp" << QByteArray("#include <reel.h>\n") << noReadme << "another feature's domain or data";
        // None of these names a file of the planted tree, and in brackets that is no fault, while
        // a quoted name without a file is one. mpv/client.h shows that sharing a folder name with
        // the media module is not enough to count as ours.
        QTest::newRow("system and library headers") << "src/features/settings/presentation/s.cpp" << QByteArray("#include <QObject>\n#include <optional>\n#include <mpv/client.h>\n#include <qt6keychain/keychain.h>\n") << noReadme << "";

        // Tools, tests and benches.
        QTest::newRow("test includes app") << "tests/ui/test_x.cpp" << QByteArray("#include \"app/app_window.h\"\n") << noReadme << "tests may not include src/app/";
        QTest::newRow("bench includes app") << "bench/bench_x.cpp" << QByteArray("\n\n#") + "include <app/app_window.h>\n" /* a fixture, not an include of ours */ << noReadme << "bench may not include src/app/";
        QTest::newRow("nivra-shot includes app") << "tools/shot/main.cpp" << QByteArray("#include \"app/app_window.h\"\n") << noReadme << "tools/shot may not include src/app/";
        // From tools/devserver/src/ the three steps up lead to the repository root, so this path
        // ends in src/data/models/movie.h. The next row reaches the same header by its path from
        // src/, and both must be refused.
        QTest::newRow("dev server includes src") << "tools/devserver/src/api.cpp" << QByteArray("#include \"../../../src/data/models/movie.h\"\n") << noReadme << "tools/devserver includes no file of src/";
        QTest::newRow("dev server names src by its include path") << "tools/devserver/src/api.cpp" << QByteArray("#include <data/models/movie.h>\n") << noReadme << "tools/devserver includes no file of src/";
        QTest::newRow("src includes test support") << "src/services/app_services.cpp" << QByteArray("#include \"../../tests/support/core/test_support.h\"\n") << noReadme << "src/ includes nothing of tests/, tools/ or bench/";
        QTest::newRow("src includes the dev server") << "src/data/api/api.cpp" << QByteArray("#include \"../../../tools/devserver/src/dev_server.h\"\n") << noReadme << "src/ includes nothing of tests/, tools/ or bench/";
        // main.cpp lies in tools/devserver/ and not in its src/ folder, which is the only part
        // open to tests.
        QTest::newRow("test includes the dev server's program") << "tests/integration/test_x.cpp" << QByteArray("#include \"../../tools/devserver/main.cpp\"\n") << noReadme << "public headers";
        QTest::newRow("test includes nivra-shot") << "tests/ui/test_x.cpp" << QByteArray("#include \"../../tools/shot/shot_options.h\"\n") << noReadme << "tests may not include tools/shot";
        // The permission runs one way: benches may use the tests' helpers, as a row below shows,
        // but tests may not use those of the benches.
        QTest::newRow("test includes a bench helper") << "tests/ui/test_x.cpp" << QByteArray("#include \"../../bench/bench_support.h\"\n") << noReadme << "tests may not include bench";
        QTest::newRow("nivra-shot includes the dev server") << "tools/shot/main.cpp" << QByteArray("#include \"../devserver/src/dev_server.h\"\n") << noReadme << "tools/shot includes src/ and its own files only";
        // dev_server.h and test_support.h are bare names of files in other folders, yet they are
        // allowed here: the rule against bare names does not hold for these helper headers when a
        // test includes them.
        QTest::newRow("tests include the layers, the dev server's headers and their helpers") << "tests/integration/test_x.cpp" << QByteArray("#include \"features/player/presentation/p.h\"\n#include \"runtime/app_runtime.h\"\n#include <features/reels/domain/reel.h>\n#include \"dev_server.h\"\n#include \"test_support.h\"\n") << noReadme << "";
        QTest::newRow("nivra-shot includes the runtime") << "tools/shot/main.cpp" << QByteArray("#include \"runtime/app_runtime.h\"\n#include \"shot_options.h\"\n") << noReadme << "";
        QTest::newRow("bench includes the layers, test helpers and the dev server") << "bench/bench_x.cpp" << QByteArray("#include \"services/app_services.h\"\n#include \"test_support.h\"\n#include \"dev_server.h\"\n#include \"bench_support.h\"\n") << noReadme << "";
        // The planted file replaces the main.cpp that the test puts there for every row, and
        // reaches a header one folder down by its bare name.
        QTest::newRow("dev server includes its own headers") << "tools/devserver/main.cpp" << QByteArray("#include \"dev_server.h\"\n") << noReadme << "";
    }

    void plantedFaults()
    {
        // Each QFETCH must match a column of the data function in both name and type, or the test
        // aborts.
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, readme);
        QFETCH(QString, reason);

        // Each row gets a folder of its own, which is deleted with this object when the row ends,
        // so no row sees the files of another.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char *rel : {"src/foundation/clock.h", "src/data/models/movie.h", "src/services/app_services.h", "src/runtime/app_runtime.h",
                                "src/app/app_window.h", "src/features/settings/presentation/s.h", "src/features/settings/domain/x.h",
                                "src/features/reels/domain/reel.h", "src/features/reels/data/feed.h", "src/features/player/presentation/p.h",
                                "src/presentation/kit/k.h", "src/presentation/media/media_engine.h", "src/presentation/media/mpv/mpv_core.h",
                                "src/platform/p.h", "tests/support/core/test_support.h", "tools/devserver/src/dev_server.h",
                                "tools/devserver/main.cpp", "tools/shot/shot_options.h", "bench/bench_support.h"})
            plant(root, QString::fromLatin1(rel), "#pragma once\n");
        if (!readme.isEmpty()) {
            // The planted list's one pair, and the include that needs it.
            plant(root, QStringLiteral("README.md"), readme);
            // Without this file the entry would be reported as one that no include needs, and the
            // rows that plant a list would all get a violation too many.
            plant(root, QStringLiteral("src/features/settings/presentation/reel_setting.cpp"), "#include \"features/reels/domain/reel.h\"\n");
        }
        // Comes last so that the row's text wins over a neighbour of the same path.
        plant(root, file, text);

        const auto violations = LayerRules::check(dir.path());
        if (reason.isEmpty()) {
            QVERIFY2(violations.isEmpty(), qPrintable(listed(violations)));
            return;
        }
        // Has to come before the calls to first(), which need a list that is not empty; on failure
        // QVERIFY2 returns from the test.
        QVERIFY2(violations.size() == 1, qPrintable(listed(violations)));
        QCOMPARE(violations.first().file, file);
        // The foundation row starts with a line break and expects 3, the data row above it starts
        // with the directive and expects 1.
        QCOMPARE(violations.first().line, text.startsWith('\n') ? 3 : 1);
        // Rows hold only a telling part of the reason, so the rest of the wording can change
        // without touching them.
        QVERIFY2(violations.first().reason.contains(reason), qPrintable(violations.first().toString()));
    }

    // Here a row states the line of its fault outright. Rows that are allowed carry 0, which is
    // never compared.
    void plantedQmlFaults_data()
    {
        QTest::addColumn<QString>("file");   // relative to the planted repository root
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");       // of the one fault
        QTest::addColumn<QString>("reason"); // empty: allowed

        QTest::newRow("screen declares another feature's QML type") << "src/features/reels/presentation/Reel.qml" << QByteArray("import QtQuick\nimport Nivra\n\nItem {\n    SocialPull {}\n}\n") << 5 << "SocialPull is a type of features/social";
        QTest::newRow("screen types a property with another feature's C++ type") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n    property SocialState state: null\n}\n") << 2 << "SocialState is a type of features/social";
        // Only the head of the enum counts. Ready follows a dot and is not looked up, so the line
        // gives one violation.
        QTest::newRow("screen reads another feature's enum") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n\n    visible: x === SocialState.Ready\n}\n") << 3 << "SocialState is a type of features/social";
        QTest::newRow("screen casts to another feature's type") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n    function f(o: var) { return (o as SocialPull) !== null }\n}\n") << 2 << "SocialPull is a type of features/social";
        // The class behind this type is called SocialNamedThing in C++; QML knows it only by the
        // name given to the macro, and that is the name the check must hold.
        QTest::newRow("screen names a type registered by name") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n    SocialNamed {}\n}\n") << 2 << "SocialNamed is a type of features/social";
        // Features may not use types of runtime either, although it is not a feature.
        QTest::newRow("screen uses the root view") << "src/features/reels/presentation/Reel.qml" << QByteArray("NivraApp {\n}\n") << 1 << "NivraApp is a type of runtime";
        QTest::newRow("kit uses a feature's type") << "src/presentation/kit/KitThing.qml" << QByteArray("Item {\n    SocialPull {}\n}\n") << 2 << "the kit's QML uses the kit's and the shared presentation's types only";
        // Covers the feature's own .qml and C++ types, the kit, and two folders of the shared
        // presentation. Theme is the registered name of the class AppTheme, and Item is in no
        // folder of src/, so it is ignored.
        QTest::newRow("screen uses its own, the kit's and the shared types") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n    ReelCard {}\n    KitRing { color: Theme.primary }\n    PlayerTimeline {}\n    property ReelState state: null\n}\n") << 0 << "";
        // In the string with the escaped quote, SocialPull comes after the escape. If the escaped
        // quote ended the string, the name would count as code and be reported. The block comment
        // runs over two lines to show that blanking goes on past a line break.
        QTest::newRow("comments, strings and names after a dot are no uses") << "src/features/reels/presentation/Reel.qml" << QByteArray("// SocialPull {}\nItem {\n    objectName: \"SocialPull\"\n    property string s: 'SocialState \\' SocialPull'\n    property var v: foo.SocialPull\n    /* SocialState\n       SocialNamed */\n}\n") << 0 << "";
        QTest::newRow("an enum class is no type") << "src/features/reels/presentation/Reel.qml" << QByteArray("Item {\n    property int m: SocialMode\n}\n") << 0 << "";
        // Only QML of the features and the kit is held to the rule, so the shell may name a
        // feature's type.
        QTest::newRow("the shell hosts the features' screens") << "src/presentation/shell/Shell.qml" << QByteArray("Item {\n    SocialPull {}\n}\n") << 0 << "";
    }

    void plantedQmlFaults()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        plant(root, QStringLiteral("src/features/social/presentation/SocialPull.qml"), "import QtQuick\n\nItem {}\n");
        // One header covers the cases of registration: an enum class before any class, a class
        // registered under its own name, an enum class nested after the macro, and a class
        // registered under another name. SocialMode must not enter the map, or the enum row would
        // fail.
        plant(root, QStringLiteral("src/features/social/presentation/social_state.h"),
              "#pragma once\n\nenum class SocialMode { Plain };\n\nclass SocialState : public QObject\n{\n    Q_OBJECT\n    QML_ELEMENT\n    "
              "QML_UNCREATABLE(\"made by a screen\")\n\npublic:\n    enum class Status { Ready };\n};\n\n"
              "class SocialNamedThing : public QObject\n{\n    Q_OBJECT\n    QML_NAMED_ELEMENT(SocialNamed)\n};\n");
        plant(root, QStringLiteral("src/features/reels/presentation/ReelCard.qml"), "import QtQuick\n\nItem {}\n");
        plant(root, QStringLiteral("src/features/reels/presentation/reel_state.h"), "class ReelState : public QObject\n{\n    Q_OBJECT\n    QML_ELEMENT\n};\n");
        plant(root, QStringLiteral("src/presentation/kit/KitRing.qml"), "import QtQuick\n\nItem {}\n");
        plant(root, QStringLiteral("src/presentation/media/PlayerTimeline.qml"), "import QtQuick\n\nItem {}\n");
        plant(root, QStringLiteral("src/presentation/theme/app_theme.h"),
              "class AppTheme : public QObject\n{\n    Q_OBJECT\n    QML_NAMED_ELEMENT(Theme)\n    QML_SINGLETON\n};\n");
        // Gives the tree a type owned by runtime, for the row that uses the root view.
        plant(root, QStringLiteral("src/runtime/NivraApp.qml"), "import QtQuick\n\nItem {}\n");
        plant(root, file, text);

        const auto violations = QmlRules::check(dir.path());
        if (reason.isEmpty()) {
            QVERIFY2(violations.isEmpty(), qPrintable(listed(violations)));
            return;
        }
        QVERIFY2(violations.size() == 1, qPrintable(listed(violations)));
        QCOMPARE(violations.first().file, file);
        // The line is counted in the original text, so a match also shows that blanking comments
        // and strings kept every line break.
        QCOMPARE(violations.first().line, line);
        QVERIFY2(violations.first().reason.contains(reason), qPrintable(violations.first().toString()));
    }
};

// The guiless main creates a QCoreApplication, which is enough for reading files and needs no
// display. The moc file is included after the class because Q_OBJECT is used in a .cpp file, and
// the generated code needs the full definition.
QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
