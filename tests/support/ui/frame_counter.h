#pragma once

#include <QMetaObject>
#include <QQuickWindow>

#include <atomic>
#include <memory>

namespace nivra::test {

// How long a test waits for one frame: a software OpenGL rasteriser on a loaded machine (every
// core busy with other work) takes seconds for a frame that takes milliseconds on a quiet one.
constexpr int kFrameTimeoutMs = 20000;

// Counts the frames a window presents, for tests that wait for the next one. Qt's threaded render
// loop sends frameSwapped from its render thread. A QSignalSpy waiting for it there has its wait
// ended by an event the render thread posts; a render thread held up (a busy machine) between
// seeing the spy wait and posting posts to a spy the test has already dropped, and the GUI thread
// crashes delivering that event. Here the render thread only bumps a counter its connection
// shares, and the test polls the counter from its own thread: nothing crosses threads but a
// number.
class FrameCounter
{
public:
    explicit FrameCounter(QQuickWindow *window);
    ~FrameCounter();
    FrameCounter(const FrameCounter &) = delete;
    FrameCounter &operator=(const FrameCounter &) = delete;

    // Frames presented since the counter was made.
    [[nodiscard]] int count() const { return m_count->load(); }
    // Waits until more than `frames` frames were presented; false when none more came in time.
    bool waitBeyond(int frames, int timeoutMs = kFrameTimeoutMs) const;
    // Asks for a frame and waits until one more than now is presented.
    bool next(int timeoutMs = kFrameTimeoutMs);

private:
    QQuickWindow *m_window;
    std::shared_ptr<std::atomic<int>> m_count;
    QMetaObject::Connection m_connection;
};

} // namespace nivra::test
