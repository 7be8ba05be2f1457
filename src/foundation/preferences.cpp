#include "preferences.h"

#include "file_set_aside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPrefs, "nivra.prefs")

namespace {

constexpr int kFormatVersion = 1;
constexpr int kFlushDelayMs = 150;

QString typeName(Preferences::Type t)
{
    switch (t) {
    case Preferences::Type::String: return QStringLiteral("string");
    case Preferences::Type::StringList: return QStringLiteral("stringList");
    case Preferences::Type::Int: return QStringLiteral("int");
    case Preferences::Type::Double: return QStringLiteral("double");
    case Preferences::Type::Bool: return QStringLiteral("bool");
    }
    return {};
}

std::optional<Preferences::Type> typeFromName(const QString &n)
{
    for (auto t : {Preferences::Type::String, Preferences::Type::StringList, Preferences::Type::Int,
                   Preferences::Type::Double, Preferences::Type::Bool}) {
        if (typeName(t) == n)
            return t;
    }
    return std::nullopt;
}

} // namespace

Preferences::Preferences(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flushInBackground(); });
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(5000);
    load();
}

Preferences::Preferences(QObject *parent)
    : Preferences(QString(), parent)
{
}

Preferences::~Preferences()
{
    // Waits for a background write, then writes what is left: nothing set is lost at exit.
    flush();
}

QString Preferences::defaultFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("preferences.json"));
}

void Preferences::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.exists())
        return;

    QString problem;
    QJsonObject entries;
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened (its permissions, a lock) may well be healthy: it is
        // left where it is, the store runs on defaults, and nothing is written over it, so
        // the settings come back once it can be read again.
        m_fileUnreadable = true;
        qCWarning(lcPrefs).noquote() << "Preferences: cannot open" << m_filePath << "(" + file.errorString()
                                     + "); running on defaults and leaving the file as it is";
        return;
    }
    {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
        file.close();
        if (err.error != QJsonParseError::NoError)
            problem = err.errorString();
        else if (!doc.isObject() || !doc.object().value(QStringLiteral("entries")).isObject())
            problem = QStringLiteral("unexpected layout");
        else
            entries = doc.object().value(QStringLiteral("entries")).toObject();
    }

    if (!problem.isEmpty()) {
        // Keep the unreadable file for inspection; the store starts empty.
        // Never over an earlier copy: two failures in the same second keep both.
        m_backupPath = FileSetAside::freeBackupPath(m_filePath, QDateTime::currentDateTimeUtc());
        if (!QFile::rename(m_filePath, m_backupPath)) {
            QFile::copy(m_filePath, m_backupPath);
            QFile::remove(m_filePath);
        }
        qCWarning(lcPrefs) << "Preferences: could not read" << m_filePath << "(" << problem
                           << "); kept it as" << m_backupPath << "and started empty";
        return;
    }

    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        const auto type = typeFromName(e.value(QStringLiteral("type")).toString());
        const QJsonValue v = e.value(QStringLiteral("value"));
        if (!type) {
            qCWarning(lcPrefs) << "Preferences: dropped entry of unknown type" << it.key();
            continue;
        }
        QVariant value;
        bool ok = true;
        switch (*type) {
        case Type::String:
            ok = v.isString();
            value = v.toString();
            break;
        case Type::StringList: {
            ok = v.isArray();
            QStringList list;
            for (const auto &item : v.toArray()) {
                ok = ok && item.isString();
                list << item.toString();
            }
            value = list;
            break;
        }
        case Type::Int: {
            // Integers are kept as decimal text so that 64-bit values survive exactly.
            qint64 n = v.toString().toLongLong(&ok);
            value = n;
            break;
        }
        case Type::Double:
            ok = v.isDouble();
            value = v.toDouble();
            break;
        case Type::Bool:
            ok = v.isBool();
            value = v.toBool();
            break;
        }
        if (!ok) {
            qCWarning(lcPrefs) << "Preferences: dropped malformed entry" << it.key();
            continue;
        }
        m_entries.insert(it.key(), Entry{*type, value});
    }
}

bool Preferences::flush()
{
    m_flushTimer.stop();
    m_writer.waitForDone();
    if (m_backgroundWriteFailed.exchange(false))
        m_dirty = true;
    if (!m_dirty || m_filePath.isEmpty()) {
        m_dirty = false;
        return true;
    }
    if (m_fileUnreadable) {
        // This run's changes stay in memory: writing would replace the settings it could not read.
        m_dirty = false;
        return false;
    }
    if (!writeFile(m_filePath, m_entries)) {
        scheduleFlush(); // try again shortly; the values stay in memory meanwhile
        return false;
    }
    m_dirty = false;
    return true;
}

