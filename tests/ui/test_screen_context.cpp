/*
 * Checks how a screen's state object gets its services and when it begins its work. Nested scopes
 * put contexts in place, ScreenContext::current() reads the innermost one, and a probe screen
 * shows which context it took when it was built. The fallbacks for channels and dialogs are
 * compared with an AppServices set up in a temporary folder. The last three tests follow the
 * start: componentComplete() queues it for the event loop, start() runs it at once, and together
 * they start a screen no more than once.
 */
#include "platform/file_picker.h"
#include "platform/folder_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "presentation/shell/screen_state.h"
#include "services/app_paths.h"
#include "services/app_services.h"
#include "services/change_channels.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// A screen that counts its starts and remembers the context it was made with.
class ProbeScreen : public ScreenState
{
public:
    using ScreenState::ScreenState;

    int starts = 0;
    [[nodiscard]] const ScreenContext &seen() const { return screenContext(); }

protected:
    // The base class calls this hook when the screen starts, so the counter shows both a missing
    // start and a second one.
    void started() override { ++starts; }
};

// Ends at once with no choice, as if the dialog had been cancelled. The tests compare only its
// address, to see which picker a context hands out.
class NoFile final : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList, QQuickItem *) override { co_return std::nullopt; }
};

class NoFolder final : public FolderPicker
{
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString, QString, QQuickItem *) override { co_return std::nullopt; }
};

} // namespace

