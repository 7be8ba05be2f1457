/*
 * Feeds AppBootstrap with scripted data sources, so its loading can be tested without a server. A
 * test scripts replies in FakeHome, hands the result of sources() to the code under test, and
 * reads the counters and recorded calls afterwards. Home and page calls both end in waitAndAnswer,
 * which waits for a closed gate and then throws or returns. The lambdas from sources() hold a bare
 * pointer to FakeHome, so it must outlive them and every call still waiting.
 */
#pragma once

// A scripted stand-in for the server side of the home data: queued home answers (or failures),
// category pages, a recording search catalogue and today's-picks hand-over. An entry can be held
// until the test opens its gate, to look at the state while a load is in flight.

#include "data/api/server_config.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/catalogue/home_search_catalog.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>

#include <QCoroSignal>
#include <QCoroTask>

#include <stdexcept>

namespace homedata_test {

inline const ServerConfig kFakeServer(QStringLiteral("http://media.test"), QStringLiteral("nivra"));

class Gate : public QObject
{
    Q_OBJECT
public:
    bool isOpen = false;
    void open()
    {
        // Set before the signal, so a call that arrives after opening skips the wait and does not
        // hang on a signal already sent.
        isOpen = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

struct Reply
{
    QJsonObject answer;
    QString failure; // non-empty: the call throws with this text
    QPointer<Gate> gate; // set: the call waits for it
};

class FakeHome : public QObject
{
    Q_OBJECT
public:
    QQueue<Reply> preloads;
    // "category" or "category#page" -> reply; the page list is the answer's `movies`.
    QHash<QString, Reply> pages;
    int preloadCalls = 0;
    QStringList pageCalls;
    // Pages whose answer the caller has been handed (same keys as pageCalls).
    QStringList pageAnswers;
    int randomPage = 977;

    QList<std::pair<AppBootstrap::DailyPickPools, bool>> pickHandovers;
    int dailyLoads = 0;
    QStringList paletteUrls;

    void answer(const QJsonObject &a, Gate *gate = nullptr) { preloads.enqueue({a, {}, gate}); }
    void fail(const QString &text, Gate *gate = nullptr) { preloads.enqueue({{}, text, gate}); }
    void page(const QString &key, const QJsonArray &movies, Gate *gate = nullptr)
    {
        pages.insert(key, {QJsonObject{{"movies", movies}}, {}, gate});
    }
    void pageFails(const QString &key, const QString &text = QStringLiteral("Connection refused"))
    {
        pages.insert(key, {{}, text, {}});
    }

    AppBootstrap::Sources sources(HomeSearchCatalog *catalog = nullptr)
    {
        AppBootstrap::Sources s;
        s.homePreload = [this] { return preloadCall(this); };
        s.categoryPage = [this](const QString &c, int limit, int page) { return pageCall(this, c, limit, page); };
        s.loadDailyPicks = [this] { return dailyCall(this); };
        s.handDailyPickPools = [this](const AppBootstrap::DailyPickPools &p, bool final) {
            pickHandovers.append({p, final});
        };
        s.warmSliderPalette = [this](const QStringList &urls) { paletteUrls = urls; };
        s.search = catalog;
        // Both arguments are ignored, so the test knows beforehand which page will be asked for.
        s.randomPage = [this](int, int) { return randomPage; };
        return s;
    }

private:
    static QCoro::Task<QJsonObject> waitAndAnswer(Reply r)
    {
        // The reply is a by-value parameter and so lives in the coroutine frame, whatever happens
        // to the script during the wait. A gate destroyed before this check reads as null, and the
        // call goes ahead at once.
        if (r.gate && !r.gate->isOpen)
            co_await qCoro(r.gate.data(), &Gate::opened);
        // Checked after the gate, so a held failure is thrown only once the gate opens. A failure
        // text wins over any answer.
        if (!r.failure.isEmpty())
            throw std::runtime_error(r.failure.toStdString());
        co_return r.answer;
    }
    static QCoro::Task<QJsonObject> preloadCall(FakeHome *self)
    {
        ++self->preloadCalls;
        if (self->preloads.isEmpty())
            throw std::runtime_error("ApiException: no answer scripted");
        // The reply leaves the queue before any wait, so overlapping calls take different replies
        // in the order they were made.
        co_return co_await waitAndAnswer(self->preloads.dequeue());
    }
    static QCoro::Task<QList<Movie>> pageCall(FakeHome *self, QString category, int limit, int page)
    {
        self->pageCalls.append(QStringLiteral("%1/%2/%3").arg(category).arg(limit).arg(page));
        const QString exact = QStringLiteral("%1#%2").arg(category).arg(page);
        Reply r;
        // A key for one page wins over the key for the whole category: page 2 of "x" tries "x#2",
        // then "x". Entries are copied and stay, so a repeated call gets the same reply, unlike
        // the queued home answers. An unscripted category gives an empty list.
        if (self->pages.contains(exact))
            r = self->pages.value(exact);
        else if (self->pages.contains(category))
            r = self->pages.value(category);
        else
            r.answer = QJsonObject{{"movies", QJsonArray{}}};
        const QJsonObject answer = co_await waitAndAnswer(r);
        QList<Movie> out;
        for (const auto &v : answer.value("movies").toArray())
            out.append(Movie::fromJson(v.toObject(), kFakeServer));
        // A call that throws does not get here, so it appears in pageCalls only.
        self->pageAnswers.append(QStringLiteral("%1/%2/%3").arg(category).arg(limit).arg(page));
        co_return out;
    }
    static QCoro::Task<> dailyCall(FakeHome *self)
    {
        ++self->dailyLoads;
        co_return;
    }
};

class RecordingCatalog final : public HomeSearchCatalog
{
public:
    QList<Movie> catalogue;
    QSet<qint64> animeIds;
    int ensureCalls = 0;
    int warmed = 0;
    // Counts titles, repeats included, and does not add them to the catalogue.
    void warm(const QList<Movie> &titles) override { warmed += int(titles.size()); }
    void ensureCatalog() override { ++ensureCalls; }
    [[nodiscard]] QList<Movie> allMovies() const override { return catalogue; }
    [[nodiscard]] bool isAnime(const Movie &t) const override { return animeIds.contains(t.id); }
};

} // namespace homedata_test
