/*
 * Keeps an app bar's scrim in step with how far the page under it has scrolled. Setting the bar
 * queues a scan, which finds the scroll views and connects their contentY signals to updateScrim,
 * so a scroll leads straight to a new opacity. A timer runs healthCheck for views that load late
 * or leave the scene. m_watched keys the connections by raw pointer while m_watchedItems holds
 * guarded pointers to the same views; healthCheck brings the two back in line.
 */
#include "floating_app_bar.h"

#include "premium_widgets.h"

#include <QMetaProperty>

AppBarScrimWatcher::AppBarScrimWatcher(QObject *parent)
    : QObject(parent)
{
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, &AppBarScrimWatcher::healthCheck);
    m_check.start();
}

AppBarScrimWatcher::~AppBarScrimWatcher()
{
    detachAll();
}

void AppBarScrimWatcher::setBar(QQuickItem *bar)
{
    if (m_bar == bar)
        return;
    m_bar = bar;
    Q_EMIT barChanged();
    // After the first frame the page's views exist.
    QMetaObject::invokeMethod(this, &AppBarScrimWatcher::scan, Qt::QueuedConnection);
}

bool AppBarScrimWatcher::isVerticalFlickable(QQuickItem *item)
{
    if (!item || !item->inherits("QQuickFlickable"))
        return false;
    const int dir = item->property("flickableDirection").toInt();
    // AutoFlickDirection 0, HorizontalFlick 1, VerticalFlick 2, HorizontalAndVerticalFlick 3
    if (dir == 2 || dir == 3)
        return true;
    if (dir == 1)
        return false;
    const QVariant orientation = item->property("orientation");
    if (orientation.isValid())
        return orientation.toInt() == Qt::Vertical;
    // A plain Flickable on automatic direction has no orientation, so its content size decides.
    // Content 800 high in a 600 high item counts as vertical; content of equal height but wider
    // than the item does not.
    return item->property("contentHeight").toReal() != item->height() || item->property("contentWidth").toReal() == item->width();
}

qreal AppBarScrimWatcher::verticalOffset(QQuickItem *f)
{
    if (!f)
        return 0;
    // A ListView can move its origin, so contentY alone is not the distance from the top: contentY
    // -50 with originY -200 is 150 px down. Overshoot above the top gives a negative value, which
    // becomes 0.
    const qreal y = f->property("contentY").toReal() - f->property("originY").toReal();
    return std::max<qreal>(0, y);
}

bool AppBarScrimWatcher::subtreeHasVertical(QQuickItem *item)
{
    if (!item)
        return false;
    const auto children = item->childItems();
    for (QQuickItem *c : children) {
        if (isVerticalFlickable(c))
            return true;
        if (subtreeHasVertical(c))
            return true;
    }
    return false;
}

void AppBarScrimWatcher::collectVertical(QQuickItem *item, QList<QQuickItem *> &out)
{
    const auto children = item->childItems();
    for (QQuickItem *c : children) {
        if (isVerticalFlickable(c)) {
            out.append(c);
            continue;
        }
        collectVertical(c, out);
    }
}

void AppBarScrimWatcher::scan()
{
    if (!m_bar)
        return;
    QQuickItem *root = nullptr;
    QQuickItem *a = m_bar->parentItem();
    for (int i = 0; a && i < kMaxAncestors; ++i, a = a->parentItem()) {
        if (subtreeHasVertical(a)) {
            root = a;
            break;
        }
    }
    if (!root)
        return;
    QList<QQuickItem *> found;
    collectVertical(root, found);
    bool changed = false;
    for (QQuickItem *f : std::as_const(found)) {
        // Scans repeat, and a view connected twice would run updateScrim twice per move.
        if (m_watched.contains(f))
            continue;
        const int idx = f->metaObject()->indexOfProperty("contentY");
        if (idx < 0)
            continue;
        const QMetaMethod notify = f->metaObject()->property(idx).notifySignal();
        // The method is looked up by its text signature, so renaming updateScrim or dropping its
        // Q_INVOKABLE still compiles but leaves the views unconnected.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("updateScrim()"));
        m_watched.insert(f, connect(f, notify, this, slot));
        m_watchedItems.append(f);
        connect(f, &QObject::destroyed, this, [this, f] {
            m_watched.remove(f);
            Q_EMIT watchedChanged();
        });
        changed = true;
    }
    if (changed)
        Q_EMIT watchedChanged();
    if (!found.isEmpty())
        updateScrim();
}

void AppBarScrimWatcher::healthCheck()
{
    if (!m_bar)
        return;
    // Views no longer in the scene are dropped.
    bool changed = false;
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        QQuickItem *f = it.key();
        // The raw key is only compared here; f->window() is reached only once a live QPointer has
        // matched it.
        const bool alive = std::any_of(m_watchedItems.cbegin(), m_watchedItems.cend(),
                                       [f](const QPointer<QQuickItem> &p) { return p == f; });
        if (!alive || !f->window()) {
            QObject::disconnect(it.value());
            it = m_watched.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    m_watchedItems.removeIf([this](const QPointer<QQuickItem> &p) { return !p || !m_watched.contains(p); });
    if (changed)
        Q_EMIT watchedChanged();
    if (m_watched.isEmpty())
        scan();
    else
        updateScrim();
}

void AppBarScrimWatcher::updateScrim()
{
    qreal m = 0;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        m = std::max(m, verticalOffset(it.key()));
    const qreal next = Kit::scrimForOffset(m);
    // Changes of 0.01 or less are dropped to spare the bindings, but the exact ends get through:
    // 0.995 to 1 and 0.008 to 0 both emit, so the scrim does not stick just short of full or
    // clear.
    if (std::abs(next - m_opacity) > 0.01 || (next == 0 && m_opacity != 0 && m_opacity <= 0.01) || (next >= 1 && m_opacity != 1)) {
        m_opacity = next;
        Q_EMIT opacityChanged();
    }
}

void AppBarScrimWatcher::detachAll()
{
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        QObject::disconnect(it.value());
    m_watched.clear();
    m_watchedItems.clear();
}
