#include "links_cache.h"

#include "data/models/link_rules.h"

#include "data/api/api_exception.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcLinksCache, "nivra.title.links")

namespace {

QHash<Preferences *, LinksCache *> &registry()
{
    static QHash<Preferences *, LinksCache *> r;
    return r;
}

} // namespace

LinksCache::LinksCache(Preferences *prefs, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock ? clock : Clock::system())
{
}

LinksCache::~LinksCache()
{
    if (m_savePending)
        saveNow();
    for (auto it = registry().begin(); it != registry().end();) {
        if (it.value() == this)
            it = registry().erase(it);
        else
            ++it;
    }
}

LinksCache *LinksCache::shared(Preferences *prefs, Clock *clock)
{
    if (!prefs)
        return nullptr;
    if (LinksCache *existing = registry().value(prefs))
        return existing;
    // Owned by the store it writes to, so it never outlives it.
    auto *cache = new LinksCache(prefs, clock, prefs);
    registry().insert(prefs, cache);
    return cache;
}

void LinksCache::ensureDiskLoaded()
{
    if (m_diskLoaded)
        return;
    m_diskLoaded = true;
    if (!m_prefs)
        return;
    const QString text = m_prefs->string(kPreferenceKey);
    if (text.isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcLinksCache) << "⚠️ stored links cache unreadable; starting empty";
        return;
    }
    const QJsonObject stored = doc.object();
    // QJsonObject keeps its members sorted by name; the age of an entry is its place in the
    // stored text, so the top-level keys are read in text order by a small scan.
    const QStringList storedKeys = [&] {
        QStringList keys;
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        QString current;
        bool expectKey = false;
        for (const QChar ch : text) {
            if (inString) {
                if (escaped) {
                    escaped = false;
                    current.append(ch);
                } else if (ch == QLatin1Char('\\')) {
                    escaped = true;
                    current.append(ch);
                } else if (ch == QLatin1Char('"')) {
                    inString = false;
                    if (depth == 1 && expectKey) {
                        const QJsonDocument k = QJsonDocument::fromJson(QStringLiteral("[\"%1\"]").arg(current).toUtf8());
                        keys.append(k.array().at(0).toString());
                        expectKey = false;
                    }
                } else {
                    current.append(ch);
                }
                continue;
            }
            if (ch == QLatin1Char('"')) {
                inString = true;
                current.clear();
            } else if (ch == QLatin1Char('{') || ch == QLatin1Char('[')) {
                ++depth;
                if (depth == 1)
                    expectKey = true;
            } else if (ch == QLatin1Char('}') || ch == QLatin1Char(']')) {
                --depth;
            } else if (ch == QLatin1Char(',') && depth == 1) {
                expectKey = true;
            }
        }
        return keys;
    }();
    for (const QString &key : storedKeys) {
        const QJsonValue value = stored.value(key);
        if (!value.isObject() || m_entries.contains(key))
            continue;
        if (!LinkRules::isUsableAnswer(value.toObject()))
            continue;
        m_entries.insert(key, value.toObject());
        m_order.append(key);
    }
    trim();
}

std::optional<QJsonObject> LinksCache::get(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

bool LinksCache::put(const QString &key, const QJsonObject &answer)
{
    if (!LinkRules::isUsableAnswer(answer))
        return false;
    if (!m_entries.contains(key))
        m_order.append(key);
    m_entries.insert(key, answer);
    trim();
    scheduleSave();
    return true;
}

void LinksCache::trim()
{
    while (m_order.size() > kCapacity)
        m_entries.remove(m_order.takeFirst());
}

// The first fetch of a key asks the server and fills the flight; every later fetch of that key
// awaits the flight itself, never the first fetch's task: a QCoro task hands its result to one
// awaiter only (it moves it out), so a second awaiter of the same task is given an empty object.
// Each asker copies the one answer, or rethrows the one failure, whenever and in whatever order
// its own task is awaited.
class LinksCache::Flight
{
public:
    struct Landing
    {
        std::shared_ptr<Flight> flight;

        [[nodiscard]] bool await_ready() const noexcept { return flight->m_landed; }
        void await_suspend(std::coroutine_handle<> waiter) { flight->m_waiters.push_back(waiter); }
        QJsonObject await_resume() const
        {
            if (flight->m_failure)
                std::rethrow_exception(flight->m_failure);
            return flight->m_answer;
        }
    };

    void land(QJsonObject answer, std::exception_ptr failure)
    {
        m_answer = std::move(answer);
        m_failure = std::move(failure);
        m_landed = true;
        // Taken first: a waiter resumed here may ask for the same key again, which starts a new
        // flight and never touches this list.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

private:
    bool m_landed = false;
    QJsonObject m_answer;
    std::exception_ptr m_failure;
    std::vector<std::coroutine_handle<>> m_waiters;
};

QCoro::Task<QJsonObject> LinksCache::fetch(QString key, Loader loader)
{
    if (m_flights.contains(key))
        co_return co_await Flight::Landing{m_flights.value(key)};

    // Held by this frame and by each waiter, so the answer outlives the cache and every asker.
    const auto flight = std::make_shared<Flight>();
    m_flights.insert(key, flight);
    QPointer<LinksCache> self(this);
    QJsonObject answer;
    std::exception_ptr failure;
    try {
        answer = co_await loader();
        if (!LinkRules::isUsableAnswer(answer))
            throw ApiException(QStringLiteral("پاسخ لینک‌ها نامعتبر است"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (self->m_flights.value(key) == flight)
            self->m_flights.remove(key);
        if (!failure) {
            // Every entry added after the stored ones were merged, so a save never replaces them
            // with a partial map.
            self->ensureDiskLoaded();
            self->put(key, answer);
        }
    }
    // The cache is not touched past this point: a waiter resumed by the landing may end it.
    flight->land(answer, failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<> LinksCache::prefetch(QString key, Loader loader)
{
    ensureDiskLoaded();
    if (contains(key))
        co_return;
    try {
        co_await fetch(key, std::move(loader));
    } catch (const std::exception &) {
        // A prefetch is a hint: the picker fetches again when it opens.
    }
}

void LinksCache::scheduleSave()
{
    if (m_savePending)
        return;
    m_savePending = true;
    m_clock->singleShot(0, this, [this] {
        if (m_savePending)
            saveNow();
    });
}

void LinksCache::saveNow()
{
    m_savePending = false;
    if (!m_prefs)
        return;
    // Written by hand so the member order is the insertion order the capacity relies on.
    QByteArray text("{");
    bool first = true;
    for (const QString &key : std::as_const(m_order)) {
        if (!first)
            text.append(',');
        first = false;
        text.append(QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        text.append(':');
        text.append(QJsonDocument(m_entries.value(key)).toJson(QJsonDocument::Compact));
    }
    text.append('}');
    m_prefs->setString(kPreferenceKey, QString::fromUtf8(text));
    ++m_saveCount;
}
