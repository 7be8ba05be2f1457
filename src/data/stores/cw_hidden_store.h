#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <optional>

class Preferences;

// The continue-watching items each user removed from the row, stored per user under
// "cw_hidden_<user>" as a string list in the order they were hidden. Listeners hear every
// change of any user's set.
class CwHiddenStore : public QObject
{
    Q_OBJECT

public:
    explicit CwHiddenStore(Preferences *prefs, QObject *parent = nullptr);

    static QString storeKey(qint64 userId);

    // Replaces the user's set with the stored list.
    void init(qint64 userId);
    // Adds the stored list to the user's set (ids hidden only in memory stay).
    void reload(qint64 userId);
    [[nodiscard]] QStringList snapshot(qint64 userId) const;
    [[nodiscard]] bool isHidden(qint64 userId, const QString &id) const;
    // Hiding for a user not loaded yet adds to the stored list, never replaces it.
    void hide(qint64 userId, const QString &id);
    // Only changes a set that was loaded or hidden into in this process.
    void unhide(qint64 userId, const QString &id);

    // The identity of a continue-watching row: the title id, "<title>::<episode>" for a series
    // row with an episode, and "dl:" in front for a row of a downloaded file.
    static QString buildId(const QJsonObject &row);
    static QString buildIdFromParts(qint64 titleId, std::optional<qint64> episodeId, bool isSeries, bool offline = false);

Q_SIGNALS:
    void changed();

private:
    std::optional<QStringList> readStored(qint64 userId) const;
    void write(qint64 userId);

    Preferences *m_prefs;
    QHash<qint64, QStringList> m_sets;
};
