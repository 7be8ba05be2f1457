/*
 * Remembers, for each user, which continue-watching items are hidden, as an ordered list of id
 * strings in m_sets backed by one preference entry per user. hide() and unhide() change the list
 * in memory, emit changed() and then write it out, while init() and reload() bring the stored list
 * in. The ids come from buildId() or buildIdFromParts(), whose formats must agree because items
 * are matched by exact text.
 */
#include "cw_hidden_store.h"

#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

#include <cmath>

namespace {

// The first occurrence keeps its place: a, b, a becomes a, b.
QStringList deduplicated(const QStringList &list)
{
    QStringList out;
    for (const QString &s : list) {
        if (!out.contains(s))
            out.append(s);
    }
    return out;
}

} // namespace

CwHiddenStore::CwHiddenStore(Preferences *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

QString CwHiddenStore::storeKey(qint64 userId)
{
    return QStringLiteral("cw_hidden_") + QString::number(userId);
}

std::optional<QStringList> CwHiddenStore::readStored(qint64 userId) const
{
    const QString key = storeKey(userId);
    if (!m_prefs->contains(key))
        return QStringList();
    // A value of another type is logged by Preferences and reads as an empty list.
    return deduplicated(m_prefs->getStringList(key).value_or(QStringList()));
}

// Replaces what is in memory for the user; reload() merges instead.
void CwHiddenStore::init(qint64 userId)
{
    const auto stored = readStored(userId);
    if (!stored) {
        m_sets.insert(userId, {});
        return;
    }
    m_sets.insert(userId, *stored);
    Q_EMIT changed();
}

void CwHiddenStore::reload(qint64 userId)
{
    const auto stored = readStored(userId);
    if (!stored)
        return;
    // Stored ids come first, then those only in memory: stored 1, 2 and memory 2, 3 give 1, 2, 3.
    // The result is not written back.
    QStringList merged = *stored;
    for (const QString &id : m_sets.value(userId)) {
        if (!merged.contains(id))
            merged.append(id);
    }
    m_sets.insert(userId, merged);
    Q_EMIT changed();
}

QStringList CwHiddenStore::snapshot(qint64 userId) const
{
    return m_sets.value(userId);
}

bool CwHiddenStore::isHidden(qint64 userId, const QString &id) const
{
    // A user whose list is not loaded has nothing hidden here; the preferences are not consulted.
    const auto it = m_sets.constFind(userId);
    return it != m_sets.cend() && it->contains(id);
}

void CwHiddenStore::hide(qint64 userId, const QString &id)
{
    // A user whose list was never loaded starts from the stored list: writing a set made of
    // this one id would drop every item hidden in earlier runs.
    if (!m_sets.contains(userId))
        m_sets.insert(userId, readStored(userId).value_or(QStringList()));
    // Do not use this reference after changed() is emitted: a slot may add another user to m_sets
    // and move the lists.
    QStringList &set = m_sets[userId];
    if (set.contains(id))
        return;
    set.append(id);
    Q_EMIT changed();
    write(userId);
}

void CwHiddenStore::unhide(qint64 userId, const QString &id)
{
    auto it = m_sets.find(userId);
    // Acts only on a list already in memory; without a match there is no signal and no write.
    if (it == m_sets.end() || !it->contains(id))
        return;
    it->removeAll(id);
    Q_EMIT changed();
    write(userId);
}

void CwHiddenStore::write(qint64 userId)
{
    m_prefs->setStringList(storeKey(userId), m_sets.value(userId));
}

QString CwHiddenStore::buildId(const QJsonObject &row)
{
    QString id = JsonRead::text(row.value(QStringLiteral("id")));
    const QJsonValue isSeries = row.value(QStringLiteral("is_series"));
    // Only the number 1 marks a series; a boolean true does not. Id 12 with episode 34 gives
    // "12::34", and "dl:12::34" when it comes from downloads.
    if (isSeries.isDouble() && isSeries.toDouble() == 1) {
        const QJsonValue ep = row.value(QStringLiteral("episode_id"));
        qint64 episodeId = 0;
        if (ep.isDouble()) {
            // Only a whole number is an episode id; 3.5 is not.
            episodeId = JsonRead::integerFrom(ep.toDouble()).value_or(0);
        } else {
            bool ok = false;
            // Text that is not a whole number leaves the episode at 0, so no suffix is added.
            const qint64 n = JsonRead::text(ep).trimmed().toLongLong(&ok);
            if (ok)
                episodeId = n;
        }
        if (episodeId > 0)
            id += QStringLiteral("::") + QString::number(episodeId);
    }
    const QJsonValue fromDownloads = row.value(QStringLiteral("from_downloads"));
    if (fromDownloads.isBool() && fromDownloads.toBool())
        id.prepend(QStringLiteral("dl:"));
    return id;
}

QString CwHiddenStore::buildIdFromParts(qint64 titleId, std::optional<qint64> episodeId, bool isSeries, bool offline)
{
    QString id = QString::number(titleId);
    // A missing episode or one below 1 leaves the plain title id, as in buildId().
    if (isSeries && episodeId && *episodeId >= 1)
        id += QStringLiteral("::") + QString::number(*episodeId);
    if (offline)
        id.prepend(QStringLiteral("dl:"));
    return id;
}
