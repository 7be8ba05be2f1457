// nivra-shot: renders the app to a PNG after its screen has loaded.
//
//   nivra-shot --out start.png [--size 1280x800] [--wait 800] [--gl]
//   nivra-shot --user demo --password PW [--tab 3] [--route /settings [--arg 12 | --arg '{"k":"v"}']] --out x.png
//   nivra-shot --component KitGallery --out kit.png [--size WxH] [--wait 800]
//   nivra-shot --over SplashPage [--set showError=true ...] [--toast error:text] --out x.png
//
// --user/--password sign in through the login screen of the running app against the server
// of NIVRA_SERVER_ORIGIN, as a person would; --tab chooses a tab of the shell (0 to 4) the way
// its navigation bar does and waits until that page is built; --route pushes a route of the route table over
// the signed-in shell and waits until its screen has slid in. --arg is read as JSON (a number,
// true/false, a quoted text, a map or a list); anything that is not JSON is a plain text.
// With --component, one QML type of the Nivra module is shown alone (right to left, dark,
// with the app's fonts), at --size or else at the type's own size.
// With --over, the running app shows one QML type above its root view (and below the toast
// overlay), with properties from --set, or opens it when it is a popup (a sheet, a dialog);
// --toast shows a toast (success, error or info).
// --drag x1,y1:x2,y2 holds a mouse drag across the window and takes the picture mid-drag.
// --click x,y clicks that point of the window once the screen is there (repeatable, in order),
// as a person would: a tab of a screen, a button that opens a sheet.
// --type text replaces the focused field's text with that text (a form in a given state).
// Clicks and typing run in the order given: --click (a field) --type text --click (a result);
// --pause ms between them waits for what a click started (a video opening).
// --pick-file PATH answers every file dialog of the app with that file (a cover picked by a
// click on the screen's picker).
// --pref key=value writes a preference before the app starts (the stored subtitle style, a
// volume): true/false a boolean, a whole number an integer, a number with a decimal point a
// real, anything else a text.
//
// Rendering is offscreen with the software scene graph, or with --gl through OpenGL on an X
// display: without one, nivra-shot starts itself again under xvfb-run, like the OpenGL tests.
//
// A shot never touches the user's own data: the app's data go below a fresh temporary folder
// (or NIVRA_DATA_DIR when set), and HOME, the XDG folders and the session bus are pointed into
// that folder, so preferences and the credential store (then missing) stay out of the real home.
#include "runtime/app_runtime.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/auth/presentation/login_state.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/object_lookup.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "presentation/navigation/sliding_overlay_state.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/main_app_state.h"
#include "presentation/shell/screen_context.h"
#include "foundation/preferences.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <optional>

#include <QCoroTimer>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace {

using namespace std::chrono_literals;

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// ---- Before the application exists ----------------------------------------------------------

// The value of `--name value` or `--name=value` in the raw arguments.
QByteArray rawOption(int argc, char **argv, const char *name)
{
    const QByteArray flag = QByteArray("--") + name;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == flag && i + 1 < argc)
            return QByteArray(argv[i + 1]);
        if (a.startsWith(flag + '='))
            return a.mid(flag.size() + 1);
    }
    return {};
}

bool rawFlag(int argc, char **argv, const char *name)
{
    const QByteArray flag = QByteArray("--") + name;
    for (int i = 1; i < argc; ++i) {
        if (flag == argv[i])
            return true;
    }
    return false;
}

QSize parseSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

// OpenGL needs an X display; the tests get theirs from xvfb-run, and so does a shot. Returns
// only when the exec failed.
int execUnderXvfb(int argc, char **argv, QSize size)
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const QByteArray screen = QStringLiteral("-screen 0 %1x%2x24").arg(size.width()).arg(size.height()).toLatin1();
    std::vector<QByteArray> args{"xvfb-run", "-a", "-s", screen, ec ? QByteArray(argv[0]) : QByteArray(self.c_str())};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char *> cargs;
    for (QByteArray &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The started copy has its display and must not start yet another.
    qputenv("NIVRA_SHOT_UNDER_XVFB", "1");
    execvp("xvfb-run", cargs.data());
    err() << "nivra-shot: --gl without a display needs xvfb-run: " << std::strerror(errno) << "\n";
    err().flush();
    return 2;
}

