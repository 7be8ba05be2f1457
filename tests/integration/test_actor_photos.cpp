/*
 * Checks ActorPhotoStore against a local development server that plays the wiki, from title
 * matching to batching, caching and saving. initTestCase starts that server once and loads the
 * sample actors; init then builds a new clock, preferences and store for each test. Look-up tests
 * pass actors to ask(), which starts the tasks, moves the fake clock past the collection window
 * and waits for the answers and the save. Results are judged by the returned optionals, the
 * store's counters, the server's request log and the JSON map in the preferences.
 */
#include "data/api/api_service.h"
#include "data/stores/actor_photo_store.h"
#include "foundation/preferences.h"
#include "api_test_helpers.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using nivra::test::DevServerFixture;
using nivra::test::storedObject;

namespace {

QJsonObject page(const QString &title, const QString &description, const QString &thumb = {})
{
    QJsonObject p{{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
    if (!thumb.isEmpty())
        p.insert(QStringLiteral("thumbnail"), QJsonObject{{QStringLiteral("source"), thumb}});
    return p;
}

// Either name may be empty. batchesCachesAndSaves drops nameEn so that the store has no title to
// ask for in a second language.
struct Actor
{
    qint64 id;
    QString name;
    QString nameEn;
};

} // namespace

class TestActorPhotos : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;
    // The store gets raw pointers to the clock and the preferences, so both must outlive it.
    // Members are destroyed in reverse order, which is why m_store is declared after them.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<ActorPhotoStore> m_store;
    QList<Actor> m_actors;

    // Replaces the store but keeps clock and preferences, which imitates a restart: memory and
    // counters begin empty while the saved map remains.
    void makeStore()
    {
        m_store.reset();
        ActorPhotoStore::Options o;
        o.preferences = m_prefs.get();
        o.clock = m_clock.get();
        o.wikiApiUrl = m_fx->origin() + QStringLiteral("/wiki/fa/w/api.php");
        o.userAgentSite = QStringLiteral("https://nivra.example");
        m_store = std::make_unique<ActorPhotoStore>(o);
    }

    // Asks for the portraits of `actors` within one collection window and waits for all answers.
    QList<std::optional<QString>> ask(const QList<Actor> &actors)
    {
        QObject context;
        QList<std::shared_ptr<Settled<std::optional<QString>>>> running;
        for (const Actor &a : actors)
            running.append(startTask(m_store->photoFor(a.id, a.name, a.nameEn), &context));
        // The store waits on the fake clock for more names before it asks the wiki. All tasks must
        // be started before this step, since a later one would miss the window and need a second
        // flush.
        m_clock->advance(160);
        QList<std::optional<QString>> out;
        for (const auto &r : running) {
            QDeadlineTimer deadline(10000);
            while (!r->done && !deadline.hasExpired())
                QTest::qWait(2);
            // The marker keeps a task that timed out apart from nullopt (no answer known) and from
            // an empty string (looked up, no portrait).
            out.append(r->done ? *r->value : std::optional<QString>(QStringLiteral("<not done>")));
        }
        // Answers are handed out before the batch saves them: wait for the save too.
        QDeadlineTimer deadline(10000);
        while (m_store->isFlushing() && !deadline.hasExpired())
            QTest::qWait(2);
        return out;
    }

    // Picks actors by id modulo 5, so modulo 0 takes ids such as 5, 10 and 15. The order of
    // m_actors is kept, and first() and mid() therefore give the same actors in each test.
    QList<Actor> wikiActors(int modulo, bool persianOnly)
    {
        QList<Actor> out;
        for (const Actor &a : std::as_const(m_actors)) {
            if (a.id % 5 == modulo && (!persianOnly || ActorPhotoStore::isPersian(a.name)))
                out.append(a);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
        ApiService api({ServerConfig(m_fx->origin(), QStringLiteral("nivra")), nullptr, {}});
        // Reads up to three pages of 100. A shorter page is the last one: with 140 actors the
        // second page brings 40 and ends the loop.
        for (int offset = 0; offset < 300; offset += 100) {
            const auto list = settle(api.getActors(offset));
            QVERIFY2(list.value, qPrintable(list.apiError));
            for (const QJsonObject &o : *list.value) {
                m_actors.append({o.value(QStringLiteral("id")).toInteger(), o.value(QStringLiteral("name")).toString(),
                                 o.value(QStringLiteral("name_en")).toString()});
            }
            if (list.value->size() < 100)
                break;
        }
        QVERIFY(m_actors.size() >= 20);
    }

    // The server outlives the single test, so its log is cleared here; otherwise requestLog()
    // would start with requests of the test before.
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_prefs = std::make_unique<Preferences>();
        makeStore();
        m_fx->server().clearRequestLog();
    }

    void cleanup()
    {
        m_store.reset();
        m_prefs.reset();
        m_clock.reset();
    }

    // endpointFor() swaps the language in the configured address: in the path for the local
    // server, in the host name for Wikipedia.
    void endpoints()
    {
        QCOMPARE(m_store->endpointFor(QStringLiteral("en")).toString(), m_fx->origin() + QStringLiteral("/wiki/en/w/api.php"));
        ActorPhotoStore::Options o;
        o.wikiApiUrl = QStringLiteral("https://fa.wikipedia.org/w/api.php");
        ActorPhotoStore real(o);
        QCOMPARE(real.endpointFor(QStringLiteral("en")).toString(), QStringLiteral("https://en.wikipedia.org/w/api.php"));
    }

    // Letter case, repeated spaces and dots do not count, and a bracketed suffix passes when it
    // names the acting trade. The second row still fails: without dots the asked name reads "jk
    // simmons", the found one "j k simmons".
    void titleRules_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("same") << "Tom Hanks" << "Tom Hanks" << true;
        QTest::newRow("case, dots, spaces") << "j.k.  simmons" << "J. K. Simmons" << false;
        QTest::newRow("case and spacing") << "tom  hanks" << "Tom Hanks" << true;
        QTest::newRow("dots removed") << "Robert Downey Jr." << "Robert Downey Jr" << true;
        QTest::newRow("actor disambiguation") << "Chris Evans" << "Chris Evans (actor)" << true;
        QTest::newRow("persian disambiguation") << "علی نصیریان" << "علی نصیریان (بازیگر)" << true;
        QTest::newRow("other trade") << "Chris Evans" << "Chris Evans (presenter)" << false;
        QTest::newRow("other name") << "Chris Evans" << "Chris Pratt" << false;
        QTest::newRow("empty") << "" << "" << false;
    }

