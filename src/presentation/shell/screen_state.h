#pragma once

#include "screen_context.h"

#include <QObject>
#include <QQmlParserStatus>

// The base of every screen's state object. It takes its ScreenContext once, when it is created
// (the running app's, or a test's ScreenContextScope), and starts once: from the event loop after
// its QML component is complete, or when start() is called first (a state object built in C++).
// A subclass does its first work in started(), and after every co_await checks a QPointer to
// itself taken before it: the screen may be gone.
class ScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit ScreenState(QObject *parent = nullptr);
    // With a context of its own instead of the current one.
    ScreenState(ScreenContext context, QObject *parent);
    ~ScreenState() override;

    // Starts the screen once; later calls do nothing.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    void classBegin() override {}
    void componentComplete() override;

protected:
    [[nodiscard]] const ScreenContext &screenContext() const { return m_context; }
    // The screen's first work; runs once.
    virtual void started() {}

private:
    ScreenContext m_context;
    bool m_started = false;
    bool m_startQueued = false;
};
