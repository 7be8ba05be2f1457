#pragma once

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPrefs)

// The typed key-value store of the app: strings, string lists, integers, doubles and
// booleans in one JSON file, written atomically. Writes are coalesced for a short moment
// and always flushed before the store goes away, so a burst of writes costs one file write.
// The coalesced write runs on a writer thread of the store (the file can hold a cached answer
// of several megabytes): it writes a snapshot of the values, one write after the other, and
// flush() and the destructor first wait for a write in progress.
//
// A getter of the wrong type answers "absent" (and logs it) instead of converting, so a
// broken entry never poisons a caller. A file that cannot be read is moved aside as a
// backup and the store starts empty.
class Preferences : public QObject
{
    Q_OBJECT

public:
    enum class Type { String, StringList, Int, Double, Bool };

    // A store backed by the JSON file at `filePath`.
    explicit Preferences(const QString &filePath, QObject *parent = nullptr);
    // An in-memory store (tests, and the fallback when no data folder can be written).
    explicit Preferences(QObject *parent = nullptr);
    ~Preferences() override;

    // The default file: "preferences.json" in the application data folder.
    static QString defaultFilePath();

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] std::optional<Type> typeOf(const QString &key) const;

    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;

    // Conveniences with a default for an absent (or mistyped) entry.
    [[nodiscard]] QString string(const QString &key, const QString &fallback = {}) const;
    [[nodiscard]] qint64 integer(const QString &key, qint64 fallback = 0) const;
    [[nodiscard]] bool boolean(const QString &key, bool fallback = false) const;

    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    void removeAll(const QStringList &keys);
    void clear();

    // Writes pending changes now. Returns false when the file could not be written.
    bool flush();
    [[nodiscard]] bool isPersistent() const { return !m_filePath.isEmpty(); }
    [[nodiscard]] QString filePath() const { return m_filePath; }
    // Where a corrupt file was moved on load; empty when the file was fine.
    [[nodiscard]] QString backupPath() const { return m_backupPath; }
    // True when the file is there but could not be opened: the store then runs on defaults
    // and never writes, so the file is found as it was once it can be read again.
    [[nodiscard]] bool fileUnreadable() const { return m_fileUnreadable; }

Q_SIGNALS:
    // Emitted after every change, with the key (empty after clear()).
    void changed(const QString &key);

private:
    struct Entry
    {
        Type type;
        QVariant value;
    };

    using Entries = QHash<QString, Entry>;

    void load();
    void put(const QString &key, Type type, QVariant value);
    void scheduleFlush();
    // The timer's write: a snapshot of the values written on the writer thread.
    void flushInBackground();
    // Writes `entries` to `path` atomically; callable from any thread.
    static bool writeFile(const QString &path, const Entries &entries);
    template<typename T>
    std::optional<T> get(const QString &key, Type type) const;

    QString m_filePath;
    QString m_backupPath;
    bool m_fileUnreadable = false;
    Entries m_entries;
    QTimer m_flushTimer;
    bool m_dirty = false;
    // One thread: snapshots reach the file in the order they were taken.
    QThreadPool m_writer;
    // Set by the writer thread when a snapshot could not be written; the values are then
    // written again.
    std::atomic<bool> m_backgroundWriteFailed{false};
};
