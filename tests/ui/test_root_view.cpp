/*
 * Runs the real application once per test and checks what the user would find: window geometry,
 * lazily made state objects, mouse navigation, text focus and what startup does with files already
 * on disk. Each test builds its own AppHarness, starts it, then reaches the window, state and
 * services through the runtime. Tests that need stored data write it under a TempDir first and
 * hand that path to the harness, because the files have to be in place before start() runs.
 */
#include "data/download/download_database.h"
#include "foundation/preferences.h"
#include "presentation/shell/app_state.h"
#include "ui_test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QTest>

using namespace nivra::test;

class TestRootView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void windowAndStateObjects()
    {
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(w);
        QCOMPARE(w->title(), QStringLiteral("نیورا — Nivra Streaming"));
        QCOMPARE(w->size(), QSize(1280, 800));
        QCOMPARE(w->minimumSize(), QSize(900, 600));
        const QRect avail = w->screen()->availableGeometry();
        // The frame is what gets centred, so the expected value is computed from frameGeometry(),
        // borders included, and not from the 1280x800 content size.
        QCOMPARE(w->framePosition(), AppRuntime::centredFramePosition(avail, w->frameGeometry().size()));
        // Half the spare space goes on each side: (1920 - 1284) / 2 = 318 and (1080 - 804) / 2 =
        // 138.
        QCOMPARE(AppRuntime::centredFramePosition(QRect(0, 0, 1920, 1080), QSize(1284, 804)), QPoint(318, 138));
        // The available area's own origin is added: 100 + 640 / 2 = 420 and 40 + 240 / 2 = 160.
        QCOMPARE(AppRuntime::centredFramePosition(QRect(100, 40, 1920, 1040), QSize(1280, 800)), QPoint(420, 160));
        // A frame larger than the area would land at (-130, -52); the position stops at the area's
        // top left corner instead, which keeps the title bar reachable.
        QCOMPARE(AppRuntime::centredFramePosition(QRect(0, 0, 1024, 700), QSize(1284, 804)), QPoint(0, 0));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Persian);

        // The root view started its gate; the gate made sign-in and home data, the window the
        // theme. Navigation waits for its first read, the watch party for the shell.
        QTRY_VERIFY(find(w->contentItem(), QStringLiteral("authGate")));
        AppState *state = app.runtime()->state();
        QVERIFY(state->hasTheme());
        QVERIFY(state->hasAuth());
        QVERIFY(state->hasBootstrap());
        // These checks must come before any call to navigation(), since reading the provider is
        // what creates it.
        QVERIFY(!state->hasNavigation());
        QVERIFY(!state->hasWatchParty());

        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(state->hasNavigation()); // the first press reads it
        QVERIFY(!state->hasWatchParty());
    }

    void mouseBackAndForwardButtons()
    {
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        NavigationProvider *nav = app.runtime()->state()->navigation();
        // A tab other than 0 lets the later steps tell popping a route, which keeps tab 3, from
        // the final back, which resets the tab.
        nav->setCurrentIndex(3);
        nav->push(QStringLiteral("/movie"), 1);
        nav->push(QStringLiteral("/actor"), 2);

        QTest::mousePress(w, Qt::BackButton, {}, QPoint(100, 100));
        QTest::mouseRelease(w, Qt::BackButton, {}, QPoint(100, 100));
        QCOMPARE(nav->pushedRoute().value_or(QString()), QStringLiteral("/movie"));

        QTest::mouseClick(w, Qt::ForwardButton, {}, QPoint(100, 100));
        QCOMPARE(nav->pushedRoute().value_or(QString()), QStringLiteral("/actor"));

        // Both bits at once: back only.
        QMouseEvent both(QEvent::MouseButtonPress, QPointF(100, 100), w->mapToGlobal(QPointF(100, 100)),
                         Qt::BackButton, Qt::BackButton | Qt::ForwardButton, {});
        // QTest presses one button at a time, so the event is built by hand. The stack holds
        // /movie and /actor here; had forward run after back, the depth would be 2 again instead
        // of 1.
        QGuiApplication::sendEvent(w, &both);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->pushedRoute().value_or(QString()), QStringLiteral("/movie"));

        QTest::mouseClick(w, Qt::BackButton, {}, QPoint(100, 100));
        QCOMPARE(nav->depth(), 0);
        QCOMPARE(nav->currentIndex(), 3);
        // Nothing left to pop: back returns to tab 0.
        QTest::mouseClick(w, Qt::BackButton, {}, QPoint(100, 100));
        QCOMPARE(nav->currentIndex(), 0);
    }

    void pressOutsideTextFieldDropsFocus()
    {
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QQmlComponent c(app.runtime()->engine());
        c.setData("import QtQuick\nimport QtQuick.Controls.Basic\n"
                  "Item { anchors.fill: parent; z: 10\n"
                  "  TextField { objectName: 'field'; x: 20; y: 20; width: 300; height: 40 }\n"
                  "  Rectangle { objectName: 'poster'; x: 600; y: 400; width: 100; height: 150; color: 'gray' } }",
                  QUrl());
        auto *overlay = qobject_cast<QQuickItem *>(c.create());
        QVERIFY2(overlay, qPrintable(c.errorString()));
        // create() returns an item with no visual parent. Only after this call is it part of the
        // window's scene, filling it and able to receive clicks.
        overlay->setParentItem(w->contentItem());
        auto *field = find(overlay, QStringLiteral("field"));
        QVERIFY(field);

        // The local point (150, 20) is the middle of the 300x40 field, which is (170, 40) in the
        // scene.
        QTest::mouseClick(w, Qt::LeftButton, {}, field->mapToScene(QPointF(150, 20)).toPoint());
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(120, 20)); // inside the field again
        QVERIFY(field->hasActiveFocus());
        // A plain Rectangle handles no mouse input, so the focus change cannot come from the item
        // that was clicked.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(650, 450)); // on the poster
        QVERIFY(!field->hasActiveFocus());
        // setParentItem() gives no ownership, so the test deletes the item itself, while the
        // engine that made it still exists.
        delete overlay;
    }

    void interruptedDownloadsArePausedAtStartup()
    {
        TempDir root;
        QDir().mkpath(root.path(QStringLiteral("documents")));
        // The database has to be copied before start(), because the change to paused is expected
        // as part of startup.
        QVERIFY(copyFixture(QStringLiteral("downloads_v1.db"), root.path(QStringLiteral("documents/nivra_downloads.db"))));
        AppHarness app(root.path());
        QVERIFY(app.start());
        auto *db = app.runtime()->services()->downloadDatabase();
        QCOMPARE(db->getDownload(DownloadKey::title(101))->value(QStringLiteral("status")).toString(), QStringLiteral("paused"));
        QVERIFY(db->getAllDownloads(QStringLiteral("downloading")).isEmpty());
    }

    void damagedFilesDoNotStopStartup()
    {
        TempDir root;
        QDir().mkpath(root.path(QStringLiteral("documents")));
        QDir().mkpath(root.path(QStringLiteral("data")));
        QVERIFY(copyFixture(QStringLiteral("corrupt.db"), root.path(QStringLiteral("documents/nivra_downloads.db"))));
        QFile prefs(root.path(QStringLiteral("data/preferences.json")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        // The JSON breaks off inside a string, so it cannot be parsed as a whole.
        prefs.write("{\"format\":1,\"entries\":{\"nivra_theme_mode\":{\"type\":\"str");
        prefs.close();

        AppHarness app(root.path());
        QVERIFY(app.start());
        QVERIFY(!app.runtime()->services()->preferences()->backupPath().isEmpty());
        QVERIFY(!app.runtime()->services()->downloadDatabase()->corruptBackupPath().isEmpty());
        // With no status given the list is not narrowed, so empty here means the app runs on with
        // a database holding no downloads.
        QVERIFY(app.runtime()->services()->downloadDatabase()->getAllDownloads().isEmpty());
    }

    void themeModeOnlyChangesOverlayStyle()
    {
        TempDir root;
        {
            // The inner block destroys this object before the harness starts, so the app reads the
            // stored mode from the file and no second Preferences is open on it.
            Preferences p(root.path(QStringLiteral("data/preferences.json")));
            p.setString(QStringLiteral("nivra_theme_mode"), QStringLiteral("light"));
        }
        AppHarness app(root.path());
        QVERIFY(app.start());
        ThemeProvider *theme = app.runtime()->state()->theme();
        QCOMPARE(theme->themeMode(), ThemeProvider::Light);
        QVERIFY(!theme->overlayIconsLight());
        QCOMPARE(app.window()->color(), QColor(0xFF0A0A0AU)); // still dark
    }
};

// Supplies main() with a GUI application object; the moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRootView)
#include "test_root_view.moc"
