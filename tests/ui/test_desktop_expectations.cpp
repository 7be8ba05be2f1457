// What a desktop user expects of the social screens, signed in against the dev server: every
// form's keys (Tab through its fields in reading order and back, Enter for its one action, a
// multi-line field keeping Return, Escape closing a sheet; the reel forms' one one-line field is
// a search, whose Enter does no form's action), the shell's bars dimmed and closed to taps under
// a dialog drawn in a tab's page, the liked playlists' back button clear of the cards, and the
// settings' request count in Persian digits.
#include "features/search/presentation/search_screen_state.h"
#include "features/settings/presentation/settings_screen_state.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/home/presentation/home_page_state.h"
#include "features/reels/presentation/create_reel_screen_state.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_file_picker.h"
#include "presentation/kit/file_dialog_state.h"
#include "presentation/kit/form_keys.h"
#include "presentation/kit/network_image.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "presentation/shell/screen_context.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <QCoroTask>

#include <functional>
#include <memory>

using namespace nivra::test;

namespace {

// Sets an environment variable for its lifetime.
struct ScopedEnv
{
    QByteArray name;
    QByteArray before;
    // An unset variable and an empty one both read as an empty value, so this flag decides between
    // restoring and unsetting.
    bool had;
    // The old value is read in the initialiser list, before the body overwrites it. The name is
    // copied, so the caller's pointer need not outlive the constructor.
    ScopedEnv(const char *n, const QByteArray &value)
        : name(n)
        , before(qgetenv(n))
        , had(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, value);
    }
    // Objects in one scope are destroyed in reverse order, so two of them setting the same
    // variable would still end at the value it had at first.
    ~ScopedEnv()
    {
        if (had)
            qputenv(name.constData(), before);
        else
            qunsetenv(name.constData());
    }
};

// A pick run to its end: set once the picker's task has finished.
struct PickRun
{
    // Needed beside the path: an empty path means both a pick still running and one that was
    // cancelled.
    bool done = false;
    std::optional<QString> path;
};

// Title and filters are taken by value because the coroutine outlives the call, and references
// could dangle once it is suspended. The run and the context item are plain pointers that must
// stay alive until done is set. The path is stored first, so whoever sees done can read it.
QCoro::Task<> runPick(PickRun *run, QString title, QStringList filters, QQuickItem *context)
{
    run->path = co_await FilePicker::standard()->pickFile(title, filters, context);
    run->done = true;
}

// Answers every file dialog at once with one path.
class ChosenFile final : public FilePicker
{
public:
    explicit ChosenFile(QString path)
        : m_path(std::move(path))
    {
    }
    ChosenFile(const ChosenFile &) = delete;
    ChosenFile &operator=(const ChosenFile &) = delete;

    // Ignores the title, filters and context and has nothing to wait for, so a screen given this
    // picker gets its file without a dialog that the test would have to drive.
    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList, QQuickItem *) override
    {
        co_return m_path;
    }

private:
    QString m_path;
};

// The request form as the profile screen opens it: a sheet made, and opened by the test once
// the view stands (a popup opens only in a window).
const QByteArray kRequestHost = R"(import QtQuick
import Nivra

Item {
    ProfileRequestSheet {
        id: sheet

        objectName: "requestHostSheet"
    }
}
)";

} // namespace

