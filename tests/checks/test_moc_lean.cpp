// The lean moc (tools/moc-lean) against moc with every include folder, on the library headers
// that lean on macros from other headers: the QML registration macros (an element, a singleton,
// an uncreatable type, a foreign type), Q_INTERFACES, a list model over a template base, a
// platform #if, and the largest state object. What each run writes as QML type data
// (--output-json, which the QML type registrations are built from, with the classes' properties,
// methods, signals, enums, bases and class infos) must be the same; a macro the lean run could
// not see would drop a class info or a whole class here.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct AutogenInfo {
    QString moc;
    QStringList args;
};

// The arguments AUTOMOC gives moc for nivra_ui, as CMake wrote them for the build.
AutogenInfo readAutogenInfo()
{
    QFile file(QStringLiteral(NIVRA_UI_AUTOGEN_INFO));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    AutogenInfo out;
    out.moc = info.value(QStringLiteral("QT_MOC_EXECUTABLE")).toString();
    for (const QJsonValue& definition : info.value(QStringLiteral("MOC_DEFINITIONS")).toArray()) {
        out.args << QStringLiteral("-D") + definition.toString();
    }
    for (const QJsonValue& folder : info.value(QStringLiteral("MOC_INCLUDES")).toArray()) {
        out.args << QStringLiteral("-I") + folder.toString();
    }
    out.args << QStringLiteral("--include") << info.value(QStringLiteral("MOC_PREDEFS_FILE")).toString();
    return out;
}

QByteArray runMoc(const QString& moc, QStringList args, const QString& header, const QString& out)
{
    args << QStringLiteral("--output-json") << QStringLiteral("-o") << out << header;
    QProcess process;
    process.start(moc, args);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning().noquote() << moc << "failed on" << header << process.readAllStandardError();
        return {};
    }
    QFile json(out + QStringLiteral(".json"));
    if (!json.open(QIODevice::ReadOnly)) {
        return {};
    }
    return json.readAll();
}

} // namespace

class TestMocLean : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameTypeData_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("singletons, an interface") << QStringLiteral("presentation/navigation/back_handling.h");
        QTest::newRow("foreign type") << QStringLiteral("presentation/kit/staged_build_qml.h");
        QTest::newRow("uncreatable list model") << QStringLiteral("features/actors/presentation/actor_tiles_model.h");
        QTest::newRow("largest state object") << QStringLiteral("presentation/shell/app_state.h");
        QTest::newRow("video item") << QStringLiteral("presentation/media/mpv/gl_video_item.h");
        QTest::newRow("screen state") << QStringLiteral("features/home/presentation/home_page_state.h");
    }

    void sameTypeData()
    {
        QFETCH(QString, header);
        const AutogenInfo info = readAutogenInfo();
        QVERIFY2(!info.moc.isEmpty(), "nivra_ui's AUTOMOC settings could not be read");
        QVERIFY2(info.moc.contains(QStringLiteral("nivra-moc-lean")), "nivra_ui does not run the lean moc");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = QStringLiteral(NIVRA_SOURCE_DIR "/src/") + header;
        const QByteArray full = runMoc(QStringLiteral(NIVRA_QT_MOC), info.args, path, dir.filePath(QStringLiteral("full.cpp")));
        const QByteArray lean = runMoc(info.moc, info.args, path, dir.filePath(QStringLiteral("lean.cpp")));
        QVERIFY(!full.isEmpty());
        QVERIFY(full.contains("\"className\""));
        QCOMPARE(lean, full);
    }
};

QTEST_GUILESS_MAIN(TestMocLean)
#include "test_moc_lean.moc"
