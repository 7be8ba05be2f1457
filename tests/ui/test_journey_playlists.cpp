// Journey: playlists. Signed in as demo, the playlists count of tab 3 leads to the own
// playlists; a new one gets a cover from the file dialog (its stand-in answers with a picture),
// a name and three titles found by two searches, and shows on tab 3 and on its own page. Its
// edit screen removes one title after the question, and the page shows two. From explore, a
// playlist of another user is liked on its page and found among the liked playlists.
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

const QString kName = QStringLiteral("شب‌های فیلم خانگی");
// Sara's playlist that demo has not liked.
const QString kOthers = QStringLiteral("کلاسیک‌ها");
const QColor kCover(0xF5, 0x9E, 0x0B);

// The first item below `root` named `prefix` + an index whose `property` reads `value`.
QQuickItem *itemWith(QObject *root, const QString &prefix, const char *property, const QString &value)
{
    for (int i = 0; i < 100; ++i) {
        for (QQuickItem *item : itemsNamed(root, prefix + QString::number(i))) {
            if (item->property(property).toString() == value)
                return item;
        }
    }
    return nullptr;
}

// A title of a playlist page, as its poster card names it.
QString titleOf(QQuickItem *cell)
{
    return cell ? cell->property("movie").toMap().value(QStringLiteral("title")).toString() : QString();
}

QStringList pageTitles(QQuickItem *grid)
{
    QStringList titles;
    for (int i = 0;; ++i) {
        QQuickItem *cell = itemsNamed(grid, QStringLiteral("singlePlaylistTitle%1").arg(i)).value(0);
        if (!cell)
            return titles;
        titles.append(titleOf(cell));
    }
}

} // namespace