// Each test starts from a fresh app, signed in and showing the shell. Some tests drive that app's
// own window through nav() and shown(); others build a single screen or scene in a window of its
// own, using the same session and server. Those scenes are locals of the test and are gone before
// cleanup() destroys the app.
class TestDesktopExpectations : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    NavigationProvider *nav() const { return app->nav(); }
    QQuickWindow *window() const { return app->window(); }
    devserver::DevServer &server() const { return app->server(); }

    // Several items can share a name, such as one in a hidden page and one in the page on view, so
    // a visible one is preferred. If none is visible the first hidden one is returned, and null
    // only if the name is not found; callers that need a visible item must check that themselves.
    static QQuickItem *named(QObject *root, const QString &name)
    {
        const QList<QQuickItem *> all = itemsNamed(root, name);
        for (QQuickItem *item : all) {
            if (item->isVisible())
                return item;
        }
        return all.isEmpty() ? nullptr : all.first();
    }
    // Searches the app's window only, not the separate windows of QmlScreen or QmlScene.
    QQuickItem *shown(const QString &name) const { return named(window()->contentItem(), name); }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // The steps build on each other: the app must run before it can sign in, and the shell appears
    // some time after signing in, so the last check polls. A failure here skips the test and
    // prints the app's own reason.
    void init()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->startApp(), qPrintable(app->failure()));
        QVERIFY2(app->signIn(), qPrintable(app->failure()));
        QTRY_COMPARE(app->gate()->view(), AuthGateState::View::Shell);
    }
    // The root navigator is one instance for the whole process and outlives the app, so entries
    // left on it are popped until it reports none. Otherwise a dialog from one test could lie over
    // the next.
    void cleanup()
    {
        app.reset();
        while (RootNavigator::instance()->pop()) {
        }
    }

    // The order Tab takes, skipping what cannot take focus and wrapping at the ends.
    void neighbourOrder()
    {
        QmlScene scene("import QtQuick\nItem { TextInput { objectName: 'a' } TextInput { objectName: 'b' }\n"
                       "TextInput { objectName: 'c'; visible: false } TextInput { objectName: 'd'; enabled: false }\n"
                       "TextInput { objectName: 'e' } }\n",
                       QSize(200, 200), QUrl(QStringLiteral("neighbours.qml")));
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        QList<QQuickItem *> fields;
        for (const char *name : {"a", "b", "c", "d", "e"})
            fields << scene.find(QString::fromLatin1(name));
        // Fields 2 and 3 are the hidden and the disabled one. They stay in the list handed to
        // neighbour(), so going from b to e means stepping over both.
        QQuickItem *a = fields[0], *b = fields[1], *e = fields[4];
        QCOMPARE(FormKeys::neighbour(fields, a, 1), b);
        QCOMPARE(FormKeys::neighbour(fields, b, 1), e);  // past the hidden and the disabled one
        QCOMPARE(FormKeys::neighbour(fields, e, 1), a);  // wraps
        QCOMPARE(FormKeys::neighbour(fields, a, -1), e); // wraps back
        QCOMPARE(FormKeys::neighbour(fields, e, -1), b);
        QCOMPARE(FormKeys::neighbour(fields, nullptr, 1), a);  // from outside: the first
        QCOMPARE(FormKeys::neighbour(fields, nullptr, -1), e); // and the last
        // A lone field is not its own neighbour; null means that focus has nowhere to move. The
        // one-field forms in formKeys() show the outcome: Tab leaves the focus where it is.
        QCOMPARE(FormKeys::neighbour({a}, a, 1), nullptr);     // nowhere else to go
        QCOMPARE(FormKeys::neighbour({}, nullptr, 1), nullptr);
    }

    // Where the system has no file dialog, the picker shows the app's own: its Persian title and
    // filter, the user's pictures folder, folders before the files the filter lets through, the
    // wheel scrolling the list, the arrows moving the current row, Enter opening a folder or
    // choosing a file, Backspace going up, Escape cancelling.
    void ownFileDialog()
    {
        // A system dialog lies outside the scene, where the test can neither find its items nor
        // send it keys.
        if (FilePicker::nativeDialogAvailable())
            QSKIP("this system has a file dialog of its own");
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(FilePicker::standard(), static_cast<FilePicker *>(AppFilePicker::shared()));

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString pictures = home.path() + QStringLiteral("/Pictures");
        QVERIFY(QDir().mkpath(pictures + QStringLiteral("/album")));
        // Each name tests one rule: "b 10" and "b 2" sort by number, the capital JPG must pass the
        // filter, the text file and the dot file must not show, and inside.png must appear only
        // once the album is opened.
        for (const QString &name : {QStringLiteral("b 10.png"), QStringLiteral("b 2.png"), QStringLiteral("a.JPG"),
                                    QStringLiteral("notes.txt"), QStringLiteral(".hidden.png"), QStringLiteral("album/inside.png")}) {
            QFile f(pictures + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Empty files many-00.png to many-39.png make the list longer than its view, so the wheel
        // has something to scroll. They sort after the names checked below and do not shift those
        // rows.
        for (int i = 0; i < 40; ++i) {
            QFile f(pictures + QStringLiteral("/many-%1.png").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Both are set before the dialog opens, because the pictures folder is looked up through
        // them; with only HOME changed, the user's own configuration could still point elsewhere.
        // Being declared after the temporary folder, they are restored before it is deleted.
        ScopedEnv homeEnv("HOME", home.path().toUtf8());
        ScopedEnv configEnv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());

        QmlScene scene("import QtQuick\nItem {}\n", QSize(1280, 800), QUrl(QStringLiteral("picker-host.qml")), QColor("#0A0A0A"));
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
        QQuickWindow *view = scene.view.get();

        PickRun run;
        // Runs until the picker waits for an answer, then returns here with the pick still open.
        // The task is kept while the checks below drive the dialog, and run is declared before it
        // so that it outlives the coroutine.
        auto task = runPick(&run, QStringLiteral("انتخاب کاور"), {FilePicker::imageFilter()}, scene.root());
        QObject *dialog = nullptr;
        // The assignment inside the condition repeats the lookup on each try, since the dialog may
        // not exist yet.
        QTRY_VERIFY((dialog = findObject(view->contentItem(), QStringLiteral("kitFileDialog"))) != nullptr);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *st = dialog->property("dialogState").value<FileDialogState *>();
        QVERIFY(st);
        QCOMPARE(st->title(), QStringLiteral("انتخاب کاور"));
        QCOMPARE(st->filterLabels(), QStringList{QStringLiteral("تصاویر")});
        QCOMPARE(st->folder(), pictures);
        // By name alone a.JPG would come before album, so this row shows that folders go first.
        QCOMPARE(roleValue(st->entries(), 0, "name").toString(), QStringLiteral("album"));
        QCOMPARE(roleValue(st->entries(), 1, "name").toString(), QStringLiteral("a.JPG"));
        // Compared by character, "b 10" would come before "b 2"; the names are ordered by the
        // numbers in them.
        QCOMPARE(roleValue(st->entries(), 2, "name").toString(), QStringLiteral("b 2.png"));
        QCOMPARE(roleValue(st->entries(), 3, "name").toString(), QStringLiteral("b 10.png"));
        // One folder, three pictures (a.JPG, b 2.png, b 10.png) and the 40 numbered ones make 44.
        QCOMPARE(st->entries()->rowCount(), 44); // no text file, nothing hidden
        // A folder has no size to show, while an empty file shows zero bytes.
        QVERIFY(roleValue(st->entries(), 0, "sizeText").toString().isEmpty());
        QCOMPARE(roleValue(st->entries(), 1, "sizeText").toString(), QStringLiteral("۰ بایت"));

        const QImage picture = grabWhenStill(view);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("file-dialog"))));

        // The wheel scrolls the list.
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = named(dialog, QStringLiteral("fileDialogList"))) != nullptr);
        const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // A turn of 120 is one notch of a common wheel, so -360 is three notches down. The
        // position is the middle of the list in scene coordinates, which decides the item that
        // receives the event.
        QWheelEvent wheel(centre, view->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(view, &wheel);
        QTRY_VERIFY(list->property("contentY").toDouble() > 0);

        // The keys: down, up, into the folder, back up onto it, down to a file and choose it.
        QTRY_VERIFY(list->hasActiveFocus());
        // The wheel moved the view, not the current row, so the keys still start from the first
        // entry.
        QCOMPARE(st->currentIndex(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(st->currentIndex(), 1);
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(st->currentIndex(), 0);
        // The open action is for files. On the folder row it is off, yet Return still works there
        // and enters the folder.
        QVERIFY(!st->canOpen());
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(st->folder(), pictures + QStringLiteral("/album"));
        QCOMPARE(st->entries()->rowCount(), 1);
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(st->folder(), pictures);
        // Going up selects the folder just left, so the user does not lose their place. The next
        // Down therefore lands on a.JPG in row 1.
        QCOMPARE(st->currentIndex(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        QVERIFY(st->canOpen());
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(run.done);
        QCOMPARE(run.path, std::optional<QString>(pictures + QStringLiteral("/a.JPG")));
        // The dialog must be gone before the second pick, or the lookup below could find the old
        // one by the same name.
        QTRY_VERIFY(!findObject(view->contentItem(), QStringLiteral("kitFileDialog")));

        // Escape cancels.
        PickRun cancelled;
        auto second = runPick(&cancelled, QStringLiteral("انتخاب کاور"), {FilePicker::imageFilter()}, scene.root());
        QTRY_VERIFY((dialog = findObject(view->contentItem(), QStringLiteral("kitFileDialog"))) != nullptr);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(cancelled.done);
        // Cancelling finishes the pick too, but with no path, which is why done is checked first.
        QVERIFY(!cancelled.path);
    }

    // Each form: Tab from its first field reaches every field in reading order and wraps, Shift+Tab
    // goes back, and neither types a tab; Return in a one-line field does the form's one action
    // where Enter has one, in a multi-line field it does not; a sheet closes on Escape. The reel
    // wizard shows one step's field at a time, so Tab stays in it.
    void formKeys_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("lastIsMultiLine");
        // Tells whether Return in the first field fires the form's action. It is false for the
        // search field of the title step and for the caption, which is a multi-line field.
        QTest::addColumn<bool>("submits");
        QTest::newRow("login") << QStringLiteral("login")
                               << QStringList{QStringLiteral("loginIdentifierInput"), QStringLiteral("loginPasswordInput")} << false << true;
        QTest::newRow("register") << QStringLiteral("register")
                                  << QStringList{QStringLiteral("registerUsernameInput"), QStringLiteral("registerDisplayNameInput"),
                                                 QStringLiteral("registerContactInput"), QStringLiteral("registerPasswordInput"),
                                                 QStringLiteral("registerConfirmInput")}
                                  << false << true;
        QTest::newRow("edit profile") << QStringLiteral("edit profile")
                                      << QStringList{QStringLiteral("editProfileNameInput"), QStringLiteral("editProfileUsernameInput"),
                                                     QStringLiteral("editProfileBio")}
                                      << true << true;
        QTest::newRow("password") << QStringLiteral("password")
                                  << QStringList{QStringLiteral("passwordCurrentInput"), QStringLiteral("passwordNewInput"),
                                                 QStringLiteral("passwordRepeatInput")}
                                  << false << true;
        QTest::newRow("request") << QStringLiteral("request")
                                 << QStringList{QStringLiteral("requestTitleField"), QStringLiteral("requestYearField"),
                                                QStringLiteral("requestDescriptionArea")}
                                 << true << true;
        QTest::newRow("playlist wizard") << QStringLiteral("playlist")
                                         << QStringList{QStringLiteral("createPlaylistName"), QStringLiteral("createPlaylistDescription")}
                                         << true << true;
        // With a single field the Tab loop below expects the focus to stay where it is.
        QTest::newRow("reel wizard, title step") << QStringLiteral("reel wizard, title")
                                                 << QStringList{QStringLiteral("reelTitleSearchInput")} << false << false;
        QTest::newRow("reel wizard, details step") << QStringLiteral("reel wizard, details")
                                                   << QStringList{QStringLiteral("reelCaptionInput")} << true << false;
        // The caption comes first here, so the Return pressed in the first field goes into a
        // multi-line text and must not submit. The last field is a one-line search, hence false
        // for the multi-line column.
        QTest::newRow("edit reel") << QStringLiteral("edit reel")
                                   << QStringList{QStringLiteral("reelCaptionInput"), QStringLiteral("reelTitleSearchInput")} << false
                                   << false;
    }
    void formKeys()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, fields);
        QFETCH(bool, lastIsMultiLine);
        QFETCH(bool, submits);

        // Covers both wizard rows, which use the same screen and differ only in the step they go
        // on to.
        const bool wizard = form.startsWith(QLatin1String("reel wizard"));
        // The wizard's preview plays on an engine in memory.
        std::unique_ptr<ChosenFile> video;
        // The order of these locals matters: they are destroyed in reverse, so the screen goes
        // first, then this scope, then the picker that the context points to.
        std::unique_ptr<ScreenContextScope> scope;
        if (wizard) {
            video = std::make_unique<ChosenFile>(QStringLiteral("reel.mp4"));
            // Starts from the app's own context, so session and server stay the same, and replaces
            // only the engine and the picker. The scope is set before the screen is built below.
            ScreenContext ctx = ScreenContext::of(app->state());
            ctx.createEngine = [] { return new FakeMediaEngine; };
            ctx.filePicker = video.get();
            scope = std::make_unique<ScreenContextScope>(ctx);
        }

        // Only one of the two is filled: the scene for the request form, the screen for the rest.
        // The view and root pointers below hide that difference from the remaining steps.
        std::unique_ptr<QmlScreen> screen;
        std::unique_ptr<QmlScene> scene;
        QQuickWindow *view = nullptr;
        QObject *root = nullptr;
        // Stays null for forms that are a whole page. Where it is set, the test also looks for the
        // form's keys inside the sheet and checks Escape at the end.
        QObject *sheet = nullptr;
        if (form == QLatin1String("request")) {
            scene = std::make_unique<QmlScene>(kRequestHost, QSize(1280, 800), QUrl(QStringLiteral("request-host.qml")));
            QVERIFY2(scene->root(), qPrintable(scene->errors));
            view = scene->view.get();
            root = scene->root();
            sheet = findObject(root, QStringLiteral("requestHostSheet"));
        } else {
            // The last branch serves two rows: "edit profile" uses the page itself, and "password"
            // opens a sheet over the same page.
            const QString type = form == QLatin1String("login")        ? QStringLiteral("LoginPage")
                                 : form == QLatin1String("register")   ? QStringLiteral("RegisterPage")
                                 : form == QLatin1String("playlist")   ? QStringLiteral("CreatePlaylistScreen")
                                 : wizard                              ? QStringLiteral("CreateReelScreen")
                                 : form == QLatin1String("edit reel")  ? QStringLiteral("EditReelScreen")
                                                                       : QStringLiteral("EditProfileScreen");
            QVariantMap properties;
            if (form == QLatin1String("playlist"))
                properties.insert(QStringLiteral("startAtCreate"), true);
            // The screen edits an existing reel, so one is added to the server under the signed-in
            // user. Its properties come from the route table, so the screen is opened with what
            // real navigation would give it.
            if (form == QLatin1String("edit reel")) {
                devserver::DevSeed::Reel reel;
                reel.userId = app->fx().demoUserId();
                reel.caption = QStringLiteral("ریل من");
                const qint64 id = server().seed().addReel(reel);
                const auto route = RouteTable::build(QStringLiteral("/edit-reel"), QVariantMap{{QStringLiteral("id"), id}});
                QVERIFY(route);
                properties = route->properties;
            }
            screen = std::make_unique<QmlScreen>(type, properties, QSize(1280, 800));
            QVERIFY2(screen->root(), qPrintable(screen->errors()));
            view = screen->view();
            root = screen->root();
            if (form == QLatin1String("password")) {
                QVERIFY(QMetaObject::invokeMethod(root, "openPasswordSheet"));
                sheet = findObject(root, QStringLiteral("passwordSheet"));
            }
        }
        // The request sheet is opened only after this point, while the password sheet was already
        // asked to open above. The check on "opened" below waits for either, because fields in a
        // closed sheet cannot take the focus.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        if (form == QLatin1String("request"))
            QVERIFY(QMetaObject::invokeMethod(sheet, "openSheet", Q_ARG(QVariant, QVariant())));
        if (sheet)
            QTRY_VERIFY(sheet->property("opened").toBool());
        if (wizard) {
            // On to the title step, and for the details on to them with the first title chosen.
            auto *steps = root->property("pageState").value<CreateReelScreenState *>();
            QVERIFY(steps);
            // Goes through the picker set in the context, which answers with reel.mp4. The video
            // is still awaited before moving on.
            steps->pickVideo(nullptr);
            QTRY_VERIFY(steps->hasVideo());
            steps->nextFromVideo();
            steps->nextFromCover();
            QCOMPARE(steps->step(), 2);
            if (form.endsWith(QLatin1String("details"))) {
                ReelTitlePicker *titles = steps->picker();
                // tapTitle(0) needs a loaded row, so this waits for the catalogue to finish with
                // at least one title. The longer limit allows for the server's answer.
                QTRY_VERIFY_WITH_TIMEOUT(!titles->loadingCatalogue() && titles->count() > 0, 15000);
                titles->tapTitle(0);
                steps->confirmTitle();
                QCOMPARE(steps->step(), 3);
            }
        }

        // Filled in the order of the names, so one index serves both lists below.
        QList<QQuickItem *> items;
        for (const QString &name : fields) {
            QQuickItem *item = nullptr;
            QTRY_VERIFY2((item = named(root, name)) != nullptr && item->isVisible(), qPrintable(name));
            items << item;
        }
        items.first()->forceActiveFocus();
        QTRY_VERIFY(items.first()->hasActiveFocus());
        // Runs one step past the last field, so the wrap is checked too: three fields are reached
        // as 1, 2, 0, and a single field as 0 again. The loop therefore ends on the first field.
        for (int i = 1; i <= items.size(); ++i) {
            QTest::keyClick(view, Qt::Key_Tab);
            QTRY_VERIFY2(items.at(i % items.size())->hasActiveFocus(), qPrintable(fields.at(i % items.size())));
        }
        // From the first field, going back wraps to the last one, where the multi-line check below
        // expects the focus to be.
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY2(items.last()->hasActiveFocus(), qPrintable(fields.last()));
        // Tab never types into a field.
        for (QQuickItem *item : std::as_const(items))
            QVERIFY2(!item->property("text").toString().contains(QLatin1Char('\t')), qPrintable(item->objectName()));

        FormKeys *keys = nullptr;
        // A page can hold more than one FormKeys, so the one that lists the form's first field is
        // taken. With a sheet open the search starts at the sheet and leaves out the page behind
        // it.
        for (FormKeys *candidate : allBelow<FormKeys>(sheet ? sheet : root)) {
            if (candidate->fields().contains(QVariant::fromValue(items.first())))
                keys = candidate;
        }
        QVERIFY(keys);
        QSignalSpy submitted(keys, &FormKeys::submitted);
        // The focus is still on the last field after Shift+Tab, so this Return goes into the
        // multi-line text and may only add a line there.
        if (lastIsMultiLine) {
            QTest::keyClick(view, Qt::Key_Return);
            QCOMPARE(submitted.count(), 0);
        }
        items.first()->forceActiveFocus();
        QTRY_VERIFY(items.first()->hasActiveFocus());
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(submitted.count(), submits ? 1 : 0);
        // The keypad's Enter is a different key code from Return in Qt, so it is tested apart. The
        // spy keeps counting, hence 2 after both keys.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(submitted.count(), submits ? 2 : 0);

        // Submitting may have moved the focus, so it is put back into the sheet first. Waiting for
        // "visible" to turn false covers the closing animation as well.
        if (sheet) {
            items.first()->forceActiveFocus();
            QTest::keyClick(view, Qt::Key_Escape);
            QTRY_VERIFY(!sheet->property("visible").toBool());
        }
    }

    // A dialog drawn in a tab's page dims the floating bar over the page as well, which then
    // takes no tab choice: a tap there refuses the dialog, as a tap on its barrier does; Escape
    // refuses it too and leaves the tab where it was.
    void dialogDimsTheBars_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tab");
        // The name of the layer that darkens the bar; which bar is on view depends on the window's
        // size, so the name changes with it.
        QTest::addColumn<QString>("dim");
        QTest::addColumn<QString>("otherTab");
        QTest::newRow("search, desktop") << QSize(1280, 800) << int(SearchScreenState::kSearchTab) << QStringLiteral("topNavDim")
                                         << QStringLiteral("topNavItem0");
        QTest::newRow("search, narrow") << QSize(700, 900) << int(SearchScreenState::kSearchTab) << QStringLiteral("bottomNavDim")
                                        << QStringLiteral("bottomNavSlot3");
        QTest::newRow("home, desktop") << QSize(1280, 800) << 0 << QStringLiteral("topNavDim") << QStringLiteral("topNavItem3");
        QTest::newRow("home, narrow") << QSize(700, 900) << 0 << QStringLiteral("bottomNavDim") << QStringLiteral("bottomNavSlot0");
    }
    void dialogDimsTheBars()
    {
        QFETCH(QSize, size);
        QFETCH(int, tab);
        QFETCH(QString, dim);
        QFETCH(QString, otherTab);
        // The app's own window is resized instead of building a new one, so the shell itself has
        // to switch between the top bar and the bottom bar.
        window()->resize(size);
        QTRY_COMPARE(window()->size(), size);
        nav()->jumpToTab(tab);

        // These two hide which page is tested, so that the steps below are the same for the search
        // history dialog and the home page's removal dialog.
        std::function<void()> openDialog;
        std::function<bool()> dialogOpen;
        if (tab == SearchScreenState::kSearchTab) {
            SearchScreenState *st = nullptr;
            // The tab's page may be built only after the jump, so the lookup repeats; value(0)
            // gives null while the list is still empty.
            QTRY_VERIFY((st = allBelow<SearchScreenState>(window()->contentItem()).value(0)) != nullptr);
            openDialog = [st] { st->askClearAll(); };
            dialogOpen = [st] { return !st->dialog().isEmpty(); };
        } else {
            HomePageState *st = nullptr;
            QTRY_VERIFY((st = allBelow<HomePageState>(window()->contentItem()).value(0)) != nullptr);
            // The dialog asks about row 0 of this list, so a row has to be loaded first.
            QTRY_VERIFY(st->continueWatchingModel()->rowCount() > 0);
            openDialog = [st] { st->requestRemoveContinueWatching(0); };
            dialogOpen = [st] { return st->removeDialogOpen(); };
        }

        openDialog();
        QTRY_VERIFY(RootNavigator::instance()->hasScreenDialogOnTop());
        // shown() can return a hidden item, so finding the layer and seeing it are two separate
        // checks. The pointer is kept for the later checks that it goes away.
        QQuickItem *dimItem = shown(dim);
        QVERIFY2(dimItem, qPrintable(dim));
        QTRY_VERIFY(dimItem->isVisible());
        const QImage picture = grabWhenStill(window());
        QVERIFY(!picture.isNull());
        // Tab and width are both in the name, so the four rows write four pictures, such as
        // dialog-bars-0-1280 for home on a desktop.
        QVERIFY(picture.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR),
                                      QStringLiteral("dialog-bars-%1-%2").arg(tab).arg(size.width()))));

        QQuickItem *other = shown(otherTab);
        QVERIFY2(other, qPrintable(otherTab));
        // The tap lands on a bar item, not on the page. It must close the dialog and nothing more:
        // currentIndex still names the first tab afterwards.
        QVERIFY(clickWhenStill(window(), other));
        QTRY_VERIFY(!dialogOpen());
        QCOMPARE(nav()->currentIndex(), tab);
        QTRY_VERIFY(!dimItem->isVisible());

        // Opened a second time to test Escape, which also shows that refusing once leaves the
        // dialog usable and the layer able to return.
        openDialog();
        QTRY_VERIFY(dimItem->isVisible());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialogOpen());
        QCOMPARE(nav()->currentIndex(), tab);
        // Checked without waiting, unlike after the tap: once the dialog has closed by Escape, the
        // layer must be gone already.
        QVERIFY(!dimItem->isVisible());
    }

    // The liked playlists' back button stands above the first row of cards, at every width.
    void likedPlaylistsBackClearOfCards_data()
    {
        // The two sizes stand for the wide and the narrow layout; the height stays the same, so
        // only the width differs.
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(420, 800);
    }
    void likedPlaylistsBackClearOfCards()
    {
        QFETCH(QSize, size);
        QmlScreen screen(QStringLiteral("FavoritePlaylistsScreen"), {}, size);
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = named(screen.root(), QStringLiteral("playlistCard0"))) != nullptr && card->isVisible());
        QQuickItem *back = screen.find(QStringLiteral("favoritePlaylistsBack"));
        QVERIFY(back);
        // Button and card have different parents, so both rectangles are mapped to scene
        // coordinates before they are compared.
        const QRectF backRect = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
        // Waits for the picture to hold still before the card's place is read, so a card still
        // moving into position is not measured.
        QTRY_VERIFY(grabWhenStill(screen.view()).width() > 0);
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        // Touching edges are accepted; only an overlap fails, and the message then gives both
        // positions.
        QVERIFY2(backRect.bottom() <= cardRect.top(),
                 qPrintable(QStringLiteral("back ends at %1, the first row starts at %2").arg(backRect.bottom()).arg(cardRect.top())));
    }

    // A small picture from the server is decoded at its own width, not enlarged (and softened)
    // to the width its box asks for; a large one is decoded at the asked width.
    void picturesAreNeverEnlarged_data()
    {
        QTest::addColumn<QSize>("picture");
        // The width the box asks for in pixels, where 0 means that none was asked and the picture
        // keeps its own size.
        QTest::addColumn<int>("asked");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("small avatar, large box") << QSize(96, 96) << 320 << QSize(96, 96) << QByteArray("PNG");
        QTest::newRow("small poster, jpeg") << QSize(150, 225) << 480 << QSize(150, 225) << QByteArray("JPG");
        // The boundary between the two rules: asked and own width are equal, so nothing may
        // change.
        QTest::newRow("its own width") << QSize(256, 256) << 256 << QSize(256, 256) << QByteArray("PNG");
        // The one row that shrinks: 960 wide becomes 320, a third, and the height follows from 540
        // to 180, keeping the proportions.
        QTest::newRow("large picture") << QSize(960, 540) << 320 << QSize(320, 180) << QByteArray("JPG");
        QTest::newRow("no width asked") << QSize(300, 450) << 0 << QSize(300, 450) << QByteArray("PNG");
    }
    void picturesAreNeverEnlarged()
    {
        QFETCH(QSize, picture);
        QFETCH(int, asked);
        QFETCH(QSize, decoded);
        QFETCH(QByteArray, format);
        // A format without transparency can be saved as both PNG and JPEG. The colour does not
        // matter, since only the size is compared.
        QImage source(picture, QImage::Format_RGB32);
        source.fill(QColor(0x33, 0x66, 0x99));
        QByteArray bytes;
        // Writes straight into bytes, so decode() gets an encoded file as it would come from the
        // server, not raw pixels.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(source.save(&buffer, format.constData()));
        QCOMPARE(NetworkImageLoader::decode(bytes, asked).size(), decoded);
    }

    // The settings' follow-request count reads in Persian digits, as every count of the app.
    void requestCountInPersianDigits()
    {
        // Set before the screen is made, so that its first load already sees a private account
        // with follow requests waiting.
        server().seed().setPrivate(app->fx().demoUserId(), true);
        nav()->setCurrentIndex(3);
        nav()->push(QStringLiteral("/settings"));
        QmlScreen screen(QStringLiteral("SettingsScreen"), {}, {1280, 800});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *st = screen.root()->property("settingsState").value<SettingsScreenState *>();
        QVERIFY(st);
        // The count comes from the server, so it is awaited here; the text below is read only once
        // the number is known.
        QTRY_COMPARE(st->requestCount(), 2);
        QQuickItem *row = screen.find(QStringLiteral("rowFollowRequests"));
        QVERIFY(row);
        // Looked up inside this row, because the name belongs to the count of a grouped row in
        // general and other rows could carry it too.
        QQuickItem *count = find(row, QStringLiteral("groupedRowCountText"));
        QVERIFY(count);
        QTRY_VERIFY(count->isVisible());
        // Compares with the Persian digit itself, so a plain 2 fails although the number is right.
        QCOMPARE(count->property("text").toString(), QStringLiteral("۲"));
    }
};

QTEST_MAIN(TestDesktopExpectations)
#include "test_desktop_expectations.moc"