// Points everything the app or its libraries might write below the user's home into `root`.
// The session bus address names a socket that does not exist, so the credential store is
// simply missing instead of being the user's own keyring.
void sandboxEnvironment(const QString &root)
{
    const auto folder = [&](const QString &relative) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return QFile::encodeName(path);
    };
    qputenv("HOME", folder(QStringLiteral("home")));
    qputenv("XDG_CONFIG_HOME", folder(QStringLiteral("home/.config")));
    qputenv("XDG_DATA_HOME", folder(QStringLiteral("home/.local/share")));
    qputenv("XDG_STATE_HOME", folder(QStringLiteral("home/.local/state")));
    qputenv("XDG_CACHE_HOME", folder(QStringLiteral("home/.cache")));
    const QByteArray runtimeDir = folder(QStringLiteral("runtime"));
    QFile::setPermissions(QFile::decodeName(runtimeDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(root) + "/no-session-bus");
    if (qEnvironmentVariableIsEmpty("NIVRA_DATA_DIR"))
        qputenv("NIVRA_DATA_DIR", folder(QStringLiteral("data")));
}

// ---- Helpers --------------------------------------------------------------------------------

// The file dialog's stand-in for --pick-file: every dialog answers with the same file at once.
class FixedFilePicker final : public FilePicker
{
public:
    explicit FixedFilePicker(QString path)
        : m_path(std::move(path))
    {
    }
    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList, QQuickItem *) override { co_return m_path; }

private:
    QString m_path;
};

// One step of the screen's preparation: a click at a point, typing into the focused field, or
// a pause (for what a click started, such as a video opening, to finish).
struct Action
{
    std::optional<QPointF> click;
    QString typed;
    int pauseMs = 0;
};

// The --click and --type options in the order they were given (the parser keeps each option's
// values apart). The values are checked by the caller.
QList<std::pair<QString, QString>> orderedActions(const QStringList &args)
{
    QList<std::pair<QString, QString>> out;
    for (qsizetype i = 1; i < args.size(); ++i) {
        for (const QString &name : {QStringLiteral("click"), QStringLiteral("type"), QStringLiteral("pause")}) {
            const QString flag = QStringLiteral("--") + name;
            if (args[i] == flag && i + 1 < args.size())
                out.append({name, args[++i]});
            else if (args[i].startsWith(flag + QLatin1Char('=')))
                out.append({name, args[i].mid(flag.size() + 1)});
            else
                continue;
            break;
        }
    }
    return out;
}

// Writes `pairs` ("key=value") into the preference file of the data folder `dataDir`, typed by
// the look of each value. False (and why on stderr) for a pair without a key or a file that
// cannot be written.
bool writePreferences(const QString &dataDir, const QStringList &pairs)
{
    if (!QDir().mkpath(dataDir)) {
        err() << "nivra-shot: cannot make " << dataDir << "\n";
        return false;
    }
    Preferences store(QDir(dataDir).filePath(QStringLiteral("preferences.json")));
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression real(QStringLiteral("^-?[0-9]*\\.[0-9]+$"));
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err() << "nivra-shot: --pref wants key=value, e.g. sub_bg_enabled=false\n";
            return false;
        }
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        if (value == QLatin1String("true") || value == QLatin1String("false"))
            store.setBool(key, value == QLatin1String("true"));
        else if (whole.match(value).hasMatch())
            store.setInt(key, value.toLongLong());
        else if (real.match(value).hasMatch())
            store.setDouble(key, value.toDouble());
        else
            store.setString(key, value);
    }
    if (!store.flush()) {
        err() << "nivra-shot: cannot write the preferences in " << dataDir << "\n";
        return false;
    }
    return true;
}

