#include "presentation/kit/object_lookup.h"
#include "ui_test_support.h"
#include "frame_counter.h"

#include "foundation/credential_store.h"
#include "foundation/thread_handover.h"
#include "presentation/kit/ambient_decor.h"
#include "presentation/kit/rounded_image.h"
#include "presentation/media/media_module.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <clocale>
#if defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#endif

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace nivra::test {

QObject *findObject(QObject *root, const QString &objectName)
{
    return findObjectByName(root, objectName);
}

QVariant roleValue(const QAbstractItemModel *model, int row, const QByteArray &role)
{
    if (!model)
        return {};
    return model->data(model->index(row, 0), model->roleNames().key(role, -1));
}

QVariantMap rowMap(const QAbstractItemModel *model, int row)
{
    QVariantMap map;
    if (!model || row < 0 || row >= model->rowCount())
        return map;
    const QHash<int, QByteArray> names = model->roleNames();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (it.key() >= Qt::UserRole)
            map.insert(QString::fromUtf8(it.value()), model->data(model->index(row, 0), it.key()));
    }
    return map;
}

QQuickItem *shownBelow(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = shownBelow(child, name))
            return found;
    }
    return nullptr;
}

QList<QObject *> objectsBelow(QObject *root, const std::function<bool(QObject *)> &take)
{
    QList<QObject *> found;
    QList<QObject *> todo{root};
    QSet<QObject *> seen;
    while (!todo.isEmpty()) {
        QObject *o = todo.takeFirst();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (take(o))
            found << o;
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            const auto children = item->childItems();
            for (QQuickItem *child : children)
                todo << child;
        }
        const auto objects = o->children();
        for (QObject *child : objects)
            todo << child;
    }
    return found;
}

QList<QQuickItem *> itemsNamed(QObject *root, const QString &name)
{
    QList<QQuickItem *> found;
    const auto named = objectsBelow(root, [&name](QObject *o) {
        auto *item = qobject_cast<QQuickItem *>(o);
        return item && item->objectName() == name;
    });
    for (QObject *o : named)
        found << static_cast<QQuickItem *>(o);
    return found;
}

QQuickItem *lastShownNamed(QObject *root, const QString &name)
{
    QQuickItem *found = nullptr;
    for (QQuickItem *item : itemsNamed(root, name)) {
        if (item->isVisible() && item->width() > 0)
            found = item;
    }
    return found;
}

bool isOpenGlRun()
{
    return qEnvironmentVariableIntValue("NIVRA_GL_RUN") == 1;
}

QString shotFile(const QString &base, const QString &name)
{
    const QString dir = isOpenGlRun() ? base + QStringLiteral("/gl") : base;
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + (name.endsWith(QLatin1String(".png")) ? QString() : QStringLiteral(".png"));
}

TextLine::TextLine(QQuickItem *textItem)
    : m_text(textItem ? textItem->property("text").toString() : QString())
{
    const QFont font = textItem ? textItem->property("font").value<QFont>() : QFont();
    // As a text item lays out plain text: its line breaks are line separators of one paragraph.
    QString laid = m_text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    QTextLine line = m_layout->createLine();
    if (line.isValid())
        line.setLineWidth(100000);
    m_layout->endLayout();
}

bool TextLine::rightToLeft() const
{
    return m_text.isRightToLeft();
}

std::optional<std::pair<qreal, qreal>> TextLine::rangeSpan(qsizetype from, qsizetype length) const
{
    // The glyphs drawn for those characters, wherever the reordering put them.
    QRectF box;
    for (const QGlyphRun &run : m_layout->glyphRuns(int(from), int(length)))
        box = box.united(run.boundingRect());
    if (box.isNull())
        return std::nullopt;
    return std::make_pair(box.left(), box.right());
}

std::optional<std::pair<qreal, qreal>> TextLine::span(const QString &part) const
{
    const qsizetype at = part.isEmpty() ? -1 : m_text.indexOf(part);
    if (at < 0)
        return std::nullopt;
    return rangeSpan(at, part.size());
}

