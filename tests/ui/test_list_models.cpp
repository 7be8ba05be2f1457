// Every list model the screens show, under QAbstractItemModelTester from the moment it is made
// (so each is also checked while empty), then fed the way its screen feeds it: the catalogue,
// comments, actors and continue-watching list of the dev server where the rows come from it,
// made-up rows where the screen builds them itself. Each model is driven through every change it
// makes: resets, appended pages, rows inserted, removed and moved, rows changed in place.
#include "data/catalogue/home_rows.h"
#include "data/stores/daily_picks.h"
#include "features/actors/presentation/actor_page_state.h"
#include "features/actors/presentation/actor_tiles_model.h"
#include "features/browse/domain/browse_titles_model.h"
#include "features/downloads/presentation/download_groups_model.h"
#include "features/home/domain/continue_watching_feed.h"
#include "features/home/domain/home_sections.h"
#include "features/home/presentation/hero_slider_state.h"
#include "features/home/presentation/home_feature_states.h"
#include "features/playlists/presentation/playlist_card_model.h"
#include "features/profile/presentation/profile_screen_state.h"
#include "features/profile/presentation/public_profile_screen_state.h"
#include "features/profile/presentation/user_list_model.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/presentation/manage_reels_screen_state.h"
#include "features/reels/presentation/reel_comments_state.h"
#include "features/reels/presentation/reel_pager_state.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "features/reels/presentation/saved_reels_screen_state.h"
#include "features/search/presentation/search_titles_model.h"
#include "features/social/domain/social_rows.h"
#include "features/social/presentation/social_list_models.h"
#include "features/title/domain/comment.h"
#include "features/title/domain/comment_likes.h"
#include "features/title/presentation/comment_thread_model.h"
#include "features/title/presentation/title_rows_model.h"
#include "foundation/preferences.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/presentation/create_room_screen_state.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "features/watch_party/presentation/room_sheet_states.h"
#include "presentation/navigation/sliding_overlay_state.h"
#include "services/watch_party_provider.h"
#include "services_rig.h"
#include "ui_test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace nivra::test;

namespace {

// A room event as the real-time client hands it over.
CentrifugoEvent roomEvent(const QString &channel, const QJsonObject &data)
{
    return CentrifugoEvent{data.value(QStringLiteral("type")).toString(), data, channel};
}

// The checks of one model, in force for as long as the object lives, failing the running test.
std::unique_ptr<QAbstractItemModelTester> tester(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// What a model said while the test drove it.
struct Changes
{
    explicit Changes(QAbstractItemModel *model)
        : resets(model, &QAbstractItemModel::modelReset)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , changed(model, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy changed;
};

QList<qint64> idsOf(const QList<Movie> &titles)
{
    QList<qint64> ids;
    for (const Movie &m : titles)
        ids.append(m.id);
    return ids;
}

// What a view reads of a model as a reset begins: until beginResetModel() it must still be the
// content of the last settled state (a view that reads the new rows with the old count, or rows
// half replaced, draws the wrong cards or reads past an end). Every role of every row is read
// after each finished change and again when a reset is announced.
class ResetProbe
{
public:
    explicit ResetProbe(QAbstractItemModel *model)
        : m_model(model)
    {
        m_settled = content();
        const auto settle = [this] { m_settled = content(); };
        m_connections.append(QObject::connect(model, &QAbstractItemModel::modelReset, model, settle));
        m_connections.append(QObject::connect(model, &QAbstractItemModel::rowsInserted, model, settle));
        m_connections.append(QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, settle));
        m_connections.append(QObject::connect(model, &QAbstractItemModel::rowsMoved, model, settle));
        m_connections.append(QObject::connect(model, &QAbstractItemModel::dataChanged, model, settle));
        m_connections.append(QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model, [this] {
            if (m_model->rowCount() != m_settled.size())
                m_fault = QStringLiteral("%1 rows as the reset began, %2 before it").arg(m_model->rowCount()).arg(m_settled.size());
            else if (content() != m_settled)
                m_fault = QStringLiteral("the rows had changed before the reset began");
        }));
    }
    ~ResetProbe()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
    }
    ResetProbe(const ResetProbe &) = delete;
    ResetProbe &operator=(const ResetProbe &) = delete;

    // Empty while every reset began on the old content.
    [[nodiscard]] QString fault() const { return m_fault; }

private:
    QList<QVariantList> content() const
    {
        QList<QVariantList> rows;
        const QList<int> roles = m_model->roleNames().keys();
        for (int row = 0; row < m_model->rowCount(); ++row) {
            QVariantList values;
            for (int role : roles)
                values.append(m_model->data(m_model->index(row, 0), role));
            rows.append(values);
        }
        return rows;
    }

    QAbstractItemModel *m_model;
    QList<QVariantList> m_settled;
    QList<QMetaObject::Connection> m_connections;
    QString m_fault;
};

// A view asks for the next page on its own turn, after a change has ended; the tester asks from
// inside the model's signals too, while a change is still open, which a model that shows its
// next page at once cannot take. Here only the test asks, as the view would.
class CommentThreadUnderTest : public CommentThreadModel
{
public:
    using CommentThreadModel::CommentThreadModel;

    bool canFetchMore(const QModelIndex &parent) const override
    {
        return m_asking && CommentThreadModel::canFetchMore(parent);
    }
    // The view scrolled near the end: one page more.
    void askForMore()
    {
        m_asking = true;
        fetchMore({});
    }
    [[nodiscard]] bool hasNextPage() const { return CommentThreadModel::canFetchMore({}); }

protected:
    // One page for one question: what the tester asks while this page goes in is not a view's.
    void fetchNextPage() override
    {
        m_asking = false;
        CommentThreadModel::fetchNextPage();
    }

private:
    bool m_asking = false;
};

} // namespace

class TestListModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<ServicesRig> rig;
    QList<Movie> catalogue;

    ServerConfig server() const { return rig->services->server(); }
    ApiService *api() const { return rig->services->api(); }
    // `count` titles of the catalogue from `first` on.
    QList<Movie> titles(int first, int count) const { return catalogue.mid(first, count); }
    // The same titles with other values (a reload whose numbers moved).
    static QList<Movie> touched(QList<Movie> titles)
    {
        for (Movie &m : titles)
            m.rating += 0.5;
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        rig = std::make_unique<ServicesRig>(fx->origin(), fx->demoUserId(), fx->demoToken());
        for (const QJsonObject &record : fx->server().seed().titleRecords(devserver::DevSeed::Order::ById))
            catalogue.append(Movie::fromJson(record, server()));
        QVERIFY(catalogue.size() >= 60);
    }
    void cleanupTestCase()
    {
        rig.reset();
        fx.reset();
    }

    // ---- titles ----

    void browseTitles()
    {
        BrowseTitlesModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setTitles(titles(0, 30));
        model.setTitles(titles(0, 60)); // the next page: appended
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(model.rowCount(), 60);
        model.setTitles(titles(0, 60)); // the same list: nothing
        QCOMPARE(changes.resets.count(), 1);
        model.setTitles(titles(5, 20)); // anything else: a new list
        QCOMPARE(model.ids(), idsOf(titles(5, 20)));
        model.setTitles({});
        QCOMPARE(model.rowCount(), 0);
    }

    void searchTitles()
    {
        SearchTitlesModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setTitles(titles(0, 12));
        model.setTitles(titles(0, 20)); // typed on: the tail comes in
        model.setTitles(titles(3, 8));  // narrowed: rows change in place, the tail goes
        model.setTitles(touched(titles(3, 8)));
        QVERIFY(changes.inserted.count() >= 2);
        QVERIFY(changes.removed.count() >= 1);
        QVERIFY(changes.changed.count() >= 2);
        QCOMPARE(changes.resets.count(), 0);
        QCOMPARE(model.titleAt(0)->id, catalogue.at(3).id);
        QCOMPARE(model.movieAt(7).value(QStringLiteral("id")).toLongLong(), catalogue.at(10).id);
        model.setTitles({});
        QCOMPARE(model.count(), 0);
    }

    void homeTitleRow()
    {
        HomeTitleRowModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        const QList<Movie> row = titles(0, 9);
        model.setTitles(row);
        // A reload sorting the same titles anew, with one gone and one new: rows are taken out,
        // put in and moved, never the whole row made again.
        QList<Movie> resorted = row.mid(1);
        std::reverse(resorted.begin(), resorted.end());
        resorted.insert(3, catalogue.at(20));
        model.setTitles(resorted);
        QCOMPARE(changes.resets.count(), 1);
        QVERIFY(changes.removed.count() >= 1);
        QVERIFY(changes.inserted.count() >= 1);
        QVERIFY(changes.moved.count() >= 1);
        QCOMPARE(model.rows(), resorted);
        model.setTitles(touched(resorted)); // values only
        QVERIFY(changes.changed.count() >= 1);
        model.setTitles(titles(30, 9)); // other titles altogether
        QCOMPARE(changes.resets.count(), 2);
        model.setTitles({});
    }

    void homeCardTitles()
    {
        HomeCardTitlesModel model;
        const auto checks = tester(&model);
        model.setTitles(titles(0, 3), 1);
        model.setTitles(touched(titles(0, 3)), 1);
        model.setTitles(titles(10, 3), 2);
        QCOMPARE(model.count(), 3);
        model.setTitles({});
        QCOMPARE(model.count(), 0);
    }

    void actorTitles()
    {
        ActorTitlesModel model;
        const auto checks = tester(&model);
        model.setTitles(titles(0, 12));
        model.setTitles(titles(40, 4));
        QCOMPARE(model.count(), 4);
        model.setTitles({});
    }

    // The public profile's grid: playlists, then a shorter list of watched titles, then none.
    void publicProfileTiles()
    {
        PublicProfileTileModel model;
        const auto checks = tester(&model);
        QList<PublicProfileTile> tiles;
        for (int i = 0; i < 6; ++i)
            tiles.append({QStringLiteral("/img/%1.jpg").arg(i), QStringLiteral("t%1").arg(i), {}, -1, i, 0});
        model.setTiles(tiles);
        model.setTiles(tiles.mid(2, 2));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 0), PublicProfileTileModel::TitleRole).toString(), QStringLiteral("t2"));
        model.setTiles({});
    }

    // ---- home sections ----

    // The page's sections from the server's home data, then the continue-watching sections
    // hidden and shown, then the home data again: every poster row under its own checks too.
    void homeSections()
    {
        const QJsonObject answer = QCoro::waitFor(api()->homePreload());
        const home_rows::HomeRows rows = home_rows::rowsFromPreload(answer, server(), {});
        QVERIFY(!rows.allMovies.isEmpty());
        Preferences prefs;
        DailyPicks picks(&prefs, &rig->clock);

        HomeSectionsModel model;
        const auto checks = tester(&model);
        model.update(rows, &picks, true);
        QVERIFY(model.rowCount() > 0);
        std::vector<std::unique_ptr<QAbstractItemModelTester>> rowChecks;
        for (int i = 0; i < model.rowCount(); ++i) {
            if (auto *row = qobject_cast<HomeTitleRowModel *>(model.data(model.index(i), HomeSectionsModel::RowRole).value<QObject *>()))
                rowChecks.push_back(tester(row));
        }
        QVERIFY(!rowChecks.empty());
        Changes changes(&model);
        model.setContinueWatchingShown(false);
        model.setContinueWatchingShown(true);
        QVERIFY(changes.changed.count() >= 2);
        home_rows::HomeRows later = rows;
        std::reverse(later.movies.begin(), later.movies.end());
        model.update(later, &picks, false);
        model.update(home_rows::HomeRows{}, &picks, false);
    }

    // ---- continue watching ----

    void continueWatchingRows()
    {
        QList<QJsonObject> items = QCoro::waitFor(api()->getContinueWatching(fx->demoUserId()));
        QVERIFY(items.size() >= 2);
        CwRowsModel model(server());
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setItems(items);
        QJsonObject moved = items.first();
        moved.insert(QStringLiteral("position"), moved.value(QStringLiteral("position")).toDouble() + 30);
        QList<QJsonObject> later = items;
        later[0] = moved;
        model.setItems(later); // the same items: their rows change in place
        QCOMPARE(changes.resets.count(), 1);
        later.removeFirst();
        model.setItems(later); // one fewer: a new list
        QCOMPARE(model.rowCount(), items.size() - 1);
        model.setItems({});
    }

    // The titles the playlist screens offer: a new list resets, the same titles only change
    // their marks in place, and a changed choice marks just the rows it touches.
    void playlistPickRows()
    {
        PlaylistPickModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        QList<Movie> titles;
        for (qint64 id : {4, 9, 15}) {
            Movie m;
            m.id = id;
            m.title = QStringLiteral("Title %1").arg(id);
            m.year = QStringLiteral("2019");
            titles.append(m);
        }
        model.setTitles(titles, {9});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(roleValue(&model, 1, "selected").toBool(), true);
        QCOMPARE(roleValue(&model, 0, "year").toString(), QStringLiteral("۲۰۱۹"));
        model.setChosen({9, 15});
        QCOMPARE(changes.changed.count(), 1);
        QCOMPARE(roleValue(&model, 2, "selected").toBool(), true);
        model.setTitles(titles, {});
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(changes.changed.count(), 3);
        titles.removeFirst();
        model.setTitles(titles, {});
        QCOMPARE(changes.resets.count(), 2);
        QCOMPARE(model.rowCount(), 2);
        model.setTitles({}, {});
        QCOMPARE(model.rowCount(), 0);
    }

    // The explore and liked grids' cards, and the playlist page's titles: each answer replaces
    // them whole, a longer list, a shorter one, none.
    void playlistCardsAndTitles()
    {
        PlaylistCardModel cards;
        const auto cardChecks = tester(&cards);
        ResetProbe cardProbe(&cards);
        QSignalSpy cardCount(&cards, &PlaylistCardModel::countChanged);
        const auto cardRows = [this](qint64 first, int count) {
            QList<PlaylistCardRow> rows;
            for (qint64 id = first; id < first + count; ++id)
                rows.append(PlaylistCardRow::fromMap(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("list %1").arg(id)},
                                                                 {QStringLiteral("count"), 3}, {QStringLiteral("likes"), QStringLiteral("12")}},
                                                     server()));
            return rows;
        };
        cards.setCards(cardRows(1, 2));
        cards.setCards(cardRows(5, 4));
        QCOMPARE(roleValue(&cards, 0, "name").toString(), QStringLiteral("list 5"));
        QVERIFY(roleValue(&cards, 3, "opens").toBool());
        cards.setCards(cardRows(5, 4));
        QCOMPARE(cardCount.count(), 2);
        cards.setCards({PlaylistCardRow{}});
        QVERIFY(!roleValue(&cards, 0, "opens").toBool());
        cards.setCards({});
        QCOMPARE(cards.count(), 0);
        QVERIFY2(cardProbe.fault().isEmpty(), qPrintable(cardProbe.fault()));

        PlaylistTitlesModel titlesModel;
        const auto titleChecks = tester(&titlesModel);
        ResetProbe titleProbe(&titlesModel);
        titlesModel.setTitles(titles(0, 3));
        QVERIFY2(titleProbe.fault().isEmpty(), qPrintable(titleProbe.fault()));
        titlesModel.setTitles(titles(10, 8));
        QVERIFY2(titleProbe.fault().isEmpty(), qPrintable(titleProbe.fault()));
        QCOMPARE(roleValue(&titlesModel, 0, "movie").toMap().value(QStringLiteral("id")).toDouble(), double(catalogue.at(10).id));
        titlesModel.setTitles(titles(20, 2));
        titlesModel.setTitles({});
        QVERIFY2(titleProbe.fault().isEmpty(), qPrintable(titleProbe.fault()));
        QCOMPARE(titlesModel.count(), 0);
    }

    // The own profile's tiles and playlist cells: every load replaces them whole.
    void profileTilesAndCells()
    {
        ProfileCwModel tiles;
        ProfilePlaylistsModel cells;
        const auto tileChecks = tester(&tiles);
        const auto cellChecks = tester(&cells);
        OwnProfileView::CwTile tile;
        tile.caption = QStringLiteral("Film");
        tile.remainingMinutes = 3;
        tiles.setTiles({tile, tile});
        QCOMPARE(tiles.rowCount(), 2);
        QCOMPARE(tiles.data(tiles.index(0), ProfileCwModel::RemainingTextRole).toString(), QStringLiteral("۳ دقیقه باقی‌مانده"));
        tiles.setTiles({});
        OwnProfileView::PlaylistCell cell;
        cell.name = QStringLiteral("List");
        cells.setCells({cell, cell, cell});
        QCOMPARE(cells.rowCount(), 3);
        cells.setCells({cell});
        QCOMPARE(cells.rowCount(), 1);
    }

    // The user lists of the friend search and the follow sheets: every answer replaces them.
    void userListRows()
    {
        UserListModel users;
        const auto checks = tester(&users);
        UserListRows::Row sara;
        sara.id = 2;
        sara.name = QStringLiteral("سارا");
        sara.username = QStringLiteral("sara");
        UserListRows::Row nobody;
        nobody.name = QStringLiteral("?");
        users.setUsers({sara, nobody});
        QCOMPARE(users.rowCount(), 2);
        QCOMPARE(users.data(users.index(0), UserListModel::UserIdRole).toDouble(), 2.0);
        QCOMPARE(users.data(users.index(1), UserListModel::UserIdRole).toDouble(), 0.0);
        QCOMPARE(users.data(users.index(0), UserListModel::UsernameRole).toString(), QStringLiteral("sara"));
        users.setUsers({});
        QCOMPARE(users.rowCount(), 0);
    }

    // ---- social lists ----

    // The notifications as the server lists them; a tap's reload finds one read now: that card
    // changes in place. A delete's reload is a new list.
    void notificationCards()
    {
        const QList<QJsonObject> list = QCoro::waitFor(api()->getNotifications(fx->demoUserId()));
        QVERIFY(list.size() >= 3);
        QList<NotificationCardRow> rows;
        for (const QJsonObject &n : list)
            rows.append({SocialRows::notificationCard(n), SocialRows::hasId(n)});
        NotificationCardModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setRows(rows);
        model.setRows(rows); // the same answer: nothing
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(changes.changed.count(), 0);
        QList<NotificationCardRow> read = rows;
        read[1].card.unread = !read[1].card.unread;
        model.setRows(read);
        QCOMPARE(changes.changed.count(), 1);
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(model.data(model.index(1), NotificationCardModel::UnreadRole).toBool(), read.at(1).card.unread);
        model.setRows(read.mid(1));
        QCOMPARE(changes.resets.count(), 2);
        QCOMPARE(model.rowCount(), list.size() - 1);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // The own comments: a reload with a like more changes that row alone.
    void userComments()
    {
        const QList<QJsonObject> list = QCoro::waitFor(api()->getUserComments(fx->demoUserId()));
        QVERIFY(list.size() >= 2);
        QList<UserCommentRow> rows;
        for (const QJsonObject &c : list) {
            const SocialRows::UserComment comment = SocialRows::userComment(c);
            UserCommentRow row;
            row.title = comment.movieTitle;
            row.comment = comment.comment;
            row.likesText = QString::number(comment.likes);
            row.opens = comment.movieId > 0;
            rows.append(row);
        }
        UserCommentModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setRows(rows);
        rows[0].likesText = QStringLiteral("99");
        model.setRows(rows);
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(changes.changed.count(), 1);
        QCOMPARE(model.data(model.index(0), UserCommentModel::LikesTextRole).toString(), QStringLiteral("99"));
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // The follow requests: a row turns busy and back in place, an answered one goes alone.
    void followRequests()
    {
        const QList<QJsonObject> list = QCoro::waitFor(api()->getFollowRequests());
        QVERIFY(list.size() >= 2);
        QList<FollowRequestEntry> rows;
        for (const QJsonObject &r : list) {
            const SocialRows::FollowRequest request = SocialRows::followRequest(r);
            rows.append({request.id, request.name, request.username, request.verified, {}, request.avatarLetter, false});
        }
        const auto working = std::find_if(rows.cbegin(), rows.cend(), [](const FollowRequestEntry &e) { return e.id > 0; });
        QVERIFY(working != rows.cend());
        const int row = int(working - rows.cbegin());
        FollowRequestModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setRows(rows);
        model.setBusy(working->id, true);
        model.setBusy(working->id, true); // already busy: nothing
        QCOMPARE(changes.changed.count(), 1);
        QVERIFY(model.data(model.index(row), FollowRequestModel::BusyRole).toBool());
        model.setBusy(working->id, false);
        QVERIFY(!model.data(model.index(row), FollowRequestModel::BusyRole).toBool());
        model.removeAt(row);
        model.removeAt(int(rows.size())); // past the end: nothing
        QCOMPARE(changes.removed.count(), 1);
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(model.rowCount(), rows.size() - 1);
        model.setRows({});
    }

    // The advertisement slides: a renamed slide changes in place, one fewer is a new list.
    void slides()
    {
        const QList<QJsonObject> list = QCoro::waitFor(api()->getSliders());
        QVERIFY(list.size() >= 2);
        QList<SocialRows::Slide> rows;
        for (const QJsonObject &s : list)
            rows.append(SocialRows::slide(s));
        SlideModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setRows(rows);
        rows[1].title = QStringLiteral("تازه");
        model.setRows(rows);
        QCOMPARE(changes.changed.count(), 1);
        QCOMPARE(model.data(model.index(1), SlideModel::TitleRole).toString(), QStringLiteral("تازه"));
        model.setRows(rows.mid(1));
        QCOMPARE(changes.resets.count(), 2);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // ---- hero slider ----

    // The slider's five places exist from the start; a move changes places in place.
    void heroCards()
    {
        HeroCardsModel model;
        const auto checks = tester(&model);
        QCOMPARE(model.rowCount(), HeroSliderState::kSlots);
        for (qint64 page = 0; page < 12; ++page) {
            HeroCardRow row;
            row.shown = page % 3 != 0;
            row.card.page = page;
            row.card.x = double(page) * 40;
            row.card.width = 300 + double(page);
            row.entry = int(page % 4);
            row.title = catalogue.at(int(page)).title;
            model.setSlot(int(page % HeroSliderState::kSlots), row);
        }
        QCOMPARE(model.rowCount(), HeroSliderState::kSlots);
    }

    // ---- chips ----

    void chips()
    {
        ChipItemsModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        const QList<ChipItem> first{{QStringLiteral("drama"), QStringLiteral("درام")}, {QStringLiteral("comedy"), QStringLiteral("کمدی")}};
        model.setChips(first); // the first chips grow an empty row
        model.setChips(first + QList<ChipItem>{{QStringLiteral("horror"), QStringLiteral("ترسناک")}}); // "بیشتر" found one more
        model.setChips(first + QList<ChipItem>{{QStringLiteral("horror"), QStringLiteral("ترسناک")}});
        QCOMPARE(changes.inserted.count(), 2);
        QCOMPARE(changes.resets.count(), 0);
        model.setChips({{QStringLiteral("usa"), QStringLiteral("آمریکا")}});
        QCOMPARE(changes.resets.count(), 1);
        model.setChips({});
        QCOMPARE(model.rowCount(), 0);
    }

    // ---- actors ----

    void actorTiles()
    {
        const QList<QJsonObject> records = QCoro::waitFor(api()->getActors(0));
        QVERIFY(records.size() >= 4);
        QList<ActorTile> tiles;
        for (const QJsonObject &r : records)
            tiles.append(ActorTile{r.toVariantMap(), r.value(QStringLiteral("id")).toInteger(), {}});
        ActorTilesModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setTiles(tiles.mid(0, 2));
        model.addTiles(tiles.mid(2)); // the next page
        model.addTiles({});
        QCOMPARE(model.count(), tiles.size());
        model.setPortrait(tiles.at(1).id, QStringLiteral("https://wiki.example/portrait.jpg"));
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(changes.changed.count(), 1);
        model.setTiles({});
        QCOMPARE(model.count(), 0);
    }

    // ---- title page ----

    void titleRows()
    {
        TitleRowsModel model({"label", "value"});
        const auto checks = tester(&model);
        model.setRows({{{QStringLiteral("label"), QStringLiteral("سال")}, {QStringLiteral("value"), QStringLiteral("۲۰۲۰")}},
                       {{QStringLiteral("label"), QStringLiteral("کشور")}, {QStringLiteral("value"), QStringLiteral("آمریکا")}}});
        model.updateRow(1, {{QStringLiteral("label"), QStringLiteral("کشور")}, {QStringLiteral("value"), QStringLiteral("فرانسه")}});
        model.updateRow(5, {}); // out of range: nothing
        QCOMPARE(model.get(1).value(QStringLiteral("value")).toString(), QStringLiteral("فرانسه"));
        model.setRows({});
        QCOMPARE(model.count(), 0);
    }

    // The comments of the server's busiest title page by page, and a three-deep thread opened
    // and closed level by level: the rows of the replies come and go in the middle of the list.
    void commentThread()
    {
        CommentLikes likes;
        CommentThreadUnderTest model;
        model.setLikes(&likes);
        model.setOwnUserId(fx->demoUserId());
        const auto checks = tester(&model);
        Changes changes(&model);

        const QList<Comment> many = Comment::parseList(QCoro::waitFor(api()->getComments(13)), server());
        QVERIFY(many.size() > 3 * CommentThreadModel::kPageSize);
        model.setComments(many);
        QCOMPARE(model.rowCount(), CommentThreadModel::kPageSize);
        model.askForMore();
        model.askForMore();
        QCOMPARE(changes.inserted.count(), 2);
        QCOMPARE(model.rowCount(), 3 * CommentThreadModel::kPageSize);
        // A link to the last comment shows every page up to it.
        const int lastRow = model.revealTopLevel(many.last().id);
        QCOMPARE(lastRow, model.rowCount() - 1);
        QCOMPARE(model.rowCount(), many.size());
        QVERIFY(!model.hasNextPage());
        const Comment &withReplies = *std::find_if(many.begin(), many.end(), [](const Comment &c) { return !c.replies.isEmpty(); });
        model.toggleReplies(withReplies.id);
        model.reveal(withReplies.replies.first().id);
        likes.seed(withReplies.id, true, 3);
        model.refreshLike(withReplies.id);
        model.toggleReplies(withReplies.id);

        // Title 1's pinned thread: a reply with a reply of its own.
        QList<Comment> thread = Comment::parseList(QCoro::waitFor(api()->getComments(1)), server());
        const auto deep = std::find_if(thread.begin(), thread.end(), [](const Comment &c) {
            return std::any_of(c.replies.begin(), c.replies.end(), [](const Comment &r) { return !r.replies.isEmpty(); });
        });
        QVERIFY(deep != thread.end());
        const Comment top = *deep;
        const Comment middle = *std::find_if(top.replies.begin(), top.replies.end(), [](const Comment &r) { return !r.replies.isEmpty(); });
        model.setComments(thread);
        const int closed = model.rowCount();
        model.toggleReplies(top.id);
        model.toggleReplies(middle.id);
        QVERIFY(model.rowCount() > closed + 1);
        QVERIFY(model.rowOf(middle.replies.first().id) > model.rowOf(middle.id));
        model.toggleReplies(top.id); // closes the deeper level with it
        QCOMPARE(model.rowCount(), closed);
        QVERIFY(changes.removed.count() >= 2);

        // A notification about a reply opens its comment on the next list.
        model.setFocus(top.id, middle.id);
        model.setComments(thread);
        QVERIFY(model.rowOf(middle.id) > model.rowOf(top.id));
        model.setComments({});
        QCOMPARE(model.rowCount(), 0);
    }

    // ---- downloads ----

    void downloadGroups()
    {
        auto card = [](const QString &key, const QString &title, double progress) {
            DownloadCardRow row;
            row.group.key = key;
            row.group.title = title;
            row.group.rows = {{{QStringLiteral("progress"), progress}}};
            row.card = {{QStringLiteral("progressText"), QString::number(progress)}};
            return row;
        };
        DownloadGroupsModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        const QList<DownloadCardRow> rows{card(QStringLiteral("movie|1"), QStringLiteral("Silent River"), 0.2),
                                          card(QStringLiteral("series|دارک"), QStringLiteral("دارک"), 0.5)};
        model.update(rows);
        // A running download moves on: its card changes in place.
        QList<DownloadCardRow> later = rows;
        later[1] = card(QStringLiteral("series|دارک"), QStringLiteral("دارک"), 0.6);
        later[0].expanded = true;
        model.update(later);
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(changes.changed.count(), 2);
        // A card finished and left this tab: a new list.
        model.update({later.at(1)});
        QCOMPARE(model.indexOfKey(QStringLiteral("series|دارک")), 0);
        model.update({});
        QCOMPARE(model.resetCount(), 3);
    }

    // ---- watch party ----

    void watchPartyMembersAndChat()
    {
        WatchPartyProvider::Collaborators with;
        with.api = std::make_shared<WatchPartyApi>(api(), nullptr);
        WatchPartyProvider party(std::move(with));
        party.setCurrentUserId(fx->demoUserId());
        const auto memberChecks = tester(party.membersModel());
        const auto chatChecks = tester(party.messagesModel());
        Changes members(party.membersModel());
        Changes chat(party.messagesModel());
        QVERIFY(await(party.createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString room = QStringLiteral("watch_party_room:") + party.roomId();
        const QString chatChannel = QStringLiteral("watch_party_chat:") + party.roomId();
        auto member = [](int id, const char *status) {
            return QJsonObject{{QStringLiteral("type"), QStringLiteral("member_joined")}, {QStringLiteral("user_id"), id},
                               {QStringLiteral("username"), QStringLiteral("u%1").arg(id)}, {QStringLiteral("status"), QLatin1String(status)},
                               {QStringLiteral("joined_at"), QStringLiteral("2024-05-01 10:0%1:00").arg(id)}};
        };
        party.handleEvent(roomEvent(room, member(5, "watching")));
        party.handleEvent(roomEvent(room, member(6, "buffering")));
        party.handleEvent(roomEvent(room, {{QStringLiteral("type"), QStringLiteral("member_status")}, {QStringLiteral("user_id"), 6},
                                           {QStringLiteral("status"), QStringLiteral("paused")}}));
        party.handleEvent(roomEvent(room, {{QStringLiteral("type"), QStringLiteral("member_left")}, {QStringLiteral("user_id"), 5}}));
        // The host leaves: the one left becomes host, a row changed in place each.
        party.handleEvent(roomEvent(room, {{QStringLiteral("type"), QStringLiteral("member_left")}, {QStringLiteral("user_id"), fx->demoUserId()}}));
        QCOMPARE(members.inserted.count(), 2);
        QCOMPARE(members.removed.count(), 2);
        QCOMPARE(members.changed.count(), 2);
        QCOMPARE(party.membersModel()->index(0).data(WatchPartyMembersModel::IsCreatorRole).toBool(), true);

        await(party.sendMessage(QStringLiteral("hi")));
        party.handleEvent(roomEvent(chatChannel, {{QStringLiteral("type"), QStringLiteral("chat_message")}, {QStringLiteral("id"), 900},
                                                  {QStringLiteral("user_id"), fx->demoUserId()}, {QStringLiteral("message"), QStringLiteral("hi")}}));
        party.handleEvent(roomEvent(chatChannel, {{QStringLiteral("type"), QStringLiteral("chat_message")}, {QStringLiteral("id"), 901},
                                                  {QStringLiteral("user_id"), 6}, {QStringLiteral("message"), QStringLiteral("yo")}}));
        QCOMPARE(chat.inserted.count(), 2);
        QCOMPARE(chat.changed.count(), 1); // the server's copy took the local one's place
        QCOMPARE(party.messagesModel()->rowCount(), 2);

        await(party.leaveRoom());
        QCOMPARE(party.membersModel()->rowCount(), 0);
        QCOMPARE(party.messagesModel()->rowCount(), 0);
    }

    // The lobby's room cards as the lobby's state moves on: a count polled, the minimised room
    // coming in first, a room closed, then the cards in another order and none.
    void lobbyRooms()
    {
        auto room = [](const char *id, const QString &line, bool counted = false, bool current = false) {
            return LobbyRoomRow{QLatin1String(id), QStringLiteral("Film ") + QLatin1String(id), {}, {}, line, counted, current};
        };
        LobbyRoomsModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        QSignalSpy counts(&model, &LobbyRoomsModel::countChanged);
        const QList<LobbyRoomRow> tracked{room("AAA111", QStringLiteral("فیلم")), room("BBB222", QStringLiteral("سریال"))};
        model.setRooms(tracked);
        QCOMPARE(changes.resets.count(), 1);
        model.setRooms(tracked); // nothing new
        QList<LobbyRoomRow> polled = tracked;
        polled[1] = room("BBB222", QStringLiteral("۳ نفر در حال تماشا"), true);
        model.setRooms(polled);
        QCOMPARE(changes.changed.count(), 1);
        QCOMPARE(changes.changed.at(0).at(0).value<QModelIndex>().row(), 1); // that card alone
        QCOMPARE(changes.changed.at(0).at(2).value<QList<int>>(), (QList<int>{LobbyRoomsModel::LineRole, LobbyRoomsModel::CountedRole}));
        QCOMPARE(model.data(model.index(1), LobbyRoomsModel::LineRole).toString(), QStringLiteral("۳ نفر در حال تماشا"));
        QList<LobbyRoomRow> minimised = polled;
        minimised.prepend(room("CCC333", QStringLiteral("۲ نفر در حال تماشا"), true, true));
        model.setRooms(minimised);
        QCOMPARE(changes.inserted.count(), 1);
        QCOMPARE(model.data(model.index(0), LobbyRoomsModel::CurrentRole).toBool(), true);
        minimised.removeAt(1);
        model.setRooms(minimised);
        QCOMPARE(changes.removed.count(), 1);
        QCOMPARE(changes.resets.count(), 1);
        std::reverse(minimised.begin(), minimised.end());
        model.setRooms(minimised); // another order: a new list
        QCOMPARE(changes.resets.count(), 2);
        QCOMPARE(model.data(model.index(0), LobbyRoomsModel::RoomIdRole).toString(), QStringLiteral("BBB222"));
        model.setRooms({});
        QCOMPARE(model.count(), 0);
        QCOMPARE(counts.count(), 4);
    }

    // The create-room grid: the seeded titles, then a search's results, then none.
    void createRoomTitles()
    {
        CreateRoomTitlesModel model;
        const auto checks = tester(&model);
        QList<CreateRoomTitleCell> cells;
        for (const Movie &m : titles(0, 12))
            cells.append(CreateRoomTitleCell{m.id, m.title, m.posterUrl, m.id % 2 == 0});
        model.setCells(cells);
        QCOMPARE(model.count(), 12);
        QCOMPARE(model.data(model.index(3), CreateRoomTitlesModel::TitleIdRole).toDouble(), double(catalogue.at(3).id));
        model.setCells(cells.mid(4, 3));
        QCOMPARE(model.data(model.index(0), CreateRoomTitlesModel::TitleRole).toString(), catalogue.at(4).title);
        model.setCells({});
        QCOMPARE(model.count(), 0);
    }

    // The reel title cards: a page, the next page added (the first cards kept), a choice moved,
    // a shorter list, another list; the manage grid's tiles replaced and emptied.
    void reelTitlesAndTiles()
    {
        ReelTitlesModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        model.setTitles(titles(0, 20), std::nullopt);
        QCOMPARE(model.count(), 20);
        model.setTitles(titles(0, 40), catalogue.at(3).id);
        QCOMPARE(model.count(), 40);
        QCOMPARE(changes.resets.count(), 1);
        QVERIFY(model.data(model.index(3), ReelTitlesModel::ChosenRole).toBool());
        model.setChosen(catalogue.at(5).id);
        QVERIFY(!model.data(model.index(3), ReelTitlesModel::ChosenRole).toBool());
        QVERIFY(model.data(model.index(5), ReelTitlesModel::ChosenRole).toBool());
        model.setTitles(titles(0, 7), std::nullopt);
        QCOMPARE(model.count(), 7);
        model.setTitles(titles(30, 5), std::nullopt);
        QCOMPARE(model.data(model.index(0), ReelTitlesModel::TitleIdRole).toDouble(), double(catalogue.at(30).id));
        model.setTitles({}, std::nullopt);
        QCOMPARE(model.count(), 0);

        ManageReelTilesModel tiles;
        const auto tileChecks = tester(&tiles);
        QList<ManageReelTile> rows;
        for (int i = 1; i <= 6; ++i)
            rows.append(ManageReelTile{i, {}, QStringLiteral("http://x/%1.jpg").arg(i), {}, i % 2 == 0, {}, QStringLiteral("۱"), QStringLiteral("۲")});
        tiles.setTiles(rows);
        QCOMPARE(tiles.count(), 6);
        QCOMPARE(tiles.data(tiles.index(1), ManageReelTilesModel::PublishedRole).toBool(), true);
        tiles.setTiles(rows.mid(2));
        QCOMPARE(tiles.data(tiles.index(0), ManageReelTilesModel::ReelIdRole).toDouble(), 3.0);
        tiles.setTiles({});
        QCOMPARE(tiles.count(), 0);
    }

    // The sheets' rows: a season's episodes, another season's, none; a category's links, the
    // same links again (a link chosen), another category's.
    void roomSheetRows()
    {
        RoomEpisodesModel episodes;
        const auto episodeChecks = tester(&episodes);
        const QList<LobbyRules::EpisodeRow> first{{QStringLiteral("۱"), QStringLiteral("Pilot"), QStringLiteral("۴۵ دقیقه")},
                                                  {QStringLiteral("۲"), QStringLiteral("قسمت ۲"), QString()}};
        episodes.setEpisodes(first);
        episodes.setEpisodes(first.mid(1));
        QCOMPARE(episodes.data(episodes.index(0), RoomEpisodesModel::NumberRole).toString(), QStringLiteral("۲"));
        QCOMPARE(episodes.data(episodes.index(0), RoomEpisodesModel::DurationRole).toString(), QString());
        episodes.setEpisodes({});
        QCOMPARE(episodes.count(), 0);

        RoomLinksModel links;
        const auto linkChecks = tester(&links);
        Changes changes(&links);
        const QList<RoomLinkRow> dubbed{{QStringLiteral("1080p dubbed"), QString()}, {QStringLiteral("720p dubbed"), QStringLiteral("700 MB")}};
        links.setLinks(dubbed);
        links.setLinks(dubbed);
        QCOMPARE(changes.resets.count(), 1);
        links.setLinks({{QStringLiteral("—"), QString()}});
        QCOMPARE(links.data(links.index(0), RoomLinksModel::LabelRole).toString(), QStringLiteral("—"));
        links.setLinks({});
        QCOMPARE(links.count(), 0);
    }

    // ---- reels ----

    // The comments sheet's rows: a first list resets, a like or an expanded thread changes its
    // row in place, a deleted comment makes a new list; the saved grid's cells reset per answer.
    void reelCommentRowsAndSavedCells()
    {
        ReelCommentListModel comments;
        const auto checks = tester(&comments);
        Changes changes(&comments);
        const auto rowOf = [](qint64 id, qint64 likes, bool expanded) {
            ReelCommentRow r;
            r.comment.id = id;
            r.comment.name = QStringLiteral("sara");
            r.comment.likes = likes;
            r.comment.replies = 1;
            r.expanded = expanded;
            if (expanded)
                r.replies = {QVariantMap{{QStringLiteral("commentId"), double(id * 10)}}};
            return r;
        };
        comments.setRows({rowOf(1, 0, false), rowOf(2, 3, false)});
        QCOMPARE(changes.resets.count(), 1);
        comments.setRows({rowOf(1, 1, false), rowOf(2, 3, true)});
        QCOMPARE(changes.resets.count(), 1);
        QCOMPARE(changes.changed.count(), 2);
        QCOMPARE(roleValue(&comments, 0, "likesText").toString(), QStringLiteral("۱"));
        QCOMPARE(roleValue(&comments, 1, "toggleText").toString(), QStringLiteral("پنهان کردن پاسخ‌ها"));
        QCOMPARE(roleValue(&comments, 0, "toggleText").toString(), QStringLiteral("مشاهده ۱ پاسخ"));
        QCOMPARE(roleValue(&comments, 1, "replies").toList().size(), 1);
        QCOMPARE(comments.rowOf(2), 1);
        comments.setRows({rowOf(2, 3, true)});
        QCOMPARE(changes.resets.count(), 2);
        QCOMPARE(comments.rowOf(1), -1);

        SavedReelCellModel cells;
        const auto cellChecks = tester(&cells);
        cells.setCells({SavedReelCell{QStringLiteral("http://x/a.jpg"), QString(), QStringLiteral("۳")}});
        QCOMPARE(roleValue(&cells, 0, "viewsText").toString(), QStringLiteral("۳"));
        cells.setCells({});
        QCOMPARE(cells.rowCount(), 0);
    }

    // The pager's cards follow its reel list: a first page, a longer other one, a shorter one,
    // none; a like changes its row in place.
    void reelCards()
    {
        ReelList list;
        ReelCardModel model(&list, server());
        const auto checks = tester(&model);
        ResetProbe probe(&model);
        Changes changes(&model);
        const auto reels = [](qint64 first, int count) {
            QList<QJsonObject> page;
            for (qint64 id = first; id < first + count; ++id)
                page.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("caption"), QStringLiteral("reel %1").arg(id)},
                                        {QStringLiteral("likes"), id * 2}, {QStringLiteral("is_liked"), false}});
            return page;
        };
        list.setReels(reels(1, 3));
        QVERIFY2(probe.fault().isEmpty(), qPrintable(probe.fault()));
        list.setReels(reels(10, 6));
        QVERIFY2(probe.fault().isEmpty(), qPrintable(probe.fault()));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(roleValue(&model, 0, "reelId").toDouble(), 10.0);
        QJsonObject liked = list.at(2);
        liked.insert(QStringLiteral("is_liked"), true);
        list.replace(2, liked);
        QCOMPARE(changes.changed.count(), 1);
        QVERIFY(roleValue(&model, 2, "liked").toBool());
        list.setReels(reels(40, 2));
        list.setReels({});
        QVERIFY2(probe.fault().isEmpty(), qPrintable(probe.fault()));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(changes.resets.count(), 4);
    }

    // ---- navigation ----

    void slidingOverlaySlots()
    {
        SlidingOverlaySlotModel model;
        const auto checks = tester(&model);
        Changes changes(&model);
        using Row = SlidingOverlaySlotModel::Row;
        const QUrl movie(QStringLiteral("qrc:/movie.qml"));
        model.publish({Row{QStringLiteral("/movie"), movie, {}, true, 0.0}});
        model.publish({Row{QStringLiteral("/movie"), movie, {}, false, -0.3},
                       Row{QStringLiteral("/actor"), QUrl(QStringLiteral("qrc:/actor.qml")), {{QStringLiteral("id"), 4}}, true, 1.0}});
        model.publish({Row{QStringLiteral("/movie"), movie, {}, true, 0.0}});
        model.publish({});
        QCOMPARE(changes.inserted.count(), 2);
        QCOMPARE(changes.removed.count(), 2);
        QVERIFY(changes.changed.count() >= 1);
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestListModels)
#include "test_list_models.moc"