    void titleRules()
    {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        QTEST(ActorPhotoStore::titleCompatible(asked, found), "compatible");
    }

    // The description must name the acting trade in the language of the asked name: the Persian
    // name is refused with "Iranian actress" although the title matches exactly.
    void acceptRules()
    {
        QVERIFY(ActorPhotoStore::accept(QStringLiteral("Tom Hanks"), page(QStringLiteral("Tom Hanks"), QStringLiteral("American Actor"))));
        QVERIFY(!ActorPhotoStore::accept(QStringLiteral("Tom Hanks"), page(QStringLiteral("Tom Hanks"), QStringLiteral("footballer"))));
        QVERIFY(ActorPhotoStore::accept(QStringLiteral("هدیه تهرانی"), page(QStringLiteral("هدیه تهرانی"), QStringLiteral("بازیگر ایرانی"))));
        QVERIFY(!ActorPhotoStore::accept(QStringLiteral("هدیه تهرانی"), page(QStringLiteral("هدیه تهرانی"), QStringLiteral("Iranian actress"))));
        QJsonObject missing = page(QStringLiteral("X"), QStringLiteral("actor"));
        // The presence of the key marks a missing page, not its value, so an empty string is
        // enough to refuse it.
        missing.insert(QStringLiteral("missing"), QString());
        QVERIFY(!ActorPhotoStore::accept(QStringLiteral("X"), missing));
        QCOMPARE(ActorPhotoStore::stripParen(QStringLiteral("Ali (born 1970) Karimi")), QStringLiteral("Ali Karimi"));
        QCOMPARE(ActorPhotoStore::cleanName(QStringLiteral("  Ali \t  Karimi ")), QStringLiteral("Ali Karimi"));
        // The two lists are followed in turn: "tom hanks" is normalized to "Tom hanks", which is
        // redirected to "Tom Hanks". Looking in the redirects alone would not find the asked
        // title.
        const QJsonObject result = QJsonDocument::fromJson(
            "{\"normalized\":[{\"from\":\"tom hanks\",\"to\":\"Tom hanks\"}],"
            "\"redirects\":[{\"from\":\"Tom hanks\",\"to\":\"Tom Hanks\"}]}").object();
        QCOMPARE(ActorPhotoStore::resolveTitle(result, QStringLiteral("tom hanks")), QStringLiteral("Tom Hanks"));
    }

