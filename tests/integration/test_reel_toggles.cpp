// The like and save toggles of the reels against the dev server: the reel changes at once, the
// server takes the change, a refusal puts back exactly what the toggle wrote, and without a
// signed-in user nothing happens.
#include "data/api/api_service.h"
#include "data/api/server_config.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_record.h"
#include "test_support.h"

#include <QTest>

#include <memory>

using namespace nivra::test;
using devserver::Fault;
using namespace Qt::StringLiterals;

// Drives ReelReactions over a ReelList through a real ApiService, with a dev server and client
// made afresh for each test, so one test's toggles and faults can't reach the next. A toggle
// writes to the list, asks the server, then keeps or undoes the write; the tests compare the list
// and the server's own record at those points.
class TestReelToggles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;
    std::unique_ptr<ApiService> m_api;
    // Read by the reactions' lambda through `this` when it is called.
    qint64 m_me = 0;

    // The demo user's feed with one reel of its own copies changed as the test needs.
    QList<QJsonObject> feed()
    {
        return await(m_api->getReels());
    }
    QJsonObject serverReel(qint64 id) { return await(m_api->getReelById(id)); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
        // The client is bound to this fixture's origin, so it has to be rebuilt whenever the
        // fixture is.
        ApiService::Options o{ServerConfig(m_fx->origin(), u"nivra"_s), nullptr, {}};
        // A short pause keeps a retried request from slowing the tests.
        o.timing.retryPauseMs = 10;
        m_api = std::make_unique<ApiService>(o);
        m_api->setToken(m_fx->demoToken());
        m_me = m_fx->demoUserId();
        QVERIFY(m_me > 0);
    }
    void cleanup()
    {
        // The client goes before the server it talks to.
        m_api.reset();
        m_fx.reset();
    }

    void likeAndSaveShowAtOnceAndReachTheServer()
    {
        ReelList list;
        list.setReels(feed());
        QVERIFY(list.size() > 0);
        const qsizetype at = 0;
        const QJsonObject before = list.at(at);
        const qint64 id = ReelRecord::idOf(before);
        ReelReactions reactions(m_api.get(), [this] { return std::optional<qint64>(m_me); });

        // The 300 ms delay holds the answer back: the task runs up to its first wait inside the
        // call, so the checks right after it see the local write alone.
        Fault slow;
        slow.delayMs = 300;
        m_fx->server().setFault(u"toggle_reel_like"_s, slow);
        QCoro::Task<bool> like = reactions.toggleLike(&list, at);
        // Before the server has answered.
        QCOMPARE(ReelRecord::isLiked(list.at(at)), !ReelRecord::isLiked(before));
        // A liked reel with 5 likes has to show 4 at once, one not yet liked 6.
        QCOMPARE(ReelRecord::likes(list.at(at)), ReelRecord::likes(before) + (ReelRecord::isLiked(before) ? -1 : 1));
        QVERIFY(await(std::move(like)));
        m_fx->server().clearFaults();
        const QJsonObject afterLike = serverReel(id);
        QCOMPARE(ReelRecord::isLiked(afterLike), !ReelRecord::isLiked(before));
        QCOMPARE(ReelRecord::likes(afterLike), ReelRecord::likes(list.at(at)));

        QVERIFY(await(reactions.toggleSave(&list, at)));
        QCOMPARE(ReelRecord::isSaved(list.at(at)), !ReelRecord::isSaved(before));
        QCOMPARE(ReelRecord::isSaved(serverReel(id)), !ReelRecord::isSaved(before));
    }

    void refusalRestoresExactlyWhatWasWritten_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("like") << u"toggle_reel_like"_s;
        QTest::newRow("save") << u"toggle_reel_save"_s;
    }
    void refusalRestoresExactlyWhatWasWritten()
    {
        QFETCH(QString, action);
        QList<QJsonObject> reels = feed();
        QVERIFY(reels.size() > 1);
        // A record as some servers send it: the count under likes_count only, the flag as 1.
        QJsonObject odd = reels.at(1);
        // Three shapes at once: no "likes" key, a number as a flag and a string as a flag.
        odd.remove(u"likes"_s);
        odd.insert(u"likes_count"_s, 9);
        odd.insert(u"is_liked"_s, 1);
        odd.insert(u"is_saved"_s, u"1"_s);
        reels[1] = odd;
        ReelList list;
        list.setReels(reels);
        ReelReactions reactions(m_api.get(), [this] { return std::optional<qint64>(m_me); });

        Fault refuse;
        refuse.answer = Fault::Answer::ErrorEnvelope;
        refuse.message = u"دسترسی ندارید"_s;
        m_fx->server().setFault(action, refuse);
        QCoro::Task<bool> task = action.contains(u"like"_s) ? reactions.toggleLike(&list, 1) : reactions.toggleSave(&list, 1);
        // Shows that the toggle did write; without this, the equality after the refusal would also
        // hold for a toggle that never touched the record.
        QVERIFY(list.at(1) != odd);
        QVERIFY(!await(std::move(task)));
        // The whole object is compared, so an undo that left a new "likes" key behind or turned
        // the 1 into true would fail.
        QCOMPARE(list.at(1), odd);
        // The undo has to stay on its own row.
        QCOMPARE(list.at(0), reels.at(0));
    }

    void nothingHappensWhenSignedOut()
    {
        ReelList list;
        list.setReels(feed());
        const QList<QJsonObject> before = list.reels();
        ReelReactions reactions(m_api.get(), [] { return std::optional<qint64>(); });
        // Loading the feed was itself a request, so the log is emptied before the toggles.
        m_fx->server().clearRequestLog();
        QVERIFY(!await(reactions.toggleLike(&list, 0)));
        QVERIFY(!await(reactions.toggleSave(&list, 0)));
        QCOMPARE(list.reels(), before);
        QVERIFY(m_fx->server().requestLog().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReelToggles)
#include "test_reel_toggles.moc"