// Checks `done` as the event loop runs until it holds or the deadline passes.
QCoro::Task<bool> waitUntil(std::function<bool()> done, QDeadlineTimer deadline)
{
    while (!done()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(25ms);
    }
    co_return true;
}

// A route argument from the command line: JSON where it parses (a whole number becomes an
// integer, as the route table reads ids), else the text itself.
QVariant routeArgument(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return text;
    const QJsonValue v = doc.array().first();
    if (v.isNull())
        return {};
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) <= 9007199254740992.0)
            return QVariant(qint64(d));
    }
    return v.toVariant();
}

QString graphicsApiName(QQuickWindow *window)
{
    const QSGRendererInterface *ri = window->rendererInterface();
    if (!ri)
        return QStringLiteral("unknown");
    switch (ri->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("OpenGL");
    default:
        return QStringLiteral("other");
    }
}

bool writeImage(const QImage &image, const QString &out, const QString &how = {})
{
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (image.isNull() || !image.save(out)) {
        err() << "nivra-shot: could not write " << out << "\n";
        return false;
    }
    QTextStream(stdout) << "nivra-shot: wrote " << out << " (" << image.width() << "x" << image.height()
                        << (how.isEmpty() ? QString() : QStringLiteral(", ") + how) << ")\n";
    return true;
}

