/*
 * Keeps the selected tab and two stacks of route names, each paired with a list of arguments at
 * the same indexes. A push adds to the shown stack and discards the forward one; a pop moves the
 * top entry across and forward() moves it back. Both lists of a pair are edited before changed()
 * goes out, so a listener that calls back in finds them in step.
 */
#include "navigation_provider.h"

NavigationProvider::NavigationProvider(QObject *parent)
    : QObject(parent)
{
}

std::optional<QString> NavigationProvider::pushedRoute() const
{
    if (m_routes.isEmpty())
        return std::nullopt;
    return m_routes.constLast();
}

QVariant NavigationProvider::pushedArgument() const
{
    return m_args.isEmpty() ? QVariant() : m_args.constLast();
}

void NavigationProvider::push(const QString &name, const QVariant &argument, const QVariant &scrollCommentId)
{
    Q_UNUSED(scrollCommentId)
    m_routes.append(name);
    m_args.append(argument);
    m_forwardRoutes.clear();
    m_forwardArgs.clear();
    Q_EMIT changed();
}

bool NavigationProvider::pop()
{
    if (m_routes.isEmpty())
        return false;
    // With /a and /b pushed, a pop leaves /a on top and /b last in the forward list, where
    // forward() takes it first.
    m_forwardRoutes.append(m_routes.takeLast());
    m_forwardArgs.append(m_args.takeLast());
    Q_EMIT changed();
    return true;
}

bool NavigationProvider::forward()
{
    if (m_forwardRoutes.isEmpty())
        return false;
    m_routes.append(m_forwardRoutes.takeLast());
    m_args.append(m_forwardArgs.takeLast());
    Q_EMIT changed();
    return true;
}

void NavigationProvider::jumpToTab(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT changed();
}

void NavigationProvider::setCurrentIndex(int index)
{
    m_currentIndex = index;
    Q_EMIT changed();
}

void NavigationProvider::openDownloadsFromAction()
{
    m_currentIndex = kProfileTab;
    m_routes = {QStringLiteral("/downloads")};
    m_args = {QVariant(0)};
    m_forwardRoutes.clear();
    m_forwardArgs.clear();
    Q_EMIT changed();
}

void NavigationProvider::reset()
{
    m_currentIndex = 0;
    m_routes.clear();
    m_args.clear();
    m_forwardRoutes.clear();
    m_forwardArgs.clear();
    Q_EMIT changed();
}
