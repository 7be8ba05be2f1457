/*
 * Hands out ids for full screens and asks an attached layer, through signals, to build them. The
 * layer reports back with finished(), which frees the object kept for that id.
 */
#include "root_screens.h"

#include "route_table.h"

RootScreens::RootScreens(QObject *parent)
    : QObject(parent)
{
}

RootScreens *RootScreens::instance()
{
    static RootScreens *screens = new RootScreens();
    return screens;
}

RootScreens *RootScreens::create(QQmlEngine *, QJSEngine *)
{
    RootScreens *s = instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

int RootScreens::open(const QString &type, const QVariantMap &properties, QObject *owned)
{
    if (m_layers <= 0 || type.isEmpty()) {
        delete owned;
        return -1;
    }
    const int id = m_next++;
    // Stored before the signals go out, so a slot that calls finished(id) straight away finds the
    // entry.
    m_open.insert(id, owned);
    Q_EMIT countChanged();
    Q_EMIT openRequested(id, RouteTable::screenSource(type), properties);
    return id;
}

void RootScreens::attachLayer()
{
    ++m_layers;
}

void RootScreens::detachLayer()
{
    if (m_layers > 0)
        --m_layers;
}

void RootScreens::finished(int id)
{
    const auto it = m_open.find(id);
    // A second report for the same id ends here.
    if (it == m_open.end())
        return;
    const QPointer<QObject> owned = it.value();
    m_open.erase(it);
    if (owned)
        owned->deleteLater();
    Q_EMIT countChanged();
    Q_EMIT closed(id);
}
