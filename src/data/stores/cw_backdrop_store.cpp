/*
 * Keeps a map from title id to backdrop URL in memory and mirrors it to the preferences as one
 * text. put() changes the map and restarts a timer whose end runs flush(), which writes the whole
 * map. init() has to run before anything is written; puts made earlier are held and merged in.
 * m_order and m_urls hold the same ids, and set() keeps them in step.
 */
#include "cw_backdrop_store.h"

#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

CwBackdropStore::CwBackdropStore(Preferences *prefs, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock)
{
}

CwBackdropStore::~CwBackdropStore()
{
    // The timer is a child object and still exists here, as QObject deletes children after this
    // body.
    if (hasPendingFlush())
        flush();
}

bool CwBackdropStore::hasPendingFlush() const
{
    return m_flushTimer && m_flushTimer->isActive();
}

void CwBackdropStore::init()
{
    if (m_loaded)
        return;
    m_loaded = true;
    const QString key = QString::fromLatin1(kKey);
    const QString text = m_prefs->getString(key).value_or(QString());
    const bool hadPuts = !m_urls.isEmpty();
    // Set aside so that stored entries come first in the order. With 5 and 9 stored and 9 and 3
    // put earlier, the result is 5, 9, 3, with the newer URL for 9.
    const QHash<QString, QString> newer = m_urls;
    const QStringList newerOrder = m_order;
    m_urls.clear();
    m_order.clear();
    if (!text.isEmpty()) {
        const QStringList pieces = text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (const QString &piece : pieces) {
            // Only the first "=" separates, so "12=x?a=b" gives id 12 and URL "x?a=b". Pieces
            // without an id are skipped.
            const qsizetype eq = piece.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString id = piece.left(eq);
            const QString url = piece.mid(eq + 1);
            if (!url.isEmpty())
                set(id, url);
        }
    }
    // Puts made before the read are newer than what was stored.
    for (const QString &id : newerOrder)
        set(id, newer.value(id));
    // A flush before loading writes nothing, so the early puts need a new one.
    if (hadPuts)
        scheduleFlush();
}

void CwBackdropStore::set(const QString &id, const QString &url)
{
    if (!m_urls.contains(id))
        m_order.append(id);
    m_urls.insert(id, url);
}

void CwBackdropStore::put(qint64 titleId, const QString &url)
{
    const QString trimmed = url.trimmed();
    if (titleId <= 0 || trimmed.isEmpty())
        return;
    set(QString::number(titleId), trimmed);
    scheduleFlush();
}

QString CwBackdropStore::urlFor(qint64 titleId) const
{
    return m_urls.value(QString::number(titleId));
}

void CwBackdropStore::scheduleFlush()
{
    if (!m_flushTimer) {
        m_flushTimer = m_clock->createTimer(this);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer, &ClockTimer::timeout, this, &CwBackdropStore::flush);
    }
    // Starting again moves the deadline: puts at 0, 300 and 700 ms lead to one write at 1300 ms.
    m_flushTimer->start(kFlushDelayMs);
}

void CwBackdropStore::flush()
{
    if (m_flushTimer)
        m_flushTimer->stop();
    // Before the stored map is read, a write would drop the stored entries.
    if (!m_loaded)
        return;
    QStringList pieces;
    pieces.reserve(m_order.size());
    for (const QString &id : m_order) {
        // A tab inside a URL would split the entry on the next read.
        QString url = m_urls.value(id);
        url.remove(QLatin1Char('\t'));
        pieces << id + QLatin1Char('=') + url;
    }
    m_prefs->setString(QString::fromLatin1(kKey), pieces.join(QLatin1Char('\t')));
}