void Preferences::flushInBackground()
{
    if (!m_dirty || m_filePath.isEmpty() || m_fileUnreadable) {
        m_dirty = false;
        return;
    }
    m_dirty = false;
    // The writer gets a table of its own, sharing only the texts. Sharing the table too, this
    // thread would go on changing it in place as soon as the writer let go of it, and only Qt's
    // relaxed look at the reference count stood between the writer's last read and that write
    // (ThreadSanitizer reports it as a race); the copy costs a few dozen entries.
    Entries snapshot = m_entries;
    snapshot.detach();
    const QString path = m_filePath;
    m_writer.start([this, snapshot, path] {
        if (writeFile(path, snapshot))
            return;
        m_backgroundWriteFailed.store(true);
        // The destructor waits for this task, so the store is alive here; the queued call is
        // dropped if the store is gone by the time it would run.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_backgroundWriteFailed.exchange(false)) {
                    m_dirty = true;
                    scheduleFlush(); // try again shortly; the values stay in memory meanwhile
                }
            },
            Qt::QueuedConnection);
    });
}

bool Preferences::writeFile(const QString &path, const Entries &entries)
{
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QJsonObject e;
        e.insert(QStringLiteral("type"), typeName(it->type));
        switch (it->type) {
        case Type::String: e.insert(QStringLiteral("value"), it->value.toString()); break;
        case Type::StringList: e.insert(QStringLiteral("value"), QJsonArray::fromStringList(it->value.toStringList())); break;
        case Type::Int: e.insert(QStringLiteral("value"), QString::number(it->value.toLongLong())); break;
        case Type::Double: e.insert(QStringLiteral("value"), it->value.toDouble()); break;
        case Type::Bool: e.insert(QStringLiteral("value"), it->value.toBool()); break;
        }
        object.insert(it.key(), e);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormatVersion);
    root.insert(QStringLiteral("entries"), object);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPrefs) << "Preferences: cannot write" << path << file.errorString();
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qCWarning(lcPrefs) << "Preferences: cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool Preferences::contains(const QString &key) const
{
    return m_entries.contains(key);
}

QStringList Preferences::keys() const
{
    return m_entries.keys();
}

std::optional<Preferences::Type> Preferences::typeOf(const QString &key) const
{
    auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return it->type;
}

template<typename T>
std::optional<T> Preferences::get(const QString &key, Type type) const
{
    auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    if (it->type != type) {
        qCWarning(lcPrefs) << "Preferences: entry" << key << "is a" << typeName(it->type) << "not a"
                           << typeName(type) << "- read as absent";
        return std::nullopt;
    }
    return it->value.value<T>();
}

std::optional<QString> Preferences::getString(const QString &key) const { return get<QString>(key, Type::String); }
std::optional<QStringList> Preferences::getStringList(const QString &key) const { return get<QStringList>(key, Type::StringList); }
std::optional<qint64> Preferences::getInt(const QString &key) const { return get<qint64>(key, Type::Int); }
std::optional<double> Preferences::getDouble(const QString &key) const { return get<double>(key, Type::Double); }
std::optional<bool> Preferences::getBool(const QString &key) const { return get<bool>(key, Type::Bool); }

QString Preferences::string(const QString &key, const QString &fallback) const { return getString(key).value_or(fallback); }
qint64 Preferences::integer(const QString &key, qint64 fallback) const { return getInt(key).value_or(fallback); }
bool Preferences::boolean(const QString &key, bool fallback) const { return getBool(key).value_or(fallback); }

void Preferences::put(const QString &key, Type type, QVariant value)
{
    m_entries.insert(key, Entry{type, std::move(value)});
    scheduleFlush();
    Q_EMIT changed(key);
}

void Preferences::setString(const QString &key, const QString &value) { put(key, Type::String, value); }
void Preferences::setStringList(const QString &key, const QStringList &value) { put(key, Type::StringList, value); }
void Preferences::setInt(const QString &key, qint64 value) { put(key, Type::Int, value); }
void Preferences::setDouble(const QString &key, double value) { put(key, Type::Double, value); }
void Preferences::setBool(const QString &key, bool value) { put(key, Type::Bool, value); }

void Preferences::remove(const QString &key)
{
    if (m_entries.remove(key) > 0) {
        scheduleFlush();
        Q_EMIT changed(key);
    }
}

void Preferences::removeAll(const QStringList &keys)
{
    for (const auto &k : keys)
        remove(k);
}

void Preferences::clear()
{
    m_entries.clear();
    scheduleFlush();
    Q_EMIT changed(QString());
}

void Preferences::scheduleFlush()
{
    m_dirty = true;
    if (!m_filePath.isEmpty() && !m_flushTimer.isActive())
        m_flushTimer.start();
}
