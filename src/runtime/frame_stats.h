#pragma once

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

class QQuickWindow;

// Opt-in (NIVRA_FRAME_STATS=<file>) for measuring the app from outside, as a user starts it: one
// line in <file>, rewritten in place at every frame the window puts on the screen and whenever
// what it reports changes, so another process reads it without waking this one:
//
//     frames 000000001234 home 1 slider 000000000056 software 1 active 1
//
// frames: frames swapped since start; home: the home feed has its content; slider: steps the hero
// slider has taken (a step moves the cards; the steps of one turn come in a burst); software: the
// window draws without a GPU; active: the window has the focus. Off by default: no file, no connection, no timer.
class FrameStats : public QObject
{
    Q_OBJECT

public:
    // Null when the variable is unset or the file cannot be written.
    static std::unique_ptr<FrameStats> fromEnvironment(QQuickWindow *window);
    ~FrameStats() override;

    // Looks for the home feed and its slider from now on, until both are found.
    void followHome();

private:
    FrameStats(QQuickWindow *window, std::unique_ptr<QFile> file);
    void lookForHome();
    void write();

    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QFile> m_file;
    std::mutex m_writing;
    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_sliderSteps{0};
    std::atomic<bool> m_home{false};
    std::atomic<bool> m_software{false};
    std::atomic<bool> m_active{false};
    QTimer m_lookup;
    QPointer<QObject> m_homeState;
    QPointer<QObject> m_slider;
};
