#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ReelList;
class ServerConfig;

// What a reel's pool entry needs of one media player: the player of the media layer with the
// video surface the reel card shows. The media layer's own adapter implements it; tests use it
// over a fake engine.
class ReelPlayer
{
public:
    virtual ~ReelPlayer() = default;

    // Sets the player's own named properties in their order; best-effort, never throws.
    virtual QCoro::Task<> applyProperties(QList<QPair<QString, QString>> properties) = 0;
    // Opens `url` without starting playback; throws when it cannot be opened.
    virtual QCoro::Task<> open(QString url) = 0;
    // Sets the player's mute property; false when the media layer could not.
    virtual QCoro::Task<bool> setMuteProperty(bool muted) = 0;
    // 0 to 100.
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Releases the player for good (its engine goes a moment later); every later call does
    // nothing.
    virtual void release() = 0;
    // What the card's video view draws (the media engine), or null.
    [[nodiscard]] virtual QObject *videoSource() const = 0;
};

using ReelPlayerFactory = std::function<std::shared_ptr<ReelPlayer>()>;

// One reel's entry in a pool: its player, made at the first initialisation and never replaced.
// States: new, created (player made, opening), ready (opened, paused or playing), disposed.
// Disposal is final and acts once; an initialisation that ends after it releases its player
// and never makes the entry ready.
class ReelController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *engine READ videoSource NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY stateChanged)

public:
    // libmpv properties of every reel player, set in this order right after it is made.
    static QList<QPair<QString, QString>> playerProperties();

    explicit ReelController(ReelPlayerFactory factory, QObject *parent = nullptr);
    ~ReelController() override;

    [[nodiscard]] bool isCreated() const { return m_created; }
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] bool isUsable() const { return m_ready && !m_disposed; }
    [[nodiscard]] bool isInitializing() const { return m_initializing; }
    [[nodiscard]] ReelPlayer *player() const { return m_player.get(); }
    [[nodiscard]] QObject *videoSource() const { return m_player ? m_player->videoSource() : nullptr; }

    // Makes the player and opens `url` paused, muted or not. A second call while one runs waits
    // for that one; once created, ready or disposed it does nothing. Throws what the open threw.
    QCoro::Task<> initialize(QString url, bool muted);
    // Only when usable: applies the mute setting, then plays.
    QCoro::Task<> play(bool muted);
    // Only when usable.
    void pause();
    // Only when usable.
    QCoro::Task<> setMuted(bool muted);
    // The first call marks the entry disposed and releases its player; later calls do nothing.
    void dispose();

Q_SIGNALS:
    void stateChanged();
    // The running initialisation ended (ready, failed or cut short by disposal).
    void initializeFinished();

private:
    QCoro::Task<> doInitialize(QString url, bool muted);
    static QCoro::Task<> applyMute(std::shared_ptr<ReelPlayer> player, bool muted);

    ReelPlayerFactory m_factory;
    std::shared_ptr<ReelPlayer> m_player;
    bool m_created = false;
    bool m_ready = false;
    bool m_disposed = false;
    bool m_initializing = false;
    std::exception_ptr m_initError;
};

// The feed's pool: one entry per reel near the current page, keyed by reel id in the order
// they were added. The current page's reel plays, the next one is opened ahead paused, every
// other entry is paused, and entries more than two pages away are disposed at each page change
// and each time the current page's reel starts playing, so at most five players stay around a
// settled page and fast paging does not pile players up. Loads may overlap while the user pages fast: a load plays its reel only if the
// list is still the one it started with (the generation) and the reel is still on that page.
class ReelFeedPool : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool videoLoading READ videoLoading NOTIFY videoLoadingChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)

public:
    ReelFeedPool(ReelList *reels, const ServerConfig &server, ReelPlayerFactory factory, QObject *parent = nullptr);
    ~ReelFeedPool() override;

    // The card of the current page shows a spinner over its cover while set.
    [[nodiscard]] bool videoLoading() const { return m_videoLoading; }
    [[nodiscard]] bool muted() const { return m_muted; }
    // Applies the setting to every usable entry; entries still opening take it when they play.
    void setMuted(bool muted);
    [[nodiscard]] int generation() const { return m_generation; }
    // A new list was loaded: loads that started before it no longer play their reel.
    void bumpGeneration() { ++m_generation; }
    // A page change sets the loading flag before the page's video loads.
    void setVideoLoading(bool on);

    // The feed moved to `page`: every entry pauses, entries more than two pages away go, the
    // card shows its spinner and the page's reel loads.
    QCoro::Task<> showPage(int page);
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    // Makes the reel at `page` play, creating its entry if needed.
    QCoro::Task<> loadVideoForPage(int page);
    // Opens the reel at `page` ahead, paused.
    QCoro::Task<> preloadNext(int page);
    // Disposes and removes every entry whose reel is not on pages page - 2 to page + 2.
    void evictFarControllers(int page);
    // The entry of the reel at `page`, or null.
    [[nodiscard]] ReelController *controllerForPage(int page) const;
    [[nodiscard]] ReelController *controllerFor(qint64 reelId) const;
    void pauseAll();
    // Disposes every entry and empties the pool (reload, refresh, leaving the screen).
    void disposeAll();
    // The screen is gone: every entry is disposed and no load acts any more.
    void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

    [[nodiscard]] int size() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QList<qint64> reelIds() const;

Q_SIGNALS:
    void videoLoadingChanged();
    void mutedChanged();
    // An entry was added or removed.
    void entriesChanged();

private:
    struct Entry
    {
        qint64 reelId;
        QPointer<ReelController> controller;
    };
    [[nodiscard]] qint64 reelIdAt(int page) const;
    [[nodiscard]] QString videoUrlAt(int page) const;
    ReelController *addEntry(qint64 reelId);
    // Removes `controller` when the pool still holds it under `reelId`, and disposes it.
    void dropEntry(qint64 reelId, ReelController *controller);
    void pauseAllExcept(const ReelController *keep);

    QPointer<ReelList> m_reels;
    std::unique_ptr<ServerConfig> m_server;
    ReelPlayerFactory m_factory;
    std::vector<Entry> m_entries;
    bool m_videoLoading = false;
    bool m_muted = false;
    bool m_closed = false;
    int m_generation = 0;
    int m_currentPage = -1;
};
