// Start-up draws the window's first frame before the work that needs no picture: at that frame
// the downloads database is not open (no SQLite driver in the process) and the root view has not
// started; the root view starts right after, without waiting for anything else.
#include "first_frame_probe.h"
#include "runtime/app_runtime.h"
#include "ui_test_support.h"

#include <QFileInfo>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

class TestFirstFrameEarly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void frameBeforeTheDatabaseAndTheRootView()
    {
        if (LoadedLibraries::paths().isEmpty())
            QSKIP("this system does not list the libraries of a process");
        AppHarness app;
        bool rootAtFrame = true;
        FirstFrameProbe probe([&] { rootAtFrame = app.runtime()->rootStarted(); });
        QVERIFY(app.start());
        QTRY_VERIFY(probe.seen);

        QVERIFY(!rootAtFrame);
        // "libqsqlite.so" here, "qsqlite.dll" on Windows.
        const bool sqliteDriver = std::any_of(probe.libraries.cbegin(), probe.libraries.cend(), [](const QString &path) {
            return QFileInfo(path).fileName().toLower().contains(QLatin1String("qsqlite"));
        });
        QVERIFY2(!sqliteDriver, "the downloads database was opened before the first frame");
        QVERIFY(app.runtime()->rootStarted());
    }
};

QTEST_MAIN(TestFirstFrameEarly)
#include "test_first_frame_early.moc"
