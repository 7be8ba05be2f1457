/*
 * Folds the application state and the root window's visibility into one lifecycle state and
 * signals it when it changes. Both Qt signals lead to the same update, which reads the two sources
 * afresh and ignores the signal's argument. Instances are chained through a global pointer: the
 * newest answers, and its destruction brings back the one before.
 */
#include "app_lifecycle.h"

#include <QGuiApplication>

namespace {
AppLifecycle *g_instance = nullptr;
}

AppLifecycle::AppLifecycle(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_previous(g_instance)
{
    g_instance = this;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::update);
    if (m_window)
        connect(m_window, &QWindow::visibilityChanged, this, &AppLifecycle::update);
    // Sets the starting state without a signal; stateChanged reports only later transitions.
    m_state = merge(QGuiApplication::applicationState(), m_window ? m_window->visibility() : QWindow::Windowed,
                    m_window != nullptr);
    m_firstFrameShown = m_window == nullptr;
}

void AppLifecycle::setFirstFrameShown()
{
    if (m_firstFrameShown)
        return;
    m_firstFrameShown = true;
    Q_EMIT firstFrameShownChanged();
}

AppLifecycle::~AppLifecycle()
{
    if (g_instance == this)
        g_instance = m_previous;
}

AppLifecycle *AppLifecycle::instance()
{
    return g_instance;
}

AppLifecycle::State AppLifecycle::merge(Qt::ApplicationState app, QWindow::Visibility visibility, bool hasWindow)
{
    if (app == Qt::ApplicationSuspended)
        return State::Paused;
    if (app == Qt::ApplicationHidden)
        return State::Hidden;
    // Tested before Inactive, so a minimised window gives Hidden whether the application is Active
    // or Inactive.
    if (hasWindow && (visibility == QWindow::Minimized || visibility == QWindow::Hidden))
        return State::Hidden;
    if (app == Qt::ApplicationInactive)
        return State::Inactive;
    return State::Resumed;
}

void AppLifecycle::update()
{
    const State next = merge(QGuiApplication::applicationState(), m_window ? m_window->visibility() : QWindow::Windowed,
                             m_window != nullptr);
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT stateChanged(next);
}
