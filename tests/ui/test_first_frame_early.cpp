// Start-up draws the window's first frame before the work that needs no picture: at that frame
// the downloads database is not open (no SQLite driver in the process), the app's font files are
// not registered, the Controls style's module is not read, the window holds no text and the root
// view has not started; the root view starts right after, without waiting for anything else, and
// the fonts are in before it.
#include "first_frame_probe.h"
#include "presentation/kit/app_toast.h"
#include "presentation/theme/app_theme.h"
#include "runtime/app_runtime.h"
#include "ui_test_support.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <clocale>

using namespace nivra::test;

namespace {

// The text items (static text, inputs, editors) in `root`'s visual tree.
int textItemsUnder(QQuickItem *root)
{
    int count = 0;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            ++count;
        todo.append(item->childItems());
    }
    return count;
}

} // namespace

class TestFirstFrameEarly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the app's main() does: the font files wait for the first frame.
        std::setlocale(LC_NUMERIC, "C");
        AppRuntime::initToolkit(AppRuntime::Fonts::AfterFirstFrame);
    }

    // First here: the fonts are registered once per process.
    void frameBeforeTheDatabaseTheFontsAndTheRootView()
    {
        if (LoadedLibraries::paths().isEmpty())
            QSKIP("this system does not list the libraries of a process");
        QVERIFY(!AppTheme::fontsRegistered());
        AppHarness app;
        std::atomic<bool> rootAtFrame{true};
        std::atomic<bool> fontsAtFrame{true};
        FirstFrameProbe probe([&] {
            rootAtFrame = app.runtime()->rootStarted();
            fontsAtFrame = AppTheme::fontsRegistered();
        });
        int textsAtFrame = -1;
        QObject::connect(app.runtime(), &AppRuntime::firstFrameShown, app.runtime(), [&] {
            textsAtFrame = textItemsUnder(app.window()->contentItem());
        });
        bool fontsAtRootStart = false;
        QObject::connect(app.runtime(), &AppRuntime::rootViewStarted, app.runtime(), [&] {
            fontsAtRootStart = AppTheme::fontsRegistered();
        });
        QVERIFY(app.start());
        QTRY_VERIFY(probe.seen);

        QVERIFY(!rootAtFrame);
        // "libqsqlite.so" here, "qsqlite.dll" on Windows.
        const bool sqliteDriver = std::any_of(probe.libraries.cbegin(), probe.libraries.cend(), [](const QString &path) {
            return QFileInfo(path).fileName().toLower().contains(QLatin1String("qsqlite"));
        });
        QVERIFY2(!sqliteDriver, "the downloads database was opened before the first frame");
        // The root window is the Controls template's; the Basic style comes with the first screen.
        const bool basicStyle = std::any_of(probe.libraries.cbegin(), probe.libraries.cend(), [](const QString &path) {
            return QFileInfo(path).fileName().toLower().contains(QLatin1String("quickcontrols2basicstyleplugin"));
        });
        QVERIFY2(!basicStyle, "the Basic style's module was read before the first frame");
        // Registering the faces waits for the frame; that is only sound while the frame has
        // no text, which would otherwise be laid out in a fallback face.
        QVERIFY2(!fontsAtFrame, "the font files were registered before the first frame");
        QTRY_VERIFY(textsAtFrame >= 0);
        QCOMPARE(textsAtFrame, 0);
        QVERIFY(fontsAtRootStart);
        QVERIFY(app.runtime()->rootStarted());

        // The root view's first text is in the app's Persian face.
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = [&]() -> QQuickItem * {
            QList<QQuickItem *> todo{app.window()->contentItem()};
            while (!todo.isEmpty()) {
                QQuickItem *item = todo.takeLast();
                if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()
                    && item->property("font").value<QFont>().family() == AppTheme::persianFamily())
                    return item;
                todo.append(item->childItems());
            }
            return nullptr;
        }()));
        QCOMPARE(QFontInfo(text->property("font").value<QFont>()).family(), AppTheme::persianFamily());
    }

    // The toast overlay is made after the first frame; a toast raised before it shows then.
    void toastRaisedBeforeTheOverlayShows()
    {
        const QString message = QStringLiteral("پیوند باز شد");
        AppToast::instance()->info(message, 60000);
        AppHarness app;
        QVERIFY(app.start());
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = find(app.window()->contentItem(), QStringLiteral("toastMessage"))));
        QCOMPARE(text->property("text").toString(), message);
        QQuickItem *card = find(app.window()->contentItem(), QStringLiteral("toastCard"));
        QVERIFY(card);
        QTRY_COMPARE(card->opacity(), 1.0);
        QVERIFY(card->isVisible());
        AppToast::instance()->dismiss();
    }
};

QTEST_MAIN(TestFirstFrameEarly)
#include "test_first_frame_early.moc"
