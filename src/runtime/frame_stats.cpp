/*
 * Keeps a few counters and flags about the window and rewrites them as one line of text in a file.
 * Signal handlers store a new value in an atomic member and then call write(), which formats the
 * whole line from all of them. Frame swaps may be counted on the render thread while the other
 * handlers run on the GUI thread, so the values are atomic and the file has a lock. followHome()
 * begins a repeated search for the two home objects, whose signals feed the remaining values.
 */
#include "frame_stats.h"
#include "features/home/presentation/hero_slider_state.h"
#include "features/home/presentation/home_page_state.h"
#include "presentation/kit/object_lookup.h"
#include "presentation/kit/render_profile.h"

#include <QQuickWindow>

#include <cstdio>

std::unique_ptr<FrameStats> FrameStats::fromEnvironment(QQuickWindow *window)
{
    const QString path = qEnvironmentVariable("NIVRA_FRAME_STATS");
    if (path.isEmpty() || !window)
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // Unbuffered, so each line reaches the file at once without a flush; Truncate drops the line
    // of an earlier run.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<FrameStats>(new FrameStats(window, std::move(file)));
}

FrameStats::FrameStats(QQuickWindow *window, std::unique_ptr<QFile> file)
    : m_window(window)
    , m_file(std::move(file))
{
    // Direct: the threaded render loop swaps on its own thread; counting there wakes nobody.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        ++m_frames;
        write();
    }, Qt::DirectConnection);
    WindowRenderProfile *profile = WindowRenderProfile::of(window);
    const auto readProfile = [this, profile] {
        m_software = profile->softwareRendering();
        write();
    };
    connect(profile, &WindowRenderProfile::softwareRenderingChanged, this, readProfile);
    // The signal reports later changes only, so the starting value is read by hand; this also
    // writes the first line before any frame is counted.
    readProfile();
    connect(window, &QWindow::activeChanged, this, [this, window] {
        m_active = window->isActive();
        write();
    });
    m_active = window->isActive();
    m_lookup.setInterval(250);
    connect(&m_lookup, &QTimer::timeout, this, &FrameStats::lookForHome);
}

FrameStats::~FrameStats()
{
    // The frame handler may run on the render thread, and QObject would cut the connection only
    // after the members it uses are gone. The pointer is null when the window went first.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
}

void FrameStats::followHome()
{
    lookForHome();
}

void FrameStats::lookForHome()
{
    if (!m_window)
        return;
    // Each object is looked up on its own: once one is found, later ticks search only for the
    // other, so its signal is not connected twice.
    if (!m_homeState) {
        if (auto *home = findObjectByName<HomePageState>(m_window, QStringLiteral("homePageState"))) {
            m_homeState = home;
            const auto readHome = [this, home] {
                m_home = home->viewMode() == QLatin1String("content");
                write();
            };
            connect(home, &HomePageState::viewChanged, this, readHome);
            readHome();
        }
    }
    if (!m_slider) {
        if (auto *slider = findObjectByName<HeroSliderState>(m_window, QStringLiteral("heroSliderState"))) {
            m_slider = slider;
            connect(slider, &HeroSliderState::positionChanged, this, [this] {
                ++m_sliderSteps;
                write();
            });
        }
    }
    // The lookup only runs until both are there: at rest it wakes nobody.
    if (m_homeState && m_slider)
        m_lookup.stop();
    else if (!m_lookup.isActive())
        m_lookup.start();
}

// From the render thread (frames) and the GUI thread (the rest).
void FrameStats::write()
{
    char line[96];
    // Zero padding keeps the line at 67 bytes while the counters have at most 12 digits, so a
    // rewrite covers the old line exactly and fits the buffer.
    const int n = std::snprintf(line, sizeof line, "frames %012lld home %d slider %012lld software %d active %d\n",
                                static_cast<long long>(m_frames.load()), m_home.load() ? 1 : 0,
                                static_cast<long long>(m_sliderSteps.load()), m_software.load() ? 1 : 0, m_active.load() ? 1 : 0);
    // Seek and write belong together: the other thread moving the position in between would put
    // the line at the wrong offset.
    const std::lock_guard lock(m_writing);
    m_file->seek(0);
    m_file->write(line, n);
}
