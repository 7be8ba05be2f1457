// A search answer of many titles is read (its JSON and its titles) away from the UI thread: while
// it is read, no turn of the event loop takes more than a fraction of what reading it costs, and
// the titles come back as the plain reading gives them, in the server's order.

#include "data/api/api_service.h"
#include "api_test_helpers.h"
#include "canned_http_server.h"
#include "fake_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

constexpr int kTitles = 4000;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QByteArray searchAnswer()
{
    QJsonArray titles;
    for (int i = 1; i <= kTitles; ++i) {
        titles.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("title"), QStringLiteral("رود خاموش %1").arg(i)},
            {QStringLiteral("original_title"), QStringLiteral("Silent River %1").arg(i)},
            {QStringLiteral("description"), QStringLiteral("داستان مردی که در کنار رودی خاموش زندگی می‌کند و هر شب صدایی می‌شنود. ").repeated(3)},
            {QStringLiteral("poster_url"), QStringLiteral("uploads/posters/%1.jpg").arg(i)},
            {QStringLiteral("backdrop_url"), QStringLiteral("uploads/backdrops/%1.jpg").arg(i)},
            {QStringLiteral("rating"), 7.5},
            {QStringLiteral("release_date"), QStringLiteral("2021-03-04")},
            {QStringLiteral("genre"), QStringLiteral("درام")},
            {QStringLiteral("director"), QStringLiteral("کارگردان %1").arg(i % 97)},
            {QStringLiteral("cast"), QJsonArray{QStringLiteral("بازیگر یک"), QStringLiteral("بازیگر دو"), QStringLiteral("بازیگر سه")}},
            {QStringLiteral("country"), QStringLiteral("ایران")},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("data"), titles}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestSearchAnswerReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void largeAnswerIsReadOffTheUiThread()
    {
        const QByteArray body = searchAnswer();
        CannedHttpServer server;
        server.setReply(CannedHttpServer::json(body));
        FakeClock clock;
        const ServerConfig config(server.origin(), QStringLiteral("nivra"));
        ApiService api(ApiService::Options{config, &clock, {}});

        // What reading the answer costs this thread when it is done here.
        const double from = threadCpuMs();
        const QList<Movie> plain = ApiService::titlesOf(ApiService::unwrap(200, QString::fromUtf8(body)), config);
        const double readingMs = threadCpuMs() - from;
        QCOMPARE(plain.size(), kTitles);

        // The longest turn of the event loop, by this thread's own CPU (which a busy machine
        // lengthens far less than wall time), while the search runs.
        double longestTurnMs = 0;
        double turnFrom = threadCpuMs();
        QTimer probe;
        probe.setInterval(1);
        connect(&probe, &QTimer::timeout, this, [&] {
            const double now = threadCpuMs();
            longestTurnMs = std::max(longestTurnMs, now - turnFrom);
            turnFrom = now;
        });
        probe.start();
        turnFrom = threadCpuMs();
        auto found = startTask(api.searchMovies(QStringLiteral("رود"), 60, 1), this);
        QTRY_VERIFY_WITH_TIMEOUT(found->done, 60000);
        probe.stop();

        QVERIFY2(!found->failed(), qPrintable(found->apiError + found->otherError));
        const QList<Movie> &got = *found->value;
        QCOMPARE(got.size(), plain.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i).id, plain.at(i).id);
            QCOMPARE(got.at(i).title, plain.at(i).title);
            QCOMPARE(got.at(i).posterUrl, plain.at(i).posterUrl);
        }
        QVERIFY2(longestTurnMs < readingMs / 2,
                 qPrintable(QStringLiteral("longest turn %1 ms of this thread's CPU; reading the answer here costs %2 ms")
                                .arg(longestTurnMs)
                                .arg(readingMs)));
    }
};

QTEST_GUILESS_MAIN(TestSearchAnswerReading)
#include "test_search_answer_reading.moc"
