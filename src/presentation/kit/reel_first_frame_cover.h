#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MediaEngine;

// The first frames of reel videos, for the tiles of reels that have a video but no thumbnail.
// One process-wide cache of at most 16, keyed by video URL, least recently used first out. A
// frame is taken from a player opened paused and muted on the video (it never plays or makes a
// sound), and the player is closed as soon as the frame is in: a paused libmpv player costs
// tens of megabytes, a decoded frame one or two. Two tiles that miss the same URL share one
// preparation, and at most a few players are open at once however many tiles ask.
class ReelCoverFrames : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCapacity = 16;
    static constexpr int kConcurrentPreparations = 4;
    // The size the frame is drawn at: a vertical clip's tile, at twice a tile's size.
    static constexpr int kFrameWidth = 360;
    static constexpr int kFrameHeight = 640;
    static constexpr int kFrameTimeoutMs = 15000;

    // Takes the first frame of `url`; a null image when it cannot (the tile shows black).
    using Preparer = std::function<QCoro::Task<QImage>(QString url)>;

    static ReelCoverFrames *instance();

    // Tests: another preparer (empty: the media layer's); also empties the cache.
    void setPreparer(Preparer preparer);
    // Tests and benchmarks: another engine for the media layer's preparer (empty: the media
    // module's).
    void setEngineFactory(std::function<MediaEngine *()> createEngine);
    void clear();

    // The cached frame of `url`, which becomes the most recently used; none on a miss.
    [[nodiscard]] std::optional<QImage> frameFor(const QString &url);
    // The frame of `url`: from the cache, from a preparation already running for it, or from a
    // new one stored as the most recently used (evicting the least recently used beyond 16).
    QCoro::Task<QImage> obtain(QString url);

    // Cached URLs, least recently used first.
    [[nodiscard]] QStringList urls() const;
    [[nodiscard]] int preparing() const { return static_cast<int>(m_pending.size()); }
    // Players open right now for a frame.
    [[nodiscard]] int openPlayers() const { return m_running; }

    // Opens `url` on `engine` paused and muted, draws its first frame into an image off screen
    // and returns it (null when the video cannot be opened or shows no frame in time). The
    // engine stays the caller's, paused.
    static QCoro::Task<QImage> grabFirstFrame(MediaEngine *engine, QString url, int timeoutMs = kFrameTimeoutMs);

Q_SIGNALS:
    void preparationEnded();

private:
    struct Pending;
    ReelCoverFrames() = default;
    QCoro::Task<QImage> prepare(QString url);
    void store(const QString &url, const QImage &image);

    Preparer m_preparer;
    std::function<MediaEngine *()> m_createEngine;
    std::vector<std::pair<QString, QImage>> m_entries;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    int m_running = 0;
    quint64 m_epoch = 0;
};

// Draws a reel's first frame: black until it is ready, then the frame filling the item (cover
// fit, centred, inside corners of `radius`). `ready` drops while a new URL's frame is prepared,
// so the tile shows a spinner.
class ReelCoverFrame : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit ReelCoverFrame(QQuickItem *parent = nullptr);

    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString &url);
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void urlChanged();
    void readyChanged();
    void radiusChanged();

private:
    void show(const QImage &image);

    QString m_url;
    QImage m_image;
    bool m_ready = false;
    qreal m_radius = 0;
};
