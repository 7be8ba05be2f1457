/*
 * Finds portrait URLs for actors by looking their names up as page titles on the Persian and
 * English Wikipedia. photoFor() answers from the memo or the saved map, and otherwise queues the
 * actor behind a short timer so that many callers share few requests. The timer leads through
 * flush() to runFlush(), which splits the queue by script. resolveBatch() then sends titles
 * through query() and passes results to complete(), which wakes the callers. m_flushing keeps
 * flushes from overlapping, and m_settled holds the ids finished in the current one. Look-ups that
 * got a usable reply are saved when the flush ends; failed ones are not.
 */
#include "actor_photo_store.h"

#include "foundation/clock.h"
#include "foundation/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <QCoroNetworkReply>
#include <QCoroSignal>

Q_LOGGING_CATEGORY(lcActorPhotos, "nivra.actorphotos")

// One actor's answer, shared by every caller that asks for the same id.
class ActorPhotoAnswer : public QObject
{
    Q_OBJECT

public:
    bool done = false;
    // Empty both when no portrait exists and when the look-up failed; a waiting caller cannot tell
    // the two apart.
    std::optional<QString> url;

    void settle(const std::optional<QString> &value)
    {
        // The first answer stands. A later call changes nothing and emits nothing.
        if (done)
            return;
        // Both fields are set before the signal, so a caller woken by it reads the final value.
        done = true;
        url = value;
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

namespace
{

const QString kUserAgentPrefix = QStringLiteral("NivraWindows/1.0.0 (Nivra movie app; ");

// Makes two spellings of a name comparable: "Ann  Lee Jr." becomes "ann lee jr". Dots go before
// the spaces are collapsed, so "A . B" ends as "a b" and not with a double space.
QString normaliseForCompare(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = text.toLower();
    s.remove(QLatin1Char('.'));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

bool containsActorWord(const QString &lowered)
{
    return lowered.contains(QLatin1String("actor")) || lowered.contains(QLatin1String("actress"))
        || lowered.contains(QStringLiteral("بازیگر")) || lowered.contains(QStringLiteral("هنرپیشه"));
}

// The keys of a flat JSON object in the order they stand in the text (QJsonObject sorts them).
QStringList orderedKeys(const QByteArray &json)
{
    // A small scanner rather than a parser: it tracks the nesting depth and takes a string as a
    // key only at depth 1, after the opening brace or a comma. For {"7":"u","12":""} it returns 7,
    // 12, while QJsonObject would give 12 first.
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype j = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            while (j < json.size() && json.at(j) != '"')
                j += json.at(j) == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                // Wrapping the raw literal in a one-element array lets Qt decode its escapes.
                const QJsonDocument doc = QJsonDocument::fromJson('[' + json.mid(i, j - i + 1) + ']');
                keys.append(doc.array().at(0).toString());
                expectKey = false;
            }
            // Jumping to the closing quote keeps braces and commas inside strings from being
            // counted.
            i = j;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// A text as a JSON string literal.
QByteArray jsonString(const QString &text)
{
    // QJsonDocument holds an array or an object but not a bare string, so the text is put in an
    // array and the two brackets are cut off again.
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

} // namespace

// The initialisers depend on the member order: m_clock reads m_options, because the parameter has
// been moved from by then, and m_flushTimer needs m_clock.
ActorPhotoStore::ActorPhotoStore(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : Clock::system())
    , m_nam(new QNetworkAccessManager(this))
    , m_flushTimer(m_clock->createTimer(this))
{
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &ClockTimer::timeout, this, &ActorPhotoStore::flush);
}

ActorPhotoStore::~ActorPhotoStore()
{
    // Callers still waiting get "none" rather than hanging on a store that is gone.
    for (const auto &answer : std::as_const(m_waiting))
        answer->settle(std::nullopt);
}

QString ActorPhotoStore::defaultWikiApiUrl()
{
    // A variable that is set but blank counts as unset.
    const QString env = qEnvironmentVariable("NIVRA_WIKI_API_URL").trimmed();
    return env.isEmpty() ? QString::fromUtf8(NIVRA_DEFAULT_WIKI_API_URL) : env;
}

QUrl ActorPhotoStore::endpointFor(const QString &lang) const
{
    // Three forms are tried in turn: the placeholder, a language folder in the path, and a
    // Wikipedia host. With "fa", the host en.wikipedia.org becomes fa.wikipedia.org. An address of
    // another form is returned unchanged, so both languages then use the same endpoint.
    QString url = m_options.wikiApiUrl;
    if (url.contains(QLatin1String("{lang}")))
        return QUrl(url.replace(QLatin1String("{lang}"), lang));
    QUrl u(url);
    // A stand-in that keeps the language in the path: ".../wiki/fa/w/api.php".
    static const QRegularExpression langInPath(QStringLiteral("^(.*/)(fa|en)(/w/api\\.php)$"));
    const auto m = langInPath.match(u.path());
    if (m.hasMatch()) {
        u.setPath(m.captured(1) + lang + m.captured(3));
        return u;
    }
    static const QRegularExpression wikiHost(QStringLiteral("^[a-z-]+\\.wikipedia\\.org$"));
    if (wikiHost.match(u.host()).hasMatch())
        u.setHost(lang + u.host().mid(u.host().indexOf(QLatin1Char('.'))));
    return u;
}

// ---------------------------------------------------------------------------------------------
// Pure helpers

QString ActorPhotoStore::cleanName(const QString &name)
{
    // With Unicode properties on, \s also matches characters such as the no-break space.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = name.trimmed();
    return s.replace(spaces, QStringLiteral(" "));
}

QString ActorPhotoStore::stripParen(const QString &name)
{
    // Works anywhere in the name: "Ann (B) Lee" becomes "Ann Lee". The space put in place of the
    // match keeps the words apart, and trimming removes it at the ends. An unclosed parenthesis is
    // left alone.
    static const QRegularExpression paren(QStringLiteral("\\s*\\([^)]*\\)\\s*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString s = name;
    return s.replace(paren, QStringLiteral(" ")).trimmed();
}

bool ActorPhotoStore::isPersian(const QString &text)
{
    // One character of the Arabic block is enough, so a name in mixed script counts as Persian.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

bool ActorPhotoStore::titleCompatible(const QString &asked, const QString &found)
{
    const QString a = normaliseForCompare(asked);
    const QString f = normaliseForCompare(found);
    // Without this, two names that normalise to nothing would count as equal.
    if (a.isEmpty() || f.isEmpty())
        return false;
    if (a == f)
        return true;
    // The greedy first group makes the second one the last parenthesis of the title. Asked for
    // "Ann Lee", the title "Ann Lee (actress)" passes and "Ann Lee (singer)" does not.
    static const QRegularExpression disambiguated(QStringLiteral("^(.*)\\(([^)]*)\\)\\s*$"),
                                                  QRegularExpression::UseUnicodePropertiesOption
                                                      | QRegularExpression::DotMatchesEverythingOption);
    const auto m = disambiguated.match(found);
    if (!m.hasMatch())
        return false;
    return normaliseForCompare(m.captured(1)) == a && containsActorWord(m.captured(2).toLower());
}

// Guards against namesakes: the page description must call the person an actor, in the language of
// the asked title, and the page title must fit the name. The comparison uses the title as asked,
// so a redirect to a page with a different name is refused.
bool ActorPhotoStore::accept(const QString &askedTitle, const QJsonObject &page)
{
    // The presence of the key decides, whatever its value: MediaWiki may send it as an empty
    // string.
    if (page.contains(QStringLiteral("missing")) || page.contains(QStringLiteral("invalid")))
        return false;
    const QString description = page.value(QStringLiteral("description")).toString().toLower();
    if (isPersian(askedTitle)) {
        if (!description.contains(QStringLiteral("بازیگر")) && !description.contains(QStringLiteral("هنرپیشه")))
            return false;
    } else if (!description.contains(QLatin1String("actor")) && !description.contains(QLatin1String("actress"))) {
        return false;
    }
    return titleCompatible(askedTitle, page.value(QStringLiteral("title")).toString());
}

// Follows the renames the wiki reports, so that a title as sent can be matched to the page that
// came back: "ann lee" may be normalised to "Ann lee" and then redirected to "Ann Lee".
QString ActorPhotoStore::resolveTitle(const QJsonObject &result, const QString &title)
{
    QString current = title;
    // The second round catches a redirect listed before the one that leads to it. The fixed limit
    // also ends a circular chain.
    for (int round = 0; round < 2; ++round) {
        for (const QString &listName : {QStringLiteral("normalized"), QStringLiteral("redirects")}) {
            for (const QJsonValue &entry : result.value(listName).toArray()) {
                const QJsonObject e = entry.toObject();
                if (e.value(QStringLiteral("from")).toString() == current)
                    current = e.value(QStringLiteral("to")).toString();
            }
        }
    }
    return current;
}

QHash<QString, QJsonObject> ActorPhotoStore::indexPages(const QJsonObject &result)
{
    // Keyed by the final title, the form resolveTitle() returns. Entries without a title are left
    // out.
    QHash<QString, QJsonObject> pages;
    const QJsonValue raw = result.value(QStringLiteral("pages"));
    // MediaWiki sends an object keyed by page id (formatversion 1) or a list (version 2).
    QJsonArray list;
    if (raw.isObject()) {
        const QJsonObject o = raw.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            list.append(it.value());
    } else if (raw.isArray()) {
        list = raw.toArray();
    }
    for (const QJsonValue &v : std::as_const(list)) {
        const QJsonObject page = v.toObject();
        const QString title = page.value(QStringLiteral("title")).toString();
        if (!title.isEmpty())
            pages.insert(title, page);
    }
    return pages;
}

// ---------------------------------------------------------------------------------------------
// Look-up

QCoro::Task<std::optional<QString>> ActorPhotoStore::photoFor(qint64 id, QString name, QString nameEn)
{
    if (id < 1)
        co_return std::nullopt;
    // Once an id is in the memo, the names passed in later calls are not looked at. A failed
    // look-up stays there too, so it is not repeated while this store lives.
    std::shared_ptr<ActorPhotoAnswer> answer = m_memo.value(id);
    if (!answer) {
        // The saved map must be in memory before anything can be added to it, or the next
        // persistDisk() would replace the stored entries with the new ones alone.
        if (!m_diskLoaded)
            loadDisk();
        answer = resolveNow(id, cleanName(name), cleanName(nameEn));
    }
    // An answer that is already settled has sent its signal, so waiting for it would never end.
    // After the wait only the local shared pointer is used, which stays valid even if the store
    // has been destroyed.
    if (!answer->done)
        co_await qCoro(answer.get(), &ActorPhotoAnswer::settled);
    co_return answer->url;
}

void ActorPhotoStore::loadDisk()
{
    // Set before reading, so an absent or unreadable value is not read again for each actor.
    m_diskLoaded = true;
    if (!m_options.preferences)
        return;
    const QByteArray text = m_options.preferences->string(QString::fromLatin1(kPreferenceKey)).toUtf8();
    if (text.isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    for (const QString &key : orderedKeys(text)) {
        // A repeated key is entered once, which keeps m_diskOrder free of duplicates and in step
        // with m_disk.
        if (m_disk.contains(key) || !o.contains(key))
            continue;
        const QJsonValue v = o.value(key);
        // A number is kept as its text; a value of any other type becomes "", which means known to
        // have no portrait.
        m_disk.insert(key, v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString());
        m_diskOrder.append(key);
    }
}

std::shared_ptr<ActorPhotoAnswer> ActorPhotoStore::resolveNow(qint64 id, const QString &name, const QString &nameEn)
{
    auto answer = std::make_shared<ActorPhotoAnswer>();
    // Stored before the answer is known, so a second request for the same id joins this one
    // instead of queuing again.
    m_memo.insert(id, answer);
    const QString key = QString::number(id);
    if (m_disk.contains(key)) {
        const QString url = m_disk.value(key);
        answer->settle(url.isEmpty() ? std::nullopt : std::optional<QString>(url));
        return answer;
    }
    // Without a name there is nothing to ask, so "none" is recorded as a final answer.
    if (name.isEmpty() && nameEn.isEmpty()) {
        answer->settle(std::nullopt);
        setDisk(id, QString());
        return answer;
    }
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [id](const PendingActor &p) { return p.id == id; }),
        m_pending.end());
    m_pending.append({id, name, nameEn});
    // A running timer is not restarted, so the wait counts from the first request: with the
    // default 160 ms, requests at 0 and 100 ms both go out at 160 ms.
    if (!m_flushTimer->isActive())
        m_flushTimer->start(m_options.collectMs);
    m_waiting.insert(id, answer);
    return answer;
}

void ActorPhotoStore::flush()
{
    // If the timer fires during a flush, the queue is left as it is; runFlush() starts the timer
    // again when it ends.
    if (m_flushing || m_pending.isEmpty())
        return;
    QCoro::connect(runFlush(), this, [] {});
}

// Runs one flush from the taken queue to the saved map. Actors requested meanwhile collect in the
// emptied m_pending and wait for the next flush.
QCoro::Task<> ActorPhotoStore::runFlush()
{
    QPointer<ActorPhotoStore> self(this);
    m_flushing = true;
    ++m_flushesStarted;
    m_settled.clear();
    const QList<PendingActor> taken = std::exchange(m_pending, {});

    QList<PendingActor> persian;
    QList<PendingActor> latin;
    for (const PendingActor &a : taken) {
        // An empty name counts as Latin, so an actor with only nameEn goes to the English wiki. A
        // Persian name with a Latin nameEn goes to both.
        if (!isPersian(a.name)) {
            latin.append(a);
        } else {
            persian.append(a);
            if (!a.nameEn.isEmpty() && !isPersian(a.nameEn))
                latin.append(a);
        }
    }

    bool failed = false;
    try {
        // QCoro tasks start when they are called, so both languages are under way before the first
        // wait.
        auto fa = resolveBatch(QStringLiteral("fa"), persian);
        auto en = resolveBatch(QStringLiteral("en"), latin);
        co_await std::move(fa);
        co_await std::move(en);
    } catch (const std::exception &e) {
        qCWarning(lcActorPhotos) << "portrait batch failed:" << e.what();
        failed = true;
    }
    // The store may have been destroyed during the waits; no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Callers whose actors were not reached would otherwise wait on. They get "none", unsaved, so
    // a later run can ask again.
    if (failed) {
        for (const PendingActor &a : taken) {
            if (!m_settled.contains(a.id))
                complete(a.id, std::nullopt, false);
        }
    }
    m_flushing = false;
    persistDisk();
    // Picks up requests whose timer fired while m_flushing was set.
    if (!m_pending.isEmpty() && !m_flushTimer->isActive())
        m_flushTimer->start(m_options.requeueMs);
}

// The parameters are taken by value because the coroutine uses them after it has been suspended.
QCoro::Task<> ActorPhotoStore::resolveBatch(QString lang, QList<PendingActor> actors)
{
    if (actors.isEmpty())
        co_return;
    QPointer<ActorPhotoStore> self(this);
    const bool fa = lang == QLatin1String("fa");

    // Runs parallel to actors: titlesOf.at(i) holds the titles to try for actors.at(i), the full
    // name first. "Ann Lee (actor)" gives that title and "Ann Lee"; a plain name gives one.
    QList<QStringList> titlesOf;
    QStringList allTitles;
    for (const PendingActor &a : std::as_const(actors)) {
        const QString base = fa ? a.name : (a.nameEn.isEmpty() ? a.name : a.nameEn);
        QStringList titles;
        for (const QString &t : {cleanName(base), stripParen(cleanName(base))}) {
            if (!t.isEmpty() && !titles.contains(t))
                titles.append(t);
        }
        titlesOf.append(titles);
        for (const QString &t : std::as_const(titles)) {
            // Actors with the same name share one title in the request.
            if (!allTitles.contains(t))
                allTitles.append(t);
        }
    }

    // Chunks go out one after another: 45 titles make requests of 20, 20 and 5.
    for (qsizetype start = 0; start < allTitles.size(); start += kTitlesPerRequest) {
        const QStringList chunk = allTitles.mid(start, kTitlesPerRequest);
        const std::optional<QJsonObject> result = co_await query(lang, chunk);
        if (!self)
            co_return;
        const QHash<QString, QJsonObject> pages = result ? indexPages(*result) : QHash<QString, QJsonObject>{};
        for (qsizetype i = 0; i < actors.size(); ++i) {
            const PendingActor &actor = actors.at(i);
            // Settled in an earlier chunk or by the other language's batch; the first result
            // stands.
            if (m_settled.contains(actor.id))
                continue;
            QStringList inChunk;
            for (const QString &t : titlesOf.at(i)) {
                if (chunk.contains(t))
                    inChunk.append(t);
            }
            if (inChunk.isEmpty())
                continue;
            // No usable reply says nothing about the actor, so "none" is given but not saved.
            if (!result) {
                complete(actor.id, std::nullopt, false);
                continue;
            }
            std::optional<QString> url;
            for (const QString &title : std::as_const(inChunk)) {
                const QJsonObject page = pages.value(resolveTitle(*result, title));
                if (page.isEmpty() || !accept(title, page))
                    continue;
                const QString source
                    = page.value(QStringLiteral("thumbnail")).toObject().value(QStringLiteral("source")).toString();
                // An accepted page without a picture does not end the search; the next title may
                // have one.
                if (!source.isEmpty()) {
                    url = source;
                    break;
                }
            }
            // Saved even without a URL: the wiki did reply, and the empty entry spares later runs
            // the request.
            complete(actor.id, url, true);
        }
    }
}

QCoro::Task<std::optional<QJsonObject>> ActorPhotoStore::query(QString lang, const QStringList &titles)
{
    QUrl url = endpointFor(lang);
    // Starts from the endpoint's own query, so parameters already in the address are kept.
    QUrlQuery q(url);
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("query"));
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    q.addQueryItem(QStringLiteral("prop"), QStringLiteral("pageimages|description"));
    q.addQueryItem(QStringLiteral("piprop"), QStringLiteral("thumbnail"));
    q.addQueryItem(QStringLiteral("pithumbsize"), QStringLiteral("500"));
    q.addQueryItem(QStringLiteral("redirects"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("titles"), titles.join(QLatin1Char('|')));
    // "|", "&", "+" and "=" inside titles must reach the wiki as data, not as syntax.
    QString encoded;
    for (const auto &[k, v] : q.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        // "A & B" is sent as "A%20%26%20B"; a bare "&" would end the titles parameter.
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(k)) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(v));
    }
    url.setQuery(encoded, QUrl::StrictMode);

    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, kUserAgentPrefix + m_options.userAgentSite + QLatin1Char(')'));
    ++m_requestsSent;
    // Both objects are released with deleteLater(), since one of them may still be inside its own
    // signal when this coroutine resumes.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_nam->get(req),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    std::unique_ptr<ClockTimer, void (*)(ClockTimer *)> timer(m_clock->createTimer(nullptr),
                                                              [](ClockTimer *t) { t->deleteLater(); });
    timer->setSingleShot(true);
    QPointer<QNetworkReply> guard(reply.get());
    // Aborting makes the reply finish, which ends the wait below; a timeout thus takes the same
    // path as other network errors.
    connect(timer.get(), &ClockTimer::timeout, reply.get(), [guard] {
        if (guard)
            guard->abort();
    });
    timer->start(m_options.requestTimeoutMs);
    co_await reply.get();
    timer->stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A request that failed before an HTTP status arrived has no such attribute, and toInt() turns
    // that into 0.
    if (status != 200) {
        qCDebug(lcActorPhotos) << "look-up" << lang << "gave status" << status << reply->error();
        co_return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    // An error reply from the API can have status 200 but no "query" object; it counts as a failed
    // look-up.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("query")).isObject())
        co_return std::nullopt;
    co_return doc.object().value(QStringLiteral("query")).toObject();
}

// Ends the look-up of one id: marks it for this flush, wakes its callers and, if saved is true,
// records the result. Pass false when the wiki gave no usable reply.
void ActorPhotoStore::complete(qint64 id, const std::optional<QString> &url, bool saved)
{
    m_settled.insert(id);
    if (auto answer = m_waiting.take(id))
        answer->settle(url);
    if (!m_memo.contains(id)) {
        auto done = std::make_shared<ActorPhotoAnswer>();
        done->settle(url);
        m_memo.insert(id, done);
    }
    if (saved)
        setDisk(id, url.value_or(QString()));
}

void ActorPhotoStore::setDisk(qint64 id, const QString &url)
{
    const QString key = QString::number(id);
    // A known key keeps its place, so the order reflects the first addition and not the last
    // change. This changes memory only; persistDisk() does the writing.
    if (!m_disk.contains(key))
        m_diskOrder.append(key);
    m_disk.insert(key, url);
    m_dirty = true;
}

void ActorPhotoStore::persistDisk()
{
    if (!m_dirty || !m_options.preferences)
        return;
    m_dirty = false;
    // The entries added first go first: with 4003 keys, three are dropped from both the list and
    // the map.
    while (m_diskOrder.size() > kMaxSaved)
        m_disk.remove(m_diskOrder.takeFirst());
    // Written by hand so the order of addition survives the round trip (QJsonObject sorts keys).
    QByteArray text = "{";
    for (const QString &key : std::as_const(m_diskOrder)) {
        // A size above 1 means an entry already follows the opening brace.
        if (text.size() > 1)
            text.append(',');
        text.append(jsonString(key)).append(':').append(jsonString(m_disk.value(key)));
    }
    text.append('}');
    m_options.preferences->setString(QString::fromLatin1(kPreferenceKey), QString::fromUtf8(text));
}

#include "actor_photo_store.moc"
