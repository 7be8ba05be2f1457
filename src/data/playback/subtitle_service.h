#pragma once

#include "subtitle_parser.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

class Clock;
class Preferences;
class QNetworkAccessManager;

// Downloads a title's or an episode's subtitle file, keeps its decoded text in the preference
// store for 7 days ("subtitle_cache_<hash>" and "..._time"), and reads it into cues.
class SubtitleService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxAgeMs = 7LL * 86400000;
    static constexpr int kTimeoutMs = 15000;

    // `prefs` may be null (nothing is cached); `clock` null: the system clock.
    SubtitleService(Preferences *prefs, Clock *clock, QObject *parent = nullptr);
    // Ends the downloads still running: each fetch returns an empty list before the service goes.
    ~SubtitleService() override;

    // Never fails: a missing URL, a network failure, a status other than 200 or a file that
    // reads as no cues all give an empty list (the reason is logged).
    QCoro::Task<QList<SubtitleCue>> fetch(QString url);

    // The cache's text key of a URL ("subtitle_cache_" + a stable decimal hash); the time key
    // adds "_time".
    static QString cacheKey(const QString &url);

    // Requests sent so far (tests: a fresh cache answers without one).
    [[nodiscard]] int requestCount() const { return m_requests; }

private:
    Preferences *m_prefs;
    Clock *m_clock;
    QNetworkAccessManager *m_nam;
    int m_requests = 0;
    bool m_closing = false;
};
