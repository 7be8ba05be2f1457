#pragma once

// The players of the real-media tests make their engines here: libmpv with a null audio
// output (a machine without a sound device), each kept so that a test can wait until the last
// closed screen's engine is gone before the next one starts.
#include "presentation/media/media_engine.h"
#include "presentation/media/mpv/libmpv_engine.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <functional>

struct SilentLibmpvEngines
{
    QList<QPointer<MediaEngine>> made;

    // `video` None: no picture, for a screen that has no video item to draw into.
    std::function<MediaEngine *()> factory(LibmpvEngine::VideoOutput video = LibmpvEngine::VideoOutput::RenderApi)
    {
        return [this, video] {
            LibmpvEngine::Options options;
            options.video = video;
            options.audioOutput = QStringLiteral("null");
            auto *engine = new LibmpvEngine(options);
            made << engine;
            return engine;
        };
    }
    [[nodiscard]] bool allGone() const
    {
        return std::none_of(made.cbegin(), made.cend(), [](const QPointer<MediaEngine> &e) { return bool(e); });
    }
};
