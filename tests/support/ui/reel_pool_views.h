#pragma once

// The reels' video views as a feed keeps them: a view per entry of a player pool (a card per
// reel near the current page), each drawing its entry's engine, in an offscreen window. A view
// goes with its entry. Tests and the reel benchmark watch the frames each reel has drawn.
#include "features/reels/domain/reel_player_pool.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/video_view.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

class ReelPoolViews : public QObject
{
    Q_OBJECT

public:
    explicit ReelPoolViews(ReelFeedPool *pool, QSize viewSize = QSize(270, 480))
        : m_pool(pool)
        , m_viewSize(viewSize)
    {
        m_window.resize(viewSize);
        connect(pool, &ReelFeedPool::entriesChanged, this, &ReelPoolViews::sync);
        sync();
    }
    ~ReelPoolViews() override
    {
        for (const QPointer<VideoView> &view : std::as_const(m_views))
            delete view.data();
    }

    [[nodiscard]] QQuickWindow *window() { return &m_window; }
    [[nodiscard]] VideoView *viewFor(qint64 reelId) const { return m_views.value(reelId); }
    [[nodiscard]] int viewCount() const { return static_cast<int>(m_views.size()); }
    // Frames the reel's view has drawn so far (0 without a view).
    [[nodiscard]] int framesOf(qint64 reelId) const
    {
        const VideoView *view = viewFor(reelId);
        return view && view->surface() ? view->surface()->property("framesRendered").toInt() : 0;
    }

public Q_SLOTS:
    void sync()
    {
        if (!m_pool)
            return;
        const QList<qint64> ids = m_pool->reelIds();
        for (auto it = m_views.begin(); it != m_views.end();) {
            if (!ids.contains(it.key()) || !it.value()) {
                if (it.value()) {
                    it.value()->setEngine(nullptr);
                    delete it.value().data();
                }
                it = m_views.erase(it);
            } else {
                ++it;
            }
        }
        for (qint64 id : ids) {
            ReelController *controller = m_pool->controllerFor(id);
            if (!controller)
                continue;
            connect(controller, &ReelController::stateChanged, this, &ReelPoolViews::sync, Qt::UniqueConnection);
            QPointer<VideoView> &view = m_views[id];
            if (!view) {
                // Put into the window after construction, so that the view sees the scene change
                // and makes its video item.
                view = new VideoView;
                view->setParentItem(m_window.contentItem());
                view->setSize(m_viewSize);
            }
            view->setEngine(qobject_cast<MediaEngine *>(controller->videoSource()));
        }
    }

private:
    QPointer<ReelFeedPool> m_pool;
    QSize m_viewSize;
    QQuickWindow m_window;
    QHash<qint64, QPointer<VideoView>> m_views;
};
