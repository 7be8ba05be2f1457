#pragma once

#include "runtime/app_runtime.h"
#include "test_support.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QTextLayout>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CredentialStore;

namespace nivra::test {

// Finds a descendant of `root` (items and objects) by objectName.
QObject *findObject(QObject *root, const QString &objectName);
template<typename T = QQuickItem>
T *find(QObject *root, const QString &objectName)
{
    return qobject_cast<T *>(findObject(root, objectName));
}
// Every object below `root` (itself included) that `take` accepts, through visual children (a
// list's delegates are only those) and object children alike (a sheet's body sits under the
// window's overlay, a loaded page under its loader).
QList<QObject *> objectsBelow(QObject *root, const std::function<bool(QObject *)> &take);
// The first item of that name below `item` (or `item` itself) that is shown, its ancestors
// included: hidden branches, such as cards of another kind, are not searched.
QQuickItem *shownBelow(QQuickItem *item, const QString &name);
// Every object of type T below `root`.
template<typename T>
QList<T *> allBelow(QObject *root)
{
    QList<T *> found;
    for (QObject *o : objectsBelow(root, [](QObject *candidate) { return qobject_cast<T *>(candidate) != nullptr; }))
        found.append(static_cast<T *>(o));
    return found;
}
// Every item below `root` named `name`.
QList<QQuickItem *> itemsNamed(QObject *root, const QString &name);
// The last of them that is visible and has a width (in a shell, the screen on top holds the
// last copy); null when none is.
QQuickItem *lastShownNamed(QObject *root, const QString &name);
// Has `window` render and present `frames` frames (each asked for); false if one does not come.
bool waitFrames(QQuickWindow *window, int frames);
// Clicks the centre of `item` once it stands still (a screen sliding in, or a page still growing
// as its parts load, moves it between frames); false if it does not settle within `timeoutMs`.
bool clickWhenStill(QQuickWindow *window, QQuickItem *item, int timeoutMs = 30000);
// A picture of `window` once two frames in a row draw the same (fades and slides have ended);
// null if it does not settle within `timeoutMs`, with what still moved in the log. The drifting
// pictogram fields, which never end, are held at their step meanwhile. Both wait half a minute by
// default: on a busy machine one grab of the window can take a second, and images come in late.
QImage grabWhenStill(QQuickWindow *window, int timeoutMs = 30000);

// One value of a list model's row, by the role name the views bind to (invalid outside the
// list or for a name the model does not have).
QVariant roleValue(const QAbstractItemModel *model, int row, const QByteArray &role);
// A row of a list model as a delegate sees it: every role by its name.
QVariantMap rowMap(const QAbstractItemModel *model, int row);

// A Text item's text as Qt lays it out: one paragraph (line breaks do not start another), in the
// direction of its first strong letter, in the item's font, on one unbounded line.
class TextLine
{
public:
    explicit TextLine(QQuickItem *textItem);
    [[nodiscard]] QString text() const { return m_text; }
    // The paragraph reads right to left.
    [[nodiscard]] bool rightToLeft() const;
    // The left and right edges of the glyphs of `part` (its first occurrence), or null when the
    // text does not hold it.
    [[nodiscard]] std::optional<std::pair<qreal, qreal>> span(const QString &part) const;
    // The edges of the glyphs of the character at `index`.
    [[nodiscard]] std::optional<std::pair<qreal, qreal>> charSpan(qsizetype index) const;

private:
    [[nodiscard]] std::optional<std::pair<qreal, qreal>> rangeSpan(qsizetype from, qsizetype length) const;

    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
};

// No network image shown under `root` is still on its way (each has arrived or failed): a
// picture of the screen then shows what the user sees once it has settled.
bool imagesSettled(QQuickItem *root);

// The second, OpenGL run of a test that runs twice (NIVRA_GL_RUN=1 in its environment).
bool isOpenGlRun();
// The file for the picture `name` (with or without ".png") of a test that runs twice: in `base`,
// or in `base`/gl in the OpenGL run; the folder is made.
QString shotFile(const QString &base, const QString &name);

// The whole app started offscreen with its data in a temporary folder (and, when the test
// has one, pointed at its dev server through NIVRA_SERVER_ORIGIN).
class AppHarness
{
public:
    // `credentials`: a store the test keeps across restarts (not owned); without one each
    // harness gets its own empty in-memory store. `minSplashMs`: the splash's least time on
    // screen (-1: the app's own).
    explicit AppHarness(const QString &dataRoot = {}, CredentialStore *credentials = nullptr, int minSplashMs = -1);
    ~AppHarness();
    // Runs the start-up sequence; true when the root view started.
    bool start();
    [[nodiscard]] AppRuntime *runtime() const { return m_runtime.get(); }
    [[nodiscard]] QQuickWindow *window() const { return m_runtime->window(); }
    [[nodiscard]] QString dataRoot() const { return m_root; }

private:
    TempDir m_tmp;
    QString m_root;
    std::unique_ptr<AppRuntime> m_runtime;
};

// One QML type of the Nivra module shown alone in an offscreen view (with the same theme,
// fonts and right-to-left direction as the app).
class QmlScreen
{
public:
    explicit QmlScreen(const QString &typeName, const QVariantMap &properties = {}, QSize size = {1280, 800});
    [[nodiscard]] QQuickItem *root() const;
    [[nodiscard]] QQuickView *view() const { return m_view.get(); }
    [[nodiscard]] QString errors() const { return m_errors; }
    template<typename T = QQuickItem>
    T *find(const QString &objectName) const
    {
        return nivra::test::find<T>(root(), objectName);
    }
    QImage grab() const;

private:
    std::unique_ptr<QQuickView> m_view;
    QString m_errors;
};

// A QML source (imports included) shown offscreen in a view of `size`, its root item sized to
// the view; `url` names it in error texts. `errors` holds why it could not be created.
struct QmlScene
{
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    QString errors;

    QmlScene(const QByteArray &source, QSize size, const QUrl &url, const QColor &background = Qt::white);
    [[nodiscard]] QQuickItem *root() const { return view->rootObject(); }
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return nivra::test::find<T>(root(), name);
    }
};

// Toolkit set-up that every UI test needs once (style, fonts, locale, RTL); call in initTestCase.
void initUiTests();

// Loads the media module (libmpv and the video items) and waits for it, as the app does after
// its first frame. Empty when it is ready, else why not. Tests that play real media call it
// before they make a video view.
QString loadMediaModule(int timeoutMs = 30000);

} // namespace nivra::test