class TestJourneyPlaylists : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    // Types `query` into the wizard's search (emptied first with its clear glyph) and chooses
    // the films named `titles` among the results.
    static void chooseTitles(QQuickWindow *w, const QString &query, const QStringList &titles)
    {
        QQuickItem *search = waitShown(w, QStringLiteral("createPlaylistSearch"));
        QVERIFY(search);
        QQuickItem *field = waitShown(w, QStringLiteral("playlistSearchField"), kStepTimeoutMs, search);
        QVERIFY(field);
        if (!textOf(field).isEmpty()) {
            QVERIFY(clickShown(w, QStringLiteral("playlistSearchClear"), search));
            QTRY_COMPARE(textOf(field), QString());
        }
        QVERIFY(typeInto(w, field, query));
        QTRY_COMPARE(textOf(field), query);
        QQuickItem *list = waitShown(w, QStringLiteral("createPlaylistTitles"));
        QVERIFY(list);
        QQuickItem *page = waitShown(w, QStringLiteral("createPlaylistPage"));
        QVERIFY(page);
        for (const QString &title : titles) {
            QQuickItem *row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = itemWith(list, QStringLiteral("createPlaylistTitle"), "title", title)) && isShown(row),
                                     kStepTimeoutMs);
            // The list may still be growing as the results land: turned again until it is there.
            QTRY_VERIFY_WITH_TIMEOUT(scrollIntoView(w, page, row), kStepTimeoutMs);
            // The create bar lies over the list's end: a row beneath it is turned further up.
            QQuickItem *bar = shown(w->contentItem(), QStringLiteral("createPlaylistBar"));
            const auto below = [&] {
                return bar && row->mapToScene(QPointF(0, row->height())).y() > bar->mapToScene(QPointF()).y();
            };
            for (int turn = 0; turn < 10 && below(); ++turn) {
                if (!turnWheel(w, page, -120))
                    break;
            }
            QVERIFY(!below());
            click(w, row);
            QTRY_VERIFY(row->property("selected").toBool());
        }
    }

    // Turns the wheel over a playlist grid until a card named `name` is in it; null when none.
    static QQuickItem *cardNamed(QQuickWindow *w, QQuickItem *grid, const QString &name)
    {
        // The grid fills from the server's answer: an empty grid cannot be turned, which would
        // end the search before the answer is in.
        if (!QTest::qWaitFor([&] { return shown(grid, QStringLiteral("playlistCard0")) != nullptr; }, kStepTimeoutMs))
            return nullptr;
        for (int turn = 0; turn < 40; ++turn) {
            if (QQuickItem *card = itemWith(grid, QStringLiteral("playlistCard"), "name", name)) {
                if (scrollIntoView(w, grid, card))
                    return card;
            }
            if (!turnWheel(w, grid, -120))
                break;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void playlists()
    {
        Shots shots(QStringLiteral("5-playlists"));
        TempDir files;
        FileDialogDouble dialog;
        dialog.answer = writePicture(files.path(QStringLiteral("cover.png")), QSize(1280, 720), kCover);
        QVERIFY(!dialog.answer->isEmpty());

        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));

        // Tab 3's playlists count leads to the own playlists, and "+" to a new one.
        QVERIFY(clickShown(w, QStringLiteral("topNavItem3")));
        QQuickItem *count = waitShown(w, QStringLiteral("playlistsPill"));
        QVERIFY(count);
        QTRY_COMPARE(numberIn(count->property("value").toString()), 7);
        click(w, count);
        QQuickItem *own = waitShown(w, QStringLiteral("createPlaylistOwnGrid"));
        QVERIFY(own);
        QTRY_VERIFY(itemsNamed(own, QStringLiteral("createPlaylistCard6")).value(0));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("own-playlists"));
        QVERIFY(clickShown(w, QStringLiteral("createPlaylistAdd")));

        // The details: the cover from the dialog, and a name.
        QQuickItem *cover = waitShown(w, QStringLiteral("createPlaylistCover"));
        QVERIFY(cover);
        click(w, cover);
        QQuickItem *coverImage = waitShown(w, QStringLiteral("createPlaylistCoverImage"));
        QVERIFY(coverImage);
        QCOMPARE(dialog.opened, 1);
        QTRY_VERIFY(alike(colourUnder(w, coverImage), kCover));
        QQuickItem *name = waitShown(w, QStringLiteral("createPlaylistName"));
        QVERIFY(name);
        QVERIFY(typeInto(w, name, kName));
        QTRY_COMPARE(textOf(name), kName);
        shots.take(w, QStringLiteral("details"));
        QVERIFY(clickShown(w, QStringLiteral("createPlaylistNext")));

        // Three films found by two searches.
        chooseTitles(w, QStringLiteral("Silent"), {QStringLiteral("Silent River"), QStringLiteral("Silent Night")});
        if (QTest::currentTestFailed())
            return;
        chooseTitles(w, QStringLiteral("Crimson"), {QStringLiteral("Crimson Signal")});
        if (QTest::currentTestFailed())
            return;
        QQuickItem *selected = waitShown(w, QStringLiteral("createPlaylistSelected"));
        QVERIFY(selected);
        QTRY_COMPARE(numberIn(textOf(selected)), 3);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("three-titles"));
        QQuickItem *submit = waitShown(w, QStringLiteral("createPlaylistSubmit"));
        QVERIFY(submit);
        QTRY_COMPARE(submit->opacity(), 1.0);
        click(w, submit);

        // Back on tab 3: one playlist more, and its card.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("createPlaylistScreen")), kStepTimeoutMs);
        count = waitShown(w, QStringLiteral("playlistsPill"));
        QVERIFY(count);
        QTRY_COMPARE_WITH_TIMEOUT(numberIn(count->property("value").toString()), 8, kStepTimeoutMs);
        QVERIFY(clickShown(w, QStringLiteral("profileTab2")));
        QQuickItem *row = waitShown(w, QStringLiteral("profilePlaylists"));
        QVERIFY(row);
        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = itemWith(row, QStringLiteral("playlistCard"), "name", kName)), kStepTimeoutMs);
        QVERIFY(scrollIntoView(w, waitShown(w, QStringLiteral("profileList")), card));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("profile-playlists"));
        QVERIFY(waitShown(w, QStringLiteral("playlistCard0"), kStepTimeoutMs, row));
        click(w, card);

        // Its page: the name, the cover, three titles.
        QQuickItem *page = waitShown(w, QStringLiteral("singlePlaylistPage"));
        QVERIFY(page);
        QTRY_COMPARE(textOf(waitShown(w, QStringLiteral("singlePlaylistName"), kStepTimeoutMs, page)), kName);
        QQuickItem *items = waitShown(w, QStringLiteral("singlePlaylistItems"), kStepTimeoutMs, page);
        QVERIFY(items);
        QTRY_COMPARE(numberIn(textOf(items)), 3);
        QQuickItem *grid = waitShown(w, QStringLiteral("singlePlaylistTitles"), kStepTimeoutMs, page);
        QVERIFY(grid);
        QTRY_COMPARE(pageTitles(grid).size(), 3);
        QStringList titles = pageTitles(grid);
        titles.sort();
        QCOMPARE(titles, QStringList({QStringLiteral("Crimson Signal"), QStringLiteral("Silent Night"), QStringLiteral("Silent River")}));
        QQuickItem *coverShown = waitShown(w, QStringLiteral("singlePlaylistCover"), kStepTimeoutMs, page);
        QVERIFY(coverShown);
        QTRY_VERIFY_WITH_TIMEOUT(alike(colourUnder(w, coverShown), kCover), kStepTimeoutMs);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("playlist-page"));

        // The edit screen: the second title goes after the question; saved, the page shows two.
        QVERIFY(clickShown(w, QStringLiteral("singlePlaylistEdit")));
        QQuickItem *chip = waitShown(w, QStringLiteral("editPlaylistItemsChip"));
        QVERIFY(chip);
        QTRY_COMPARE(numberIn(textOf(chip)), 3);
        QQuickItem *second = waitShown(w, QStringLiteral("editPlaylistItem1"));
        QVERIFY(second);
        const QString removed = second->property("movie").toMap().value(QStringLiteral("title")).toString();
        QVERIFY(!removed.isEmpty());
        QVERIFY(clickShown(w, QStringLiteral("editPlaylistRemove1")));
        QQuickItem *question = waitShown(w, QStringLiteral("editPlaylistRemoveText"));
        QVERIFY(question);
        QVERIFY2(textOf(question).contains(removed), qPrintable(textOf(question)));
        shots.take(w, QStringLiteral("remove-question"));
        QVERIFY(clickShown(w, QStringLiteral("editPlaylistRemoveConfirm")));
        QTRY_COMPARE(numberIn(textOf(chip)), 2);
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("editPlaylistRemoveDialog")));
        shots.take(w, QStringLiteral("edit-one-removed"));
        QVERIFY(clickShown(w, QStringLiteral("editPlaylistSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("editPlaylistScreen")), kStepTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(numberIn(textOf(items)), 2, kStepTimeoutMs);
        QTRY_COMPARE(pageTitles(grid).size(), 2);
        QVERIFY2(!pageTitles(grid).contains(removed), qPrintable(pageTitles(grid).join(u',')));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("playlist-page-edited"));

        // Explore, from tab 3's playlists: another user's playlist, liked on its page.
        QVERIFY(goBackFrom(w, QStringLiteral("singlePlaylistScreen")));
        QVERIFY(clickShown(w, QStringLiteral("explorePlaylists")));
        QQuickItem *explore = waitShown(w, QStringLiteral("explorePlaylistsGrid"));
        QVERIFY(explore);
        QQuickItem *others = cardNamed(w, explore, kOthers);
        QVERIFY(others);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("explore"));
        click(w, others);
        page = waitShown(w, QStringLiteral("singlePlaylistPage"));
        QVERIFY(page);
        QTRY_COMPARE(textOf(waitShown(w, QStringLiteral("singlePlaylistName"), kStepTimeoutMs, page)), kOthers);
        QVERIFY(!shown(w->contentItem(), QStringLiteral("singlePlaylistEdit")));
        QQuickItem *heart = waitShown(w, QStringLiteral("singlePlaylistHeart"));
        QQuickItem *likes = waitShown(w, QStringLiteral("singlePlaylistLikes"), kStepTimeoutMs, page);
        QVERIFY(heart && likes);
        QVERIFY(!heart->property("solid").toBool());
        const int before = numberIn(textOf(likes));
        QVERIFY(before >= 0);
        QVERIFY(clickShown(w, QStringLiteral("singlePlaylistLike")));
        QTRY_VERIFY(heart->property("solid").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(numberIn(textOf(likes)), before + 1, kStepTimeoutMs);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("liked"));

        // The liked playlists, from explore's pill, hold it.
        QVERIFY(goBackFrom(w, QStringLiteral("singlePlaylistScreen")));
        QVERIFY(clickShown(w, QStringLiteral("explorePlaylistsFavorites")));
        QQuickItem *liked = waitShown(w, QStringLiteral("favoritePlaylistsGrid"));
        QVERIFY(liked);
        QVERIFY(cardNamed(w, liked, kOthers));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("liked-playlists"));
    }
};

QTEST_MAIN(TestJourneyPlaylists)
#include "test_journey_playlists.moc"
