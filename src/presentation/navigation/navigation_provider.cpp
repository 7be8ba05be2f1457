#include "navigation_provider.h"

NavigationProvider::NavigationProvider(QObject *parent)
    : QObject(parent)
{
}

void NavigationProvider::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

QString NavigationProvider::topRoute() const
{
    return m_routes.empty() ? QString() : m_routes.back().name;
}

void NavigationProvider::push(const QString &name, const QVariant &argument)
{
    m_routes.push_back({name, argument});
    m_forward.clear();
    Q_EMIT stackChanged();
}

bool NavigationProvider::pop()
{
    if (m_routes.empty())
        return false;
    m_forward.push_back(std::move(m_routes.back()));
    m_routes.pop_back();
    Q_EMIT stackChanged();
    return true;
}

bool NavigationProvider::forward()
{
    if (m_forward.empty())
        return false;
    m_routes.push_back(std::move(m_forward.back()));
    m_forward.pop_back();
    Q_EMIT stackChanged();
    return true;
}

void NavigationProvider::jumpToTab(int index)
{
    setCurrentIndex(index);
}

void NavigationProvider::reset()
{
    m_routes.clear();
    m_forward.clear();
    Q_EMIT stackChanged();
    setCurrentIndex(0);
}
