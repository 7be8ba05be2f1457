// The links cache over a real preference file: what it keeps (only usable answers), its
// capacity in memory and in the file, the merge of the stored entries (memory wins), a
// corrupt stored text, coalesced saves, the order that decides which answer is oldest, and
// fetches of one key on their way at once sharing one request.
#include "features/title/domain/links_cache.h"
#include "fake_clock.h"
#include "test_support.h"

#include "data/api/api_exception.h"
#include "foundation/preferences.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace nivra::test;

namespace {

QJsonObject answer(const QString &url)
{
    return QJsonObject{{QStringLiteral("links"), QJsonArray{QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("quality"), QStringLiteral("720p")}}}},
                       {QStringLiteral("subtitle_url"), QString()}};
}

LinksCache::Loader returning(QJsonObject value)
{
    return [value]() -> QCoro::Task<QJsonObject> { co_return value; };
}

// The keys of the stored text, in the order written.
QStringList storedKeys(const Preferences &prefs)
{
    const QString text = prefs.string(QStringLiteral("nivra_links_cache_v1"));
    QStringList keys;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // Order as written: find each key's position in the text.
    QList<std::pair<qsizetype, QString>> at;
    for (auto it = o.begin(); it != o.end(); ++it)
        at.append({text.indexOf(QLatin1Char('"') + it.key() + QStringLiteral("\":")), it.key()});
    std::sort(at.begin(), at.end());
    for (const auto &p : at)
        keys << p.second;
    return keys;
}

} // namespace

class TestLinksCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOnlyUsableAnswers()
    {
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        LinksCache cache(&prefs, &clock);
        QVERIFY(cache.put(QStringLiteral("movie_1"), answer(QStringLiteral("a"))));
        clock.advance(0);
        const QString saved = prefs.string(QStringLiteral("nivra_links_cache_v1"));

        // A malformed answer fails the fetch, is not kept and not written.
        bool failed = false;
        try {
            await(cache.fetch(QStringLiteral("movie_2"), returning(QJsonObject{{QStringLiteral("links"), QStringLiteral("oops")}})));
        } catch (const ApiException &e) {
            failed = !e.message().isEmpty();
        }
        QVERIFY(failed);
        QVERIFY(!cache.contains(QStringLiteral("movie_2")));
        QVERIFY(!cache.put(QStringLiteral("movie_3"), QJsonObject{{QStringLiteral("links"), QJsonArray{1, 2}}}));
        clock.advance(0);
        QCOMPARE(prefs.string(QStringLiteral("nivra_links_cache_v1")), saved);
        QCOMPARE(cache.keys(), QStringList{QStringLiteral("movie_1")});
    }

    void capacityDropsTheOldestFromMemoryAndFile()
    {
        TempDir tmp;
        FakeClock clock;
        const QString file = tmp.path(QStringLiteral("prefs.json"));
        {
            Preferences prefs(file);
            LinksCache cache(&prefs, &clock);
            for (int i = 1; i <= LinksCache::kCapacity; ++i)
                QVERIFY(cache.put(LinksCache::movieKey(i), answer(QString::number(i))));
            // Refreshing an old key does not make it newer.
            QVERIFY(cache.put(LinksCache::movieKey(1), answer(QStringLiteral("again"))));
            clock.advance(0);
            QCOMPARE(storedKeys(prefs).size(), LinksCache::kCapacity);

            QVERIFY(cache.put(LinksCache::episodeKey(999), answer(QStringLiteral("new"))));
            QVERIFY(!cache.contains(LinksCache::movieKey(1)));
            QVERIFY(cache.contains(LinksCache::movieKey(2)));
            QCOMPARE(cache.keys().size(), LinksCache::kCapacity);
            clock.advance(0);
            const QStringList keys = storedKeys(prefs);
            QCOMPARE(keys.size(), LinksCache::kCapacity);
            QCOMPARE(keys.first(), LinksCache::movieKey(2));
            QCOMPARE(keys.last(), LinksCache::episodeKey(999));
            QVERIFY(prefs.flush());
        }
        // The next run reads the same entries in the same order.
        Preferences again(file);
        LinksCache cache(&again, &clock);
        cache.ensureDiskLoaded();
        QCOMPARE(cache.keys().size(), LinksCache::kCapacity);
        QCOMPARE(cache.keys().first(), LinksCache::movieKey(2));
        QCOMPARE(cache.get(LinksCache::episodeKey(999))->value(QStringLiteral("links")).toArray().at(0).toObject().value(QStringLiteral("url")).toString(),
                 QStringLiteral("new"));
    }

    void memoryWinsOverDisk()
    {
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        {
            LinksCache earlier(&prefs, &clock);
            earlier.put(QStringLiteral("movie_1"), answer(QStringLiteral("stored")));
            earlier.put(QStringLiteral("movie_2"), answer(QStringLiteral("stored-2")));
            earlier.saveNow();
        }
        LinksCache cache(&prefs, &clock);
        cache.put(QStringLiteral("movie_1"), answer(QStringLiteral("fresh")));
        cache.ensureDiskLoaded();
        QCOMPARE(cache.get(QStringLiteral("movie_1"))->value(QStringLiteral("links")).toArray().at(0).toObject().value(QStringLiteral("url")).toString(),
                 QStringLiteral("fresh"));
        QVERIFY(cache.contains(QStringLiteral("movie_2")));
    }

    void corruptTextGivesAnEmptyCache()
    {
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("nivra_links_cache_v1"), QStringLiteral("{not json"));
        LinksCache cache(&prefs, &clock);
        cache.ensureDiskLoaded();
        QVERIFY(cache.keys().isEmpty());
        // The next save overwrites it with valid text.
        cache.put(QStringLiteral("movie_5"), answer(QStringLiteral("a")));
        clock.advance(0);
        QVERIFY(QJsonDocument::fromJson(prefs.string(QStringLiteral("nivra_links_cache_v1")).toUtf8()).isObject());

        // A preference file that cannot be read at all: the store starts empty, so does the cache.
        const QString broken = tmp.path(QStringLiteral("broken.json"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"nivra_links_cache_v1\": {\"type\": ");
        }
        Preferences brokenPrefs(broken);
        LinksCache fromBroken(&brokenPrefs, &clock);
        fromBroken.ensureDiskLoaded();
        QVERIFY(fromBroken.keys().isEmpty());

        // A stored entry of the wrong shape is left out, the rest is read.
        prefs.setString(QStringLiteral("nivra_links_cache_v1"),
                        QStringLiteral(R"({"movie_1":{"links":"x"},"movie_2":{"links":[]},"movie_3":7})"));
        LinksCache other(&prefs, &clock);
        other.ensureDiskLoaded();
        QCOMPARE(other.keys(), QStringList{QStringLiteral("movie_2")});
    }

    void savesAreCoalesced()
    {
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        LinksCache cache(&prefs, &clock);
        for (int i = 0; i < 20; ++i)
            cache.put(LinksCache::movieKey(i), answer(QString::number(i)));
        QCOMPARE(cache.saveCount(), 0);
        QVERIFY(cache.savePending());
        clock.advance(0);
        QCOMPARE(cache.saveCount(), 1);
        QCOMPARE(storedKeys(prefs).size(), 20);
    }

    void prefetchFillsOnlyMissingKeys()
    {
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        LinksCache cache(&prefs, &clock);
        int calls = 0;
        const LinksCache::Loader counting = [&calls]() -> QCoro::Task<QJsonObject> {
            ++calls;
            co_return answer(QStringLiteral("x"));
        };
        await(cache.prefetch(QStringLiteral("movie_9"), counting));
        await(cache.prefetch(QStringLiteral("movie_9"), counting));
        QCOMPARE(calls, 1);
        // A failing prefetch is dropped.
        const LinksCache::Loader failing = []() -> QCoro::Task<QJsonObject> {
            throw ApiException(QStringLiteral("x"));
            co_return QJsonObject();
        };
        await(cache.prefetch(QStringLiteral("movie_10"), failing));
        QVERIFY(!cache.contains(QStringLiteral("movie_10")));
    }

    // Fetches of a key whose request is on its way ask nothing: the one request's answer, or its
    // failure, reaches every asker whichever order their tasks are awaited in, also when the
    // first asker or the cache itself is gone before it lands; a fetch after it landed asks again.
    void fetchesOnTheirWayShareOneRequest_data()
    {
        QTest::addColumn<QString>("outcome"); // "answer", "refused" (the loader throws), "malformed"
        QTest::addColumn<bool>("dropFirst");
        QTest::addColumn<bool>("dropCache");
        QTest::newRow("answer") << QStringLiteral("answer") << false << false;
        QTest::newRow("refused") << QStringLiteral("refused") << false << false;
        QTest::newRow("malformed answer") << QStringLiteral("malformed") << false << false;
        QTest::newRow("first asker dropped") << QStringLiteral("answer") << true << false;
        QTest::newRow("cache gone on the way") << QStringLiteral("answer") << false << true;
        QTest::newRow("cache gone, refused") << QStringLiteral("refused") << false << true;
    }
    void fetchesOnTheirWayShareOneRequest()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, dropFirst);
        QFETCH(bool, dropCache);
        TempDir tmp;
        FakeClock clock;
        Preferences prefs(tmp.path(QStringLiteral("prefs.json")));
        auto cache = std::make_unique<LinksCache>(&prefs, &clock);
        int calls = 0;
        const LinksCache::Loader slow = [&calls, outcome]() -> QCoro::Task<QJsonObject> {
            ++calls;
            const int call = calls;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (outcome == QLatin1String("refused"))
                throw ApiException(QStringLiteral("رد شد %1").arg(call));
            if (outcome == QLatin1String("malformed"))
                co_return QJsonObject{{QStringLiteral("links"), QStringLiteral("none")}};
            co_return answer(QStringLiteral("u%1").arg(call));
        };
        const QString key = LinksCache::episodeKey(7);
        std::optional<QCoro::Task<QJsonObject>> first(cache->fetch(key, slow));
        QCoro::Task<QJsonObject> second = cache->fetch(key, slow);
        QCoro::Task<QJsonObject> third = cache->fetch(key, slow);
        QCOMPARE(calls, 1);
        QVERIFY(cache->fetching(key));
        if (dropFirst)
            first.reset();
        if (dropCache)
            cache.reset();

        // The last asker first, then the first, then the second.
        std::vector<QCoro::Task<QJsonObject>> order;
        order.push_back(std::move(third));
        if (first)
            order.push_back(std::move(*first));
        order.push_back(std::move(second));
        QStringList failures;
        for (QCoro::Task<QJsonObject> &task : order) {
            try {
                const QJsonObject got = await(std::move(task));
                QCOMPARE(got, answer(QStringLiteral("u1")));
            } catch (const ApiException &e) {
                failures << e.message();
            }
        }
        if (outcome == QLatin1String("answer")) {
            QCOMPARE(failures, QStringList());
        } else {
            QCOMPARE(failures.size(), int(order.size()));
            const QString expected = outcome == QLatin1String("refused") ? QStringLiteral("رد شد 1") : QStringLiteral("پاسخ لینک‌ها نامعتبر است");
            for (const QString &message : std::as_const(failures))
                QCOMPARE(message, expected);
        }
        QCOMPARE(calls, 1);
        if (dropCache)
            return;
        QVERIFY(!cache->fetching(key));
        QCOMPARE(cache->contains(key), outcome == QLatin1String("answer"));

        // Landed: the next fetch asks again.
        (void)await(cache->prefetch(key, slow));
        QCOMPARE(calls, outcome == QLatin1String("answer") ? 1 : 2);
        try {
            (void)await(cache->fetch(key, slow));
        } catch (const ApiException &) {
        }
        QCOMPARE(calls, outcome == QLatin1String("answer") ? 2 : 3);
    }
};

QTEST_GUILESS_MAIN(TestLinksCache)
#include "test_links_cache.moc"
