#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class Clock;
class ClockTimer;
class Preferences;

// Title id -> backdrop URL, remembered across runs, so a continue-watching card keeps a wide
// image when the server's row lacks one. Stored under "cw_backdrop_urls_v1" as "id=url"
// pieces joined by tabs, in the order the ids were first seen. A burst of puts is written
// once, 600 ms after the last.
class CwBackdropStore : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kKey = "cw_backdrop_urls_v1";
    static constexpr qint64 kFlushDelayMs = 600;

    CwBackdropStore(Preferences *prefs, Clock *clock, QObject *parent = nullptr);
    // Writes a pending change before going away, so the last puts of a run are kept.
    ~CwBackdropStore() override;

    // Reads the stored map once per process. URLs put before it stay (they are newer).
    void init();
    // Ignored unless the id is above 0 and the trimmed URL is not empty.
    void put(qint64 titleId, const QString &url);
    // The URL for the id, or the empty text.
    [[nodiscard]] QString urlFor(qint64 titleId) const;
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool hasPendingFlush() const;

private:
    void set(const QString &id, const QString &url);
    void scheduleFlush();
    void flush();

    Preferences *m_prefs;
    Clock *m_clock;
    QStringList m_order;
    QHash<QString, QString> m_urls;
    ClockTimer *m_flushTimer = nullptr;
    bool m_loaded = false;
};