// How screens receive their services: one context per state object, taken when it is made,
// from the innermost scope a test put in place or else from the running app.
class TestScreenContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scopesNestAndGiveBackTheOuterOne()
    {
        // Declared outside the blocks so that both outlive the scopes whose contexts point to
        // them.
        NavigationProvider outerNav;
        NavigationProvider innerNav;
        QVERIFY(!ScreenContext::current().navigation());
        {
            ScreenContext outer;
            outer.navigationObject = &outerNav;
            ScreenContextScope outerScope(outer);
            QCOMPARE(ScreenContext::current().navigation(), &outerNav);
            {
                ScreenContext inner;
                inner.navigationObject = &innerNav;
                ScreenContextScope innerScope(inner);
                QCOMPARE(ScreenContext::current().navigation(), &innerNav);
            }
            QCOMPARE(ScreenContext::current().navigation(), &outerNav);
        }
        // Nothing is left behind once the scopes are gone.
        QVERIFY(!ScreenContext::current().navigation());
    }

    // A scope that changes the context around it: the running app's when it is alone, a whole
    // scope's inside one, and nothing once it is gone.
    void aChangingScopeChangesTheContextAroundIt()
    {
        NoFile dialog;
        NavigationProvider nav;
        QVERIFY(!ScreenContext::current().filePicker);
        {
            // The scope needs a name: an unnamed one would be destroyed at the end of its
            // statement, and the change would be gone before the next line.
            const ScreenContextScope change([&dialog](ScreenContext &context) { context.filePicker = &dialog; });
            QCOMPARE(ScreenContext::current().fileDialog(), &dialog);
            // The rest is what the running app gives.
            QCOMPARE(ScreenContext::current().toast, AppToast::instance());
            {
                ScreenContext whole;
                whole.navigationObject = &nav;
                const ScreenContextScope wholeScope(whole);
                QCOMPARE(ScreenContext::current().navigation(), &nav);
                // A whole context replaces everything around it, so the picker set by the outer
                // change is not inherited. The changing scope below then works on this context: it
                // adds the picker and keeps nav.
                QVERIFY(!ScreenContext::current().filePicker);
                const ScreenContextScope inner([&dialog](ScreenContext &context) { context.filePicker = &dialog; });
                QCOMPARE(ScreenContext::current().navigation(), &nav);
                QCOMPARE(ScreenContext::current().fileDialog(), &dialog);
                const ProbeScreen screen;
                QCOMPARE(screen.seen().fileDialog(), &dialog);
            }
            QCOMPARE(ScreenContext::current().fileDialog(), &dialog);
        }
        QVERIFY(!ScreenContext::current().filePicker);
        // The plain field is null again, while the accessor falls back to the system's dialog.
        // Checks for a leftover picker therefore have to read the field.
        QCOMPARE(ScreenContext::current().fileDialog(), FilePicker::standard());
    }

    // Change channels and dialogs: the context's own, else the services' channels and the
    // system's dialogs.
    void channelsAndDialogsFallBack()
    {
        // Declared before the services, so it is destroyed after them and their paths stay valid
        // for as long as they live.
        TempDir folder;
        AppServices::Options o;
        o.paths = AppPaths::under(folder.path());
        o.memoryPreferences = true;
        AppServices services(o);
        ScreenContext context = ScreenContext::fromServices(&services);
        QVERIFY(services.channels());
        QCOMPARE(context.channels(), services.channels());
        QCOMPARE(context.cwEvents(), services.channels()->cw());
        QCOMPARE(context.playlistEvents(), services.channels()->playlists());
        QCOMPARE(context.reelsEvents(), services.channels()->reels());
        QCOMPARE(context.fileDialog(), FilePicker::standard());
        QCOMPARE(context.folderDialog(), FolderPicker::standard());

        ChangeChannels own;
        NoFile file;
        NoFolder folderDialog;
        // Set on a context that is already in use: the accessors look at the fields on each call,
        // so the new objects win over the services from here on.
        context.changeChannels = &own;
        context.filePicker = &file;
        context.folderPicker = &folderDialog;
        QCOMPARE(context.reelsEvents(), own.reels());
        QCOMPARE(context.fileDialog(), &file);
        QCOMPARE(context.folderDialog(), &folderDialog);

        // Without services nothing is announced or heard; the dialogs are still there.
        QVERIFY(!ScreenContext().channels());
        QVERIFY(!ScreenContext().cwEvents());
        QVERIFY(!ScreenContext().playlistEvents());
        QVERIFY(!ScreenContext().reelsEvents());
        QVERIFY(ScreenContext().fileDialog());
        QVERIFY(ScreenContext().folderDialog());
    }

    void aScreenKeepsTheContextItWasMadeWith()
    {
        NavigationProvider nav;
        std::unique_ptr<ProbeScreen> screen;
        {
            ScreenContext context;
            context.navigationObject = &nav;
            context.currentUserId = [] { return std::optional<qint64>(42); };
            ScreenContextScope scope(context);
            screen = std::make_unique<ProbeScreen>();
        }
        // The scope is gone by now, so both values can come only from the context the screen
        // stored. The user id is a function in the context, and userId() calls it to get 42.
        QCOMPARE(screen->seen().navigation(), &nav);
        QVERIFY(screen->seen().userId() == std::optional<qint64>(42));
        ProbeScreen later;
        QVERIFY(!later.seen().navigation());
        QVERIFY(!later.seen().userId());
    }

    void servicesAreReadThroughTheContext()
    {
        TempDir folder;
        FakeClock clock;
        AppServices::Options o;
        o.paths = AppPaths::under(folder.path());
        o.server = ServerConfig(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("nivra"));
        o.clock = &clock;
        o.memoryPreferences = true;
        AppServices services(o);
        const ScreenContext context = ScreenContext::fromServices(&services);
        QCOMPARE(context.clock(), &clock);
        QCOMPARE(context.api(), services.api());
        QVERIFY(context.cache());
        // Services alone bring a clock, an API and a cache but no session.
        QVERIFY(!context.session());
        QVERIFY(!ScreenContext().clock());
        QVERIFY(!ScreenContext().cache());
    }

    void aScreenStartsOnceFromTheEventLoop()
    {
        ProbeScreen screen(ScreenContext(), nullptr);
        // Two calls before the event loop runs must still lead to a single start: the count is 0
        // right after them, 1 once the loop has run, and stays 1 after the explicit start().
        screen.componentComplete();
        screen.componentComplete();
        // Its QML sets the screen's properties before the first work runs.
        QCOMPARE(screen.starts, 0);
        QVERIFY(!screen.isStarted());
        QTRY_COMPARE(screen.starts, 1);
        screen.start();
        QCOMPARE(screen.starts, 1);
    }

    void aScreenGoneBeforeItsStartIsNotStarted()
    {
        // On the heap, so that it can be deleted between queueing the start and draining the
        // queue. There is no compare: the test passes by reaching its end without a crash.
        auto *screen = new ProbeScreen(ScreenContext(), nullptr);
        screen->componentComplete();
        delete screen;
        // The queued start went with the object: draining the queue touches nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void aStartInCodeRunsAtOnce()
    {
        ProbeScreen screen(ScreenContext(), nullptr);
        screen.start();
        QCOMPARE(screen.starts, 1);
        screen.componentComplete();
        // Draining the queue gives a wrongly queued second start the chance to run before the
        // count is compared.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(screen.starts, 1);
    }
};

QTEST_MAIN(TestScreenContext)
#include "test_screen_context.moc"