int renderComponent(const QString &typeName, QSize size, const QString &out, int waitMs)
{
    static const QRegularExpression validName(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    if (!validName.match(typeName).hasMatch()) {
        err() << "nivra-shot: not a QML type name: " << typeName << "\n";
        return 2;
    }
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QQmlComponent component(view.engine());
    component.setData(QStringLiteral("import QtQuick\nimport Nivra\n%1 { LayoutMirroring.enabled: true; "
                                     "LayoutMirroring.childrenInherit: true }\n")
                          .arg(typeName)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/nivra-shot/Component.qml")));
    QObject *obj = component.create(view.rootContext());
    auto *item = qobject_cast<QQuickItem *>(obj);
    if (!item) {
        err() << "nivra-shot: " << component.errorString() << "\n";
        delete obj;
        return 1;
    }
    if (!size.isValid() || size.isEmpty()) {
        size = QSize(int(item->width() > 0 ? item->width() : item->implicitWidth()),
                     int(item->height() > 0 ? item->height() : item->implicitHeight()));
        if (size.isEmpty())
            size = QSize(1280, 800);
    }
    view.setContent(QUrl(), &component, item);
    view.resize(size);
    item->setSize(QSizeF(size));
    view.show();
    int rc = 0;
    QTimer::singleShot(waitMs, &view, [&] {
        rc = writeImage(view.grabWindow(), out, graphicsApiName(&view)) ? 0 : 1;
        QCoreApplication::exit(rc);
    });
    const int exec = QGuiApplication::exec();
    return rc ? rc : exec;
}

// ---- The running app ------------------------------------------------------------------------

struct Request
{
    QSize size;
    QString out;
    int waitMs = 800;
    std::chrono::milliseconds timeout{60000};
    bool gl = false;
    QString user;
    QString password;
    std::optional<int> tab;
    QString route;
    QVariant argument;
    QString over;
    QVariantMap overProperties;
    QString toast;
    // A held mouse drag from the first point to the second, grabbed before the release.
    std::optional<std::pair<QPointF, QPointF>> drag;
    // Clicks and typing (over whatever the focused field held) in turn, before the picture and
    // before --wait.
    QList<Action> actions;
    // Shows the window this long after the app has started (a slow first start); 0: at once.
    int showAfterMs = 0;
};

// Brings the gate to the signed-in shell: past the splash and the first-run introduction, then
// through the login form with the given user. A sign-in kept in NIVRA_DATA_DIR needs no form.
QCoro::Task<bool> reachShell(AppRuntime &runtime, const Request &req, QDeadlineTimer deadline)
{
    QQuickWindow *window = runtime.window();
    QPointer<AuthGateState> gate = findObjectByName<AuthGateState>(window, QStringLiteral("authGateState"));
    if (!gate) {
        err() << "nivra-shot: the root view has no sign-in gate\n";
        co_return false;
    }
    using View = AuthGateState::View;
    const bool settled = co_await waitUntil(
        [&] { return !gate || gate->view() != View::Splash || gate->splashShowsError(); }, deadline);
    if (!gate)
        co_return false;
    if (!settled || gate->view() == View::Splash) {
        err() << "nivra-shot: the app stayed on its splash"
              << (gate->splashShowsError() ? QStringLiteral(": ") + gate->errorMessage() : QString())
              << " (is the server of NIVRA_SERVER_ORIGIN running?)\n";
        co_return false;
    }
    if (gate->view() == View::Onboarding)
        gate->onOnboardingDone();

    if (gate->view() != View::Shell) {
        if (req.user.isEmpty()) {
            err() << "nivra-shot: not signed in; pass --user and --password\n";
            co_return false;
        }
        QPointer<LoginState> login;
        co_await waitUntil(
            [&] {
                login = findObjectByName<LoginState>(window, QStringLiteral("loginState"));
                return !gate || login;
            },
            deadline);
        if (!gate || !login) {
            err() << "nivra-shot: the login screen did not appear\n";
            co_return false;
        }
        QString failure;
        QObject::connect(login, &LoginState::failed, login, [&failure](const QString &message) { failure = message; });
        login->setIdentifier(req.user);
        login->setPassword(req.password);
        login->login();
        const bool in = co_await waitUntil(
            [&] { return !gate || gate->view() == View::Shell || !failure.isEmpty(); }, deadline);
        if (!failure.isEmpty()) {
            err() << "nivra-shot: sign-in failed: " << failure << "\n";
            co_return false;
        }
        if (!in || !gate) {
            err() << "nivra-shot: the signed-in shell did not appear\n";
            co_return false;
        }
    }
    if (!co_await waitUntil([&] { return findObjectByName(window, QStringLiteral("mainApp")) != nullptr; }, deadline)) {
        err() << "nivra-shot: the shell did not load\n";
        co_return false;
    }
    co_return true;
}

// Before anything starts: a route the table does not know, or an argument from which it builds
// no screen, would only show the shell.
bool routeBuildsScreen(const Request &req)
{
    const auto screen = RouteTable::build(req.route, req.argument);
    if (!screen) {
        QStringList names;
        for (const RouteTable::Route &r : RouteTable::routes())
            names << r.name;
        err() << "nivra-shot: not a route: " << req.route << " (routes: " << names.join(QLatin1Char(' ')) << ")\n";
        return false;
    }
    if (screen->source.isEmpty()) {
        err() << "nivra-shot: this argument builds no screen for " << req.route << "\n";
        return false;
    }
    return true;
}

// Pushes the route over the shell and waits until its screen has slid in and loaded.
QCoro::Task<bool> showRoute(AppRuntime &runtime, const Request &req, QDeadlineTimer deadline)
{
    const QUrl source = RouteTable::build(req.route, req.argument).value_or(RouteScreen{}).source;
    AppState *state = AppState::current();
    if (!state) {
        err() << "nivra-shot: no app state\n";
        co_return false;
    }
    QQuickWindow *window = runtime.window();
    state->navigation()->push(req.route, req.argument);

    QPointer<QObject> loader;
    const bool shown = co_await waitUntil(
        [&] {
            auto *overlay = findObjectByName<SlidingOverlayState>(window, QStringLiteral("slidingOverlayState"));
            if (!overlay || overlay->sliding() || overlay->shownNames().isEmpty()
                || overlay->shownNames().constLast() != req.route)
                return false;
            QObject *layer =
                findObjectByName(window, QStringLiteral("sliding-route-%1").arg(overlay->shownNames().size() - 1));
            loader = findObjectByName(layer, QStringLiteral("slidingRouteScreen"));
            // Loader.Ready is 1, Loader.Error 3.
            const int status = loader ? loader->property("status").toInt() : 0;
            return status == 3 || (status == 1 && loader->property("item").value<QObject *>());
        },
        deadline);
    if (loader && loader->property("status").toInt() == 3) {
        err() << "nivra-shot: the screen of " << req.route << " (" << source.toString()
              << ") did not load\n";
        co_return false;
    }
    if (!shown) {
        err() << "nivra-shot: the screen of " << req.route << " was not shown in time\n";
        co_return false;
    }
    co_return true;
}

// Chooses the tab the way a tap on the navigation bar does, and waits until the pager shows its
// page, built, with the change-over shade gone.
QCoro::Task<bool> showTab(AppRuntime &runtime, int tab, QDeadlineTimer deadline)
{
    QQuickWindow *window = runtime.window();
    QPointer<MainAppState> shell = findObjectByName<MainAppState>(window, QStringLiteral("mainAppState"));
    if (!shell) {
        err() << "nivra-shot: the shell has no state\n";
        co_return false;
    }
    shell->chooseTab(tab);
    QPointer<QObject> loader;
    const bool shown = co_await waitUntil(
        [&] {
            if (!shell || shell->shownIndex() != tab || shell->sweeping())
                return false;
            loader = findObjectByName(window, QStringLiteral("tabPage%1").arg(tab));
            // Loader.Ready is 1, Loader.Error 3.
            const int status = loader ? loader->property("status").toInt() : 0;
            return status == 3 || (status == 1 && loader->property("item").value<QObject *>());
        },
        deadline);
    if (loader && loader->property("status").toInt() == 3) {
        err() << "nivra-shot: the page of tab " << tab << " did not load\n";
        co_return false;
    }
    if (!shown) {
        err() << "nivra-shot: tab " << tab << " was not shown in time\n";
        co_return false;
    }
    co_return true;
}

QCoro::Task<int> shootApp(AppRuntime &runtime, Request req)
{
    if (!co_await runtime.start()) {
        err() << "nivra-shot: the app did not start\n";
        co_return 1;
    }
    QQuickWindow *window = runtime.window();
    // Narrow layouts are shot below the window's usual minimum size.
    window->setMinimumSize(window->minimumSize().boundedTo(req.size));
    window->resize(req.size);
    if (req.showAfterMs > 0) {
        // The root view has started behind a window that is not on the screen yet.
        co_await QCoro::sleepFor(std::chrono::milliseconds(req.showAfterMs));
        window->show();
    }

    const QDeadlineTimer deadline(req.timeout);
    if (!req.user.isEmpty() || !req.route.isEmpty() || req.tab) {
        if (!co_await reachShell(runtime, req, deadline))
            co_return 1;
    }
    if (req.tab) {
        if (!co_await showTab(runtime, *req.tab, deadline))
            co_return 1;
    }
    if (!req.route.isEmpty()) {
        if (!co_await showRoute(runtime, req, deadline))
            co_return 1;
    }
    if (!req.over.isEmpty()) {
        auto *component = new QQmlComponent(runtime.engine(), RouteTable::screenSource(req.over), &runtime);
        // Under the toast overlay: into the window's own content item, beside the root view.
        auto *content = window->property("contentItem").value<QQuickItem *>();
        QQuickItem *host = content ? content : window->contentItem();
        QObject *object = component->beginCreate(runtime.engine()->rootContext());
        if (!object) {
            err() << "nivra-shot: " << component->errorString() << "\n";
            co_return 1;
        }
        component->setInitialProperties(object, req.overProperties);
        // A sheet or a dialog (a popup, not an item) finds its window through the object it
        // is made in, before it completes.
        object->setParent(host);
        component->completeCreate();
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            item->setParentItem(host);
            item->setSize(req.size);
            item->setZ(500);
        } else if (!QMetaObject::invokeMethod(object, "open")) {
            err() << "nivra-shot: " << req.over << " is neither an item nor a popup\n";
            co_return 1;
        }
    }
    if (!req.toast.isEmpty()) {
        const QString kind = req.toast.section(QLatin1Char(':'), 0, 0);
        const QString text = req.toast.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("success"))
            AppToast::instance()->success(text, QStringLiteral("مشاهده"), [] {});
        else if (kind == QLatin1String("error"))
            AppToast::instance()->error(text);
        else
            AppToast::instance()->info(text);
    }
    for (const Action &action : req.actions) {
        if (action.pauseMs > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(action.pauseMs));
            continue;
        }
        if (action.click) {
            QTest::mouseClick(window, Qt::LeftButton, {}, action.click->toPoint());
        } else {
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            if (action.typed.isEmpty())
                QTest::keyClick(window, Qt::Key_Delete);
            else
                for (const QChar ch : action.typed)
                    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        // What the step opens or switches to animates in before the next one.
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(req.waitMs));
    const QString api = graphicsApiName(window);
    if (req.gl && api != QLatin1String("OpenGL")) {
        err() << "nivra-shot: --gl was asked for, but the window renders with " << api << "\n";
        co_return 1;
    }
    if (req.drag) {
        // The pointer is still down when the picture is taken: the screen shows its mid-drag state.
        const auto [from, to] = *req.drag;
        // Through the test library's mouse: it stamps the events the way the views expect
        // when they judge a drag by its speed.
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(16));
            QTest::mouseMove(window, (from + (to - from) * (qreal(i) / kSteps)).toPoint());
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(120));
        const bool written = writeImage(window->grabWindow(), req.out, api);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
        co_return written ? 0 : 1;
    }
    co_return writeImage(window->grabWindow(), req.out, api) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool gl = rawFlag(argc, argv, "gl");
    const QSize rawSize = parseSize(QString::fromLocal8Bit(rawOption(argc, argv, "size")));
    if (gl) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("NIVRA_SHOT_UNDER_XVFB"))
            return execUnderXvfb(argc, argv, rawSize.isEmpty() ? QSize(1280, 800) : rawSize);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // A software scene graph asked for by the environment would defeat the point of --gl.
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Lives longer than the app: the runtime below is destroyed first.
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        err() << "nivra-shot: no temporary folder: " << sandbox.errorString() << "\n";
        return 1;
    }
    sandboxEnvironment(sandbox.path());

    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Nivra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nivra"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders Nivra Desktop to a PNG"));
    parser.addHelpOption();
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"),
                              QStringLiteral("nivra-shot.png"));
    QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                               QStringLiteral("1280x800"));
    QCommandLineOption waitOpt(QStringLiteral("wait"), QStringLiteral("Milliseconds to let the screen settle."),
                               QStringLiteral("ms"), QStringLiteral("800"));
    QCommandLineOption timeoutOpt(QStringLiteral("timeout"),
                                  QStringLiteral("Seconds to wait for the sign-in and the route."),
                                  QStringLiteral("s"), QStringLiteral("60"));
    QCommandLineOption glOpt(QStringLiteral("gl"),
                             QStringLiteral("Render through OpenGL on an X display (under xvfb-run without one)."));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Sign in with this user name (or e-mail)."),
                               QStringLiteral("name"));
    QCommandLineOption passwordOpt(QStringLiteral("password"), QStringLiteral("Password of --user."),
                                   QStringLiteral("password"));
    QCommandLineOption tabOpt(QStringLiteral("tab"),
                              QStringLiteral("Choose this tab of the signed-in shell (0 to 4; 3 is the own profile)."),
                              QStringLiteral("index"));
    QCommandLineOption routeOpt(QStringLiteral("route"),
                                QStringLiteral("Push this route over the signed-in shell (\"/settings\")."),
                                QStringLiteral("name"));
    QCommandLineOption argOpt(QStringLiteral("arg"), QStringLiteral("Argument of --route: JSON or a plain text."),
                              QStringLiteral("value"));
    QCommandLineOption componentOpt(QStringLiteral("component"),
                                    QStringLiteral("Render this QML type of the Nivra module alone."),
                                    QStringLiteral("type"));
    QCommandLineOption overOpt(QStringLiteral("over"), QStringLiteral("QML type to show over the running app."),
                               QStringLiteral("type"));
    QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("Property of the --over type (name=value; a list or map as JSON)."),
                              QStringLiteral("name=value"));
    QCommandLineOption toastOpt(QStringLiteral("toast"), QStringLiteral("Show a toast (success|error|info:text)."),
                                QStringLiteral("kind:text"));
    QCommandLineOption showAfterOpt(QStringLiteral("show-after"),
                                    QStringLiteral("Show the window this many milliseconds after the app has started "
                                                   "(a slow first start); --wait counts from then."),
                                    QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption dragOpt(QStringLiteral("drag"),
                               QStringLiteral("Hold a mouse drag from x1,y1 to x2,y2 and take the picture before the release."),
                               QStringLiteral("x1,y1:x2,y2"));
    QCommandLineOption clickOpt(QStringLiteral("click"),
                                QStringLiteral("Click this point x,y of the window once the screen is there (repeatable)."),
                                QStringLiteral("x,y"));
    QCommandLineOption typeOpt(QStringLiteral("type"),
                               QStringLiteral("Replace the focused field's text with this text (repeatable; clicks and "
                                              "typing run in the order given)."),
                               QStringLiteral("text"));
    QCommandLineOption pauseOpt(QStringLiteral("pause"),
                                QStringLiteral("Wait this many milliseconds between the clicks and typing around it "
                                               "(repeatable; in the order given)."),
                                QStringLiteral("ms"));
    QCommandLineOption pickFileOpt(QStringLiteral("pick-file"),
                                   QStringLiteral("Answer every file dialog of the app with this file."),
                                   QStringLiteral("path"));
    QCommandLineOption prefOpt(QStringLiteral("pref"),
                               QStringLiteral("Write this preference before the app starts (key=value: true/false, "
                                              "a whole number, a number with a decimal point, or a text); repeatable."),
                               QStringLiteral("key=value"));
    parser.addOptions({outOpt, sizeOpt, waitOpt, timeoutOpt, glOpt, userOpt, passwordOpt, tabOpt, routeOpt, argOpt,
                       componentOpt, overOpt, setOpt, toastOpt, dragOpt, clickOpt, typeOpt, showAfterOpt, pickFileOpt,
                       prefOpt, pauseOpt});
    parser.process(app);

    Request req;
    req.size = parseSize(parser.value(sizeOpt));
    if (req.size.isEmpty()) {
        err() << "nivra-shot: --size wants WxH, e.g. 1280x800\n";
        return 2;
    }
    req.out = parser.value(outOpt);
    req.waitMs = parser.value(waitOpt).toInt();
    req.timeout = std::chrono::seconds(qMax(1, parser.value(timeoutOpt).toInt()));
    req.gl = gl;
    req.user = parser.value(userOpt);
    req.password = parser.value(passwordOpt);
    if (parser.isSet(tabOpt)) {
        bool ok = false;
        const int tab = parser.value(tabOpt).toInt(&ok);
        if (!ok || tab < 0 || tab >= NavigationProvider::kTabCount) {
            err() << "nivra-shot: --tab wants a tab index from 0 to " << NavigationProvider::kTabCount - 1 << "\n";
            return 2;
        }
        req.tab = tab;
    }
    req.route = parser.value(routeOpt);
    if (parser.isSet(argOpt))
        req.argument = routeArgument(parser.value(argOpt));
    if (!req.user.isEmpty() && req.password.isEmpty()) {
        err() << "nivra-shot: --user needs --password\n";
        return 2;
    }
    if (parser.isSet(argOpt) && req.route.isEmpty()) {
        err() << "nivra-shot: --arg needs --route\n";
        return 2;
    }
    if (!req.route.isEmpty() && !routeBuildsScreen(req))
        return 2;
    req.over = parser.value(overOpt);
    for (const QString &pair : parser.values(setOpt)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString value = pair.mid(eq + 1);
        QVariant v = value;
        if (value == QLatin1String("true") || value == QLatin1String("false"))
            v = value == QLatin1String("true");
        // A list or a map (the rows of a sheet) is given as JSON.
        else if (value.startsWith(QLatin1Char('[')) || value.startsWith(QLatin1Char('{')))
            v = QJsonDocument::fromJson(value.toUtf8()).toVariant();
        req.overProperties.insert(pair.left(eq), v);
    }
    req.toast = parser.value(toastOpt);
    req.showAfterMs = qMax(0, parser.value(showAfterOpt).toInt());
    const auto point = [](const QString &text) -> std::optional<QPointF> {
        const QStringList xy = text.split(QLatin1Char(','));
        bool okX = false;
        bool okY = false;
        const qreal x = xy.value(0).toDouble(&okX);
        const qreal y = xy.value(1).toDouble(&okY);
        return xy.size() == 2 && okX && okY ? std::optional<QPointF>(QPointF(x, y)) : std::nullopt;
    };
    for (const auto &[name, value] : orderedActions(QGuiApplication::arguments())) {
        if (name == QLatin1String("type")) {
            req.actions.append(Action{std::nullopt, value});
            continue;
        }
        if (name == QLatin1String("pause")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            if (!ok || ms <= 0) {
                err() << "nivra-shot: --pause wants milliseconds, e.g. 3000\n";
                return 2;
            }
            req.actions.append(Action{std::nullopt, {}, ms});
            continue;
        }
        const auto at = point(value);
        if (!at) {
            err() << "nivra-shot: --click wants x,y, e.g. 1060,576\n";
            return 2;
        }
        req.actions.append(Action{at, {}});
    }
    std::optional<FixedFilePicker> picker;
    std::optional<ScreenContextScope> pickerScope;
    if (parser.isSet(pickFileOpt)) {
        const QFileInfo file(parser.value(pickFileOpt));
        if (!file.isFile() || !file.isReadable()) {
            err() << "nivra-shot: --pick-file wants a readable file: " << parser.value(pickFileOpt) << "\n";
            return 2;
        }
        picker.emplace(file.absoluteFilePath());
        pickerScope.emplace([chosen = &*picker](ScreenContext &context) { context.filePicker = chosen; });
    }
    if (parser.isSet(dragOpt)) {
        const QStringList ends = parser.value(dragOpt).split(QLatin1Char(':'));
        const auto from = point(ends.value(0));
        const auto to = point(ends.value(1));
        if (ends.size() != 2 || !from || !to) {
            err() << "nivra-shot: --drag wants x1,y1:x2,y2, e.g. 400,400:900,400\n";
            return 2;
        }
        req.drag = std::make_pair(*from, *to);
    }

    if (gl)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The running app registers its font files after its first frame, as the app does; a type
    // shown alone needs them at once.
    AppRuntime::initToolkit(parser.isSet(componentOpt) ? AppRuntime::Fonts::Now : AppRuntime::Fonts::AfterFirstFrame);

    if (parser.isSet(componentOpt))
        return renderComponent(parser.value(componentOpt), parser.isSet(sizeOpt) ? req.size : QSize(), req.out,
                               req.waitMs);

    AppRuntime::Options options;
    options.services.paths = AppPaths::standard(); // below NIVRA_DATA_DIR
    if (parser.isSet(prefOpt) && !writePreferences(options.services.paths.dataDir, parser.values(prefOpt)))
        return 2;
    options.arguments = QGuiApplication::arguments();
    options.showWindow = req.showAfterMs == 0;
    AppRuntime runtime(std::move(options));

    int rc = 0;
    QCoro::connect(shootApp(runtime, req), &runtime, [&rc](int result) {
        rc = result;
        QCoreApplication::exit(result);
    });
    const int exec = QGuiApplication::exec();
    return rc ? rc : exec;
}
