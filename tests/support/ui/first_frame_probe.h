#pragma once

#include "platform/loaded_libraries.h"
#include "presentation/media/media_module.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

#include <atomic>
#include <functional>

namespace nivra::test {

// Takes, at the first frame of the first Qt Quick window made while it exists, the process's
// libraries, the media module's state and whatever `extra` reads, on the thread that swaps the
// frame. The window is caught as its platform window is made, before show() can draw anything.
class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(std::function<void()> extra = {}) : m_extra(std::move(extra))
    {
        QGuiApplication::instance()->installEventFilter(this);
    }
    ~FirstFrameProbe() override { QGuiApplication::instance()->removeEventFilter(this); }

    std::atomic<bool> seen{false};
    QStringList libraries;
    MediaModule::State moduleState = MediaModule::State::Idle;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::PlatformSurface || m_window)
            return false;
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (!window)
            return false;
        m_window = window;
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (seen)
                return;
            libraries = LoadedLibraries::paths();
            moduleState = MediaModule::instance()->state();
            if (m_extra)
                m_extra();
            seen = true;
        }, Qt::DirectConnection);
        return false;
    }

private:
    std::function<void()> m_extra;
    QQuickWindow *m_window = nullptr;
};

} // namespace nivra::test