std::optional<std::pair<qreal, qreal>> TextLine::charSpan(qsizetype index) const
{
    return rangeSpan(index, 1);
}

FrameCounter::FrameCounter(QQuickWindow *window)
    : m_window(window)
    , m_count(std::make_shared<std::atomic<int>>(0))
{
    // The window is the context: the connection (and the counter it shares) goes with the window
    // at the latest, and a frame presented while this counter is being dropped only counts. The
    // render thread runs the call that Qt's connection list handed it: the counter rides marked.
    m_connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [count = ThreadHandover::Carried<std::shared_ptr<std::atomic<int>>>(m_count)] {
            count.use([](const std::shared_ptr<std::atomic<int>> &c) { ++*c; });
        },
        Qt::DirectConnection);
}

FrameCounter::~FrameCounter()
{
    QObject::disconnect(m_connection);
}

bool FrameCounter::waitBeyond(int frames, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_count->load() > frames; }, timeoutMs);
}

bool FrameCounter::next(int timeoutMs)
{
    const int before = count();
    m_window->update();
    return waitBeyond(before, timeoutMs);
}

bool waitFrames(QQuickWindow *window, int frames)
{
    FrameCounter counter(window);
    for (int i = 0; i < frames; ++i) {
        if (!counter.next())
            return false;
    }
    return true;
}

bool clickWhenStill(QQuickWindow *window, QQuickItem *item, int timeoutMs)
{
    if (!window || !item)
        return false;
    const QPointer<QQuickItem> target(item);
    auto centreOf = [&target] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
    QPointF centre = centreOf();
    const bool still = QTest::qWaitFor(
        [&] {
            if (!waitFrames(window, 2) || !target)
                return false;
            const QPointF now = centreOf();
            const bool same = now == centre;
            centre = now;
            return same;
        },
        timeoutMs);
    if (!still || !target)
        return false;
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

namespace {

// The box of the pixels that differ between two pictures of one size.
QRect changedBox(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), b.size());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] != q[col])
                box |= QRect(col, row, 1, 1);
        }
    }
    return box;
}

// The shown items that draw something within `box`, none much larger than it (the backgrounds
// behind everything say nothing), each with the names of the items it stands in.
QStringList itemsWithin(QQuickItem *root, const QRect &box)
{
    QStringList names;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        if (!item || !item->isVisible() || item->opacity() <= 0)
            continue;
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool small = area.width() * area.height() < 4.0 * box.width() * box.height();
        if ((item->flags() & QQuickItem::ItemHasContents) && area.intersects(box) && small) {
            QString path;
            for (QQuickItem *up = item; up && path.count(QLatin1Char('<')) < 4; up = up->parentItem()) {
                if (!up->objectName().isEmpty())
                    path += QLatin1String(path.isEmpty() ? "" : " < ") + up->objectName();
            }
            names << QStringLiteral("%1 [%2]").arg(QString::fromLatin1(item->metaObject()->className()), path);
        }
        todo.append(item->childItems());
    }
    names.removeDuplicates();
    return names.mid(0, 12);
}

} // namespace

QImage grabWhenStill(QQuickWindow *window, int timeoutMs)
{
    if (!window)
        return {};
    // The pictogram field behind the full screens drifts for as long as it shows, a step every
    // 83 ms (half of it every 41 ms without a GPU): two pictures in a row matched only when both
    // fell within one step, which a loaded machine, slower than a step for a frame and a grab,
    // never gave. The field is held at its step for the wait and drifts on afterwards.
    QList<QPointer<AmbientDecor>> held;
    for (AmbientDecor *decor : allBelow<AmbientDecor>(window->contentItem())) {
        if (!decor->isStatic()) {
            decor->setIsStatic(true);
            held << decor;
        }
    }
    const auto release = qScopeGuard([&held] {
        for (const QPointer<AmbientDecor> &decor : std::as_const(held)) {
            if (decor)
                decor->setIsStatic(false);
        }
    });
    QImage before;
    QImage last = window->grabWindow();
    QImage still;
    const bool settled = QTest::qWaitFor(
        [&] {
            // A grab draws a frame of its own; the frame between lets timers and animations run.
            if (!waitFrames(window, 1))
                return false;
            QImage now = window->grabWindow();
            if (!now.isNull() && now == last)
                still = now;
            before = std::move(last);
            last = std::move(now);
            return !still.isNull();
        },
        timeoutMs);
    if (!settled && !before.isNull() && !last.isNull()) {
        // What kept moving, for the failure to name.
        const QRect box = changedBox(before, last);
        qInfo().noquote() << "grabWhenStill: still changing in" << box << "over"
                          << itemsWithin(window->contentItem(), box).join(QLatin1String("; "));
    }
    return settled ? still : QImage();
}

