#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

// Finds the vertical scroll views of the page a `FloatingAppBar` floats over and turns the
// furthest scroll offset among them into the bar's scrim opacity (full after 110 px).
//
// The search walks up from the bar through at most 8 ancestors to the first one whose subtree
// holds a vertical Flickable, then collects every outermost vertical Flickable below it (never
// descending into one, so long lists are not walked). A check every 600 ms drops views that
// went away, and rescans when nothing is watched any more.
class AppBarScrimWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *bar READ bar WRITE setBar NOTIFY barChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(int watchedCount READ watchedCount NOTIFY watchedChanged)

public:
    static constexpr int kMaxAncestors = 8;
    static constexpr int kCheckMs = 600;

    explicit AppBarScrimWatcher(QObject *parent = nullptr);
    ~AppBarScrimWatcher() override;

    QQuickItem *bar() const { return m_bar; }
    void setBar(QQuickItem *bar);
    qreal opacity() const { return m_opacity; }
    int watchedCount() const { return int(m_watched.size()); }

    // True for a Flickable that scrolls vertically.
    static bool isVerticalFlickable(QQuickItem *item);
    // Its offset below its top edge (0 above the top or before layout).
    static qreal verticalOffset(QQuickItem *flickable);

    Q_INVOKABLE void scan();
    Q_INVOKABLE void healthCheck();
    Q_INVOKABLE void updateScrim();

Q_SIGNALS:
    void barChanged();
    void opacityChanged();
    void watchedChanged();

private:
    static bool subtreeHasVertical(QQuickItem *item);
    static void collectVertical(QQuickItem *item, QList<QQuickItem *> &out);
    void detachAll();

    QPointer<QQuickItem> m_bar;
    qreal m_opacity = 0;
    QHash<QQuickItem *, QMetaObject::Connection> m_watched;
    QList<QPointer<QQuickItem>> m_watchedItems;
    QTimer m_check;
};