    // What the stand-in wiki holds depends on the actor id modulo 5.
    void lookUpOutcomes()
    {
        for (int modulo = 0; modulo < 5; ++modulo) {
            const QList<Actor> actors = wikiActors(modulo, false).mid(0, 3);
            QVERIFY(!actors.isEmpty());
            const auto answers = ask(actors);
            for (int i = 0; i < actors.size(); ++i) {
                // An empty string means the look-up ended without a portrait, so it counts as not
                // found, like nullopt.
                const bool found = answers.at(i).has_value() && !answers.at(i)->isEmpty();
                QVERIFY2(answers.at(i) != QStringLiteral("<not done>"), "no answer");
                QVERIFY2(found == (modulo <= 1),
                         qPrintable(QStringLiteral("actor %1 (%2 / %3) mod %4").arg(actors.at(i).id).arg(actors.at(i).name, actors.at(i).nameEn).arg(modulo)));
            }
        }
        const auto reqs = m_fx->server().requestLog();
        QVERIFY(!reqs.isEmpty());
        const auto &first = reqs.first();
        QCOMPARE(first.queryNames(), (QStringList{"action", "format", "prop", "piprop", "pithumbsize", "redirects", "titles"}));
        QCOMPARE(first.queryValue(QStringLiteral("prop")), QStringLiteral("pageimages|description"));
        QVERIFY(first.header("User-Agent").startsWith("NivraWindows/1.0.0 (Nivra movie app; https://nivra.example)"));
    }

    void batchesCachesAndSaves()
    {
        // Fifty Persian-named actors in one window: one flush, titles in chunks of 20.
        QList<Actor> persian;
        for (const Actor &a : std::as_const(m_actors)) {
            if (ActorPhotoStore::isPersian(a.name))
                persian.append({a.id, a.name, QString()});
            if (persian.size() == 50)
                break;
        }
        QVERIFY(persian.size() >= 20);
        // Collects the titles the store should send: the cleaned name and the same name without
        // brackets. The set merges equal ones, so a name without brackets adds one title, not two.
        QSet<QString> titleSet;
        for (const Actor &a : persian) {
            titleSet.insert(ActorPhotoStore::cleanName(a.name));
            titleSet.insert(ActorPhotoStore::stripParen(ActorPhotoStore::cleanName(a.name)));
        }
        const int titles = int(titleSet.size());
        ask(persian);
        QCOMPARE(m_store->flushesStarted(), 1);
        // Rounds up to whole chunks: 50 titles give 69 / 20 = 3 requests, 40 give 59 / 20 = 2.
        QCOMPARE(m_store->requestsSent(), (titles + 19) / 20);
        for (const auto &r : m_fx->server().requestLog())
            QVERIFY(r.path.contains(QLatin1String("/wiki/fa/")));

        // A second ask is answered from memory: no request, no flush.
        const int sent = m_store->requestsSent();
        ask(persian.mid(0, 5));
        QCOMPARE(m_store->requestsSent(), sent);
        QCOMPARE(m_store->flushesStarted(), 1);

        // A new store over the same preferences answers from the saved map.
        const QJsonObject saved = storedObject(*m_prefs, QStringLiteral("nivra_actor_wiki_photos_v1"));
        // Actors without a portrait have an entry too; without it a restart would ask for them
        // again.
        QCOMPARE(saved.size(), persian.size());
        makeStore();
        ask(persian.mid(0, 10));
        QCOMPARE(m_store->requestsSent(), 0);
    }