bool imagesSettled(QQuickItem *root)
{
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        if (!item || !item->isVisible())
            continue;
        if (auto *image = qobject_cast<RoundedImage *>(item); image && image->status() == RoundedImage::Loading)
            return false;
        todo.append(item->childItems());
    }
    return true;
}

namespace {

QtMessageHandler g_previousHandler = nullptr;

// Warnings that Qt itself gives from its own QML (its controls' and effects' files, which the
// app does not write), whatever the screens do.
const QList<QRegularExpression> &qtOwnQmlWarnings()
{
    static const QList<QRegularExpression> allowed{
        QRegularExpression(QStringLiteral("^qrc:/qt-project\\.org/")),
        QRegularExpression(QStringLiteral("^file:///usr/")),
    };
    return allowed;
}

// A warning of the QML engine: a QML or JavaScript category, or the engine's own form, which
// names the file ("qrc:/Nivra/Foo.qml:12:5: TypeError: ...", "qrc:/Nivra/Foo.qml: Cannot ...").
bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("qml") || category == QLatin1String("js") || category.startsWith(QLatin1String("qt.qml")))
        return true;
    if (context.file && QLatin1String(context.file).endsWith(QLatin1String(".qml")))
        return true;
    static const QRegularExpression engineForm(QStringLiteral("^\\S+\\.qml(:\\d+)*: "));
    return engineForm.match(message).hasMatch();
}

// Every QML warning while a test function runs fails it: a screen that warns has a fault (a
// binding that reads a missing value, a component that cannot be made), and a log line alone
// goes unseen. Warnings off the UI thread, or outside a test function, are only printed.
void failOnQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isQmlWarning(type, context, message) && QTest::currentTestFunction() && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const QString source = context.file ? QString::fromUtf8(context.file) : message;
        bool allowed = false;
        for (const QRegularExpression &pattern : qtOwnQmlWarnings())
            allowed = allowed || pattern.match(source).hasMatch() || pattern.match(message).hasMatch();
        if (!allowed) {
            const QByteArray text = "a QML warning while the screen ran: " + message.toUtf8();
            QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.file ? context.line : __LINE__);
        }
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Qt 6.4's software scene graph frees the texture of a picture that went away only when a window
// next synchronises its scene, and not when its last window goes: the pictures of a window
// destroyed with its items still in it (the app's window at the end of a test, the screen a test
// ends on) are freed by no later frame, and a sanitizer build reports each as a leak at exit.
// One synchronisation of a window made for it, at the application's end, frees them.
void freeDroppedTextures()
{
    QQuickWindow window;
    // The OpenGL scene graph frees them as its last window goes, and a grab of a window never
    // shown would start a whole graphics device there.
    if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return;
    window.resize(1, 1);
    (void)window.grabWindow();
}

// Called once a fixture's window exists: the scene graph has registered its own clean-up by
// then, and the application runs its clean-ups last registered first, so this one runs while
// the scene graph still holds the textures.
void freeDroppedTexturesAtExit()
{
    static bool registered = false;
    if (registered || QGuiApplication::allWindows().isEmpty())
        return;
    registered = true;
    qAddPostRoutine(freeDroppedTextures);
}

