#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class Clock;
class ActorPhotoAnswer;
class ClockTimer;
class Preferences;
class QNetworkAccessManager;

// Portraits of actors the catalogue has no picture for, looked up on Wikipedia (the Persian
// one for Persian names, the English one for Latin names). Requests of many tiles are collected
// for a moment and sent as batches of titles; answers are remembered for the process, and
// found or known-missing portraits are kept in the preference store across runs.
class ActorPhotoStore : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kPreferenceKey = "nivra_actor_wiki_photos_v1";
    static constexpr int kMaxSaved = 4000;
    static constexpr int kTitlesPerRequest = 20;

    struct Options {
        Preferences *preferences = nullptr; // not owned; null: nothing is saved
        Clock *clock = nullptr; // not owned; null: the system clock
        // The MediaWiki endpoint; "{lang}" stands for the language code. Default: the build
        // setting, overridden by NIVRA_WIKI_API_URL.
        QString wikiApiUrl = defaultWikiApiUrl();
        // The product's web site, named in the User-Agent.
        QString userAgentSite;
        qint64 requestTimeoutMs = 10000;
        qint64 collectMs = 160;
        qint64 requeueMs = 120;
    };

    explicit ActorPhotoStore(Options options, QObject *parent = nullptr);
    ~ActorPhotoStore() override;

    static QString defaultWikiApiUrl();
    // The endpoint for one language code ("fa", "en").
    [[nodiscard]] QUrl endpointFor(const QString &lang) const;

    // The portrait URL of an actor, or none. Never fails.
    QCoro::Task<std::optional<QString>> photoFor(qint64 id, QString name, QString nameEn);

    // Pure helpers (public for tests).
    static QString cleanName(const QString &name);
    static QString stripParen(const QString &name);
    static bool isPersian(const QString &text);
    static bool titleCompatible(const QString &asked, const QString &found);
    static bool accept(const QString &askedTitle, const QJsonObject &page);
    static QString resolveTitle(const QJsonObject &result, const QString &title);
    static QHash<QString, QJsonObject> indexPages(const QJsonObject &result);

    // Number of look-up requests sent so far (diagnostics and tests).
    [[nodiscard]] int requestsSent() const { return m_requestsSent; }
    [[nodiscard]] int flushesStarted() const { return m_flushesStarted; }
    // True while a batch runs (its answers may be out before it has saved them).
    [[nodiscard]] bool isFlushing() const { return m_flushing; }

private:
    struct PendingActor {
        qint64 id = 0;
        QString name;
        QString nameEn;
    };

    void loadDisk();
    std::shared_ptr<ActorPhotoAnswer> resolveNow(qint64 id, const QString &name, const QString &nameEn);
    void flush();
    QCoro::Task<> runFlush();
    QCoro::Task<> resolveBatch(QString lang, QList<PendingActor> actors);
    QCoro::Task<std::optional<QJsonObject>> query(QString lang, const QStringList &titles);
    void complete(qint64 id, const std::optional<QString> &url, bool saved);
    void setDisk(qint64 id, const QString &url);
    void persistDisk();

    Options m_options;
    Clock *m_clock;
    QNetworkAccessManager *m_nam;
    ClockTimer *m_flushTimer;

    // Saved answers, in the order they were first added ("" = known to have none).
    QHash<QString, QString> m_disk;
    QStringList m_diskOrder;
    bool m_diskLoaded = false;
    bool m_dirty = false;
    QHash<qint64, std::shared_ptr<ActorPhotoAnswer>> m_memo;
    QHash<qint64, std::shared_ptr<ActorPhotoAnswer>> m_waiting;
    QList<PendingActor> m_pending;
    bool m_flushing = false;
    QSet<qint64> m_settled;
    int m_requestsSent = 0;
    int m_flushesStarted = 0;
};