    void noNamesAndBadIds()
    {
        const auto answers = ask({{0, QStringLiteral("x"), {}}, {-4, QStringLiteral("x"), {}}, {77777, QString(), QStringLiteral("  ")}});
        QCOMPARE(answers, (QList<std::optional<QString>>{std::nullopt, std::nullopt, std::nullopt}));
        QCOMPARE(m_store->requestsSent(), 0);
        // The actor without names is remembered as having none (written with the next batch).
        ask({{wikiActors(0, false).first().id, wikiActors(0, false).first().name, {}}});
        const QJsonObject saved = storedObject(*m_prefs, QStringLiteral("nivra_actor_wiki_photos_v1"));
        QCOMPARE(saved.value(QStringLiteral("77777")), QJsonValue(QString()));
    }

    // Looks for an actor whose two names are in different scripts. The names belong to different
    // wikis and cannot share a request, hence two requests for one actor.
    void bothLanguagesAskedForMixedNames()
    {
        Actor mixed;
        for (const Actor &a : std::as_const(m_actors)) {
            if (a.id % 5 == 0 && ActorPhotoStore::isPersian(a.name) && !a.nameEn.isEmpty() && !ActorPhotoStore::isPersian(a.nameEn)) {
                mixed = a;
                break;
            }
        }
        if (mixed.id == 0)
            QSKIP("no actor with both names in the sample data");
        const auto answers = ask({mixed});
        QVERIFY(answers.first().has_value());
        QCOMPARE(m_store->requestsSent(), 2);
    }

    // Nothing is expected to listen on port 1, so the connection fails. The answer is nullopt and
    // the preferences stay untouched; a saved empty entry would later be read as "no portrait" and
    // stop further look-ups.
    void unreachableWikiIsNotSaved()
    {
        ActorPhotoStore::Options o;
        o.preferences = m_prefs.get();
        o.clock = m_clock.get();
        o.wikiApiUrl = QStringLiteral("http://127.0.0.1:1/wiki/fa/w/api.php");
        m_store = std::make_unique<ActorPhotoStore>(o);
        const auto answers = ask({{5, QStringLiteral("Tom Hanks"), {}}});
        QCOMPARE(answers.first(), std::nullopt);
        QVERIFY(m_prefs->string(QStringLiteral("nivra_actor_wiki_photos_v1")).isEmpty());
    }

    void savedMapKeepsTheNewest4000()
    {
        // Fills the map to its limit with ids 100001 to 104000, in that order. One more actor
        // makes 4001 entries, so the oldest, 100001, has to go while 100002 stays.
        QByteArray text = "{";
        for (int i = 1; i <= 4000; ++i)
            text += (i > 1 ? "," : "") + QByteArray("\"") + QByteArray::number(100000 + i) + "\":\"\"";
        text += "}";
        m_prefs->setString(QStringLiteral("nivra_actor_wiki_photos_v1"), QString::fromUtf8(text));
        makeStore();
        // Answered from disk, no request.
        ask({{100001, QStringLiteral("x"), {}}});
        QCOMPARE(m_store->requestsSent(), 0);
        const Actor fresh = wikiActors(0, false).first();
        ask({fresh});
        const QJsonObject saved = storedObject(*m_prefs, QStringLiteral("nivra_actor_wiki_photos_v1"));
        QCOMPARE(saved.size(), 4000);
        QVERIFY(!saved.contains(QStringLiteral("100001")));
        QVERIFY(saved.contains(QStringLiteral("100002")));
        QVERIFY(saved.contains(QString::number(fresh.id)));
    }
};

QTEST_GUILESS_MAIN(TestActorPhotos)
#include "test_actor_photos.moc"