#if defined(__SANITIZE_ADDRESS__)
// The OpenGL driver Mesa loads for a window (swrast_dri.so and the like) is unloaded when the
// application closes its display, before the leak check runs at exit; what the driver itself
// never freed is then reported from an unknown module, which no suppression can name. Kept
// loaded, its blocks carry its name and tests/sanitizers/lsan.supp can suppress them.
int pinGlDriver(dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    const size_t length = name ? std::strlen(name) : 0;
    constexpr char kSuffix[] = "_dri.so";
    if (length > sizeof kSuffix && std::strcmp(name + length - (sizeof kSuffix - 1), kSuffix) == 0)
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// At the application's end, before its display is closed.
void pinGlDrivers()
{
    dl_iterate_phdr(&pinGlDriver, nullptr);
}
#endif

} // namespace

void initUiTests()
{
    std::setlocale(LC_NUMERIC, "C");
    AppRuntime::initToolkit();
    static const bool installed = [] {
        g_previousHandler = qInstallMessageHandler(failOnQmlWarnings);
#if defined(__SANITIZE_ADDRESS__)
        qAddPostRoutine(pinGlDrivers);
#endif
        return true;
    }();
    Q_UNUSED(installed);
}

AppHarness::AppHarness(const QString &dataRoot, CredentialStore *credentials, int minSplashMs)
    : m_root(dataRoot.isEmpty() ? m_tmp.path() : dataRoot)
{
    AppRuntime::Options options;
    if (minSplashMs >= 0)
        options.services.minSplashMs = minSplashMs;
    options.services.paths = AppPaths::under(m_root);
    options.services.server = ServerConfig::fromEnvironment();
    // Never the user's own keyring from a test.
    options.services.credentialStore = credentials;
    options.services.credentialStoreFactory = [] { return std::make_unique<MemoryCredentialStore>(true); };
    options.showWindow = true;
    m_runtime = std::make_unique<AppRuntime>(std::move(options));
}

AppHarness::~AppHarness() = default;

bool AppHarness::start()
{
    const bool started = QCoro::waitFor(m_runtime->start());
    freeDroppedTexturesAtExit();
    return started;
}

QmlScreen::QmlScreen(const QString &typeName, const QVariantMap &properties, QSize size)
    : m_view(std::make_unique<QQuickView>())
{
    freeDroppedTexturesAtExit();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    m_view->setColor(QColor(0xFF0A0A0AU));
    QQmlComponent component(m_view->engine());
    component.setData(QStringLiteral("import QtQuick\nimport Nivra\n%1 { LayoutMirroring.enabled: true; "
                                     "LayoutMirroring.childrenInherit: true }\n")
                          .arg(typeName)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/nivra-test/Screen.qml")));
    QObject *obj = component.createWithInitialProperties(properties, m_view->rootContext());
    if (!obj) {
        m_errors = component.errorString();
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(obj);
    m_view->setContent(QUrl(), &component, item);
    m_view->resize(size);
    item->setSize(QSizeF(size));
    m_view->show();
}

QQuickItem *QmlScreen::root() const
{
    return m_view->rootObject();
}

QmlScene::QmlScene(const QByteArray &source, QSize size, const QUrl &url, const QColor &background)
{
    freeDroppedTexturesAtExit();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setColor(background);
    QQmlComponent c(view->engine());
    c.setData(source, url);
    auto *item = qobject_cast<QQuickItem *>(c.create(view->rootContext()));
    if (!item) {
        errors = c.errorString();
        return;
    }
    view->setContent(QUrl(), &c, item);
    view->resize(size);
    item->setSize(QSizeF(size));
    view->show();
}

QImage QmlScreen::grab() const
{
    return m_view->grabWindow();
}

QString loadMediaModule(int timeoutMs)
{
    MediaModule *module = MediaModule::instance();
    module->load();
    QDeadlineTimer deadline(timeoutMs);
    while (!module->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (module->isReady())
        return {};
    return module->isFinished() ? module->errorString() : QStringLiteral("the media module did not load in time");
}

} // namespace nivra::test
