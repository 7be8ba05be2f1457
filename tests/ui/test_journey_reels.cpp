// Journeys: reels. Signed in through the forms, over real libmpv:
//  - the feed of tab 2 plays its first reel, the wheel brings the next; a like and a save on it
//    stay through leaving the tab and coming back and through a reload from the server; the
//    comments sheet takes a comment; the saved reels screen, reached from settings, lists the
//    reel and opens it in the viewer, where it plays.
//  - from the own profile's reels, the create wizard takes a sample clip (through the file
//    dialog's stand-in), a title of the catalogue and a caption, and uploads it with its
//    progress; the reel shows in the manage grid, in the profile's count and in the feed; a new
//    caption shows at once in the viewer; deleting it after the confirmation takes it from all
//    three.
#include "journey_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

QString persianDigits(qint64 n)
{
    QString text = QString::number(n);
    for (QChar &c : text) {
        if (c.isDigit())
            c = QChar(0x06F0 + c.digitValue());
    }
    return text;
}

QQuickItem *inside(QQuickItem *root, const QString &name)
{
    return root ? shown(root, name) : nullptr;
}

// The reel card that fills the pager's viewport (it has come to rest there), or null.
QQuickItem *cardInView(QQuickItem *pager)
{
    const QRectF view = sceneBox(pager).adjusted(-1, -1, 1, 1);
    const int count = pager->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        for (QQuickItem *card : itemsNamed(pager, QStringLiteral("reelCard%1").arg(i))) {
            if (isShown(card) && view.contains(sceneBox(card)))
                return card;
        }
    }
    return nullptr;
}

QQuickItem *waitCardInView(QQuickItem *pager, int timeoutMs = kStepTimeoutMs)
{
    QQuickItem *card = nullptr;
    if (!QTest::qWaitFor([&] { return (card = cardInView(pager)) != nullptr; }, timeoutMs))
        qWarning("journey: no reel card came to rest in the pager");
    return card;
}

// The picture a card shows: its cover's address (the reels' own pictures differ).
QString coverOf(const QQuickItem *card)
{
    return card ? card->property("thumbnailUrl").toString() : QString();
}

// Waits until the card plays: its time moves on over a known length, and its picture is not
// black and moves.
bool waitPlays(QQuickWindow *window, QQuickItem *card)
{
    QPointer<QQuickItem> time = inside(card, QStringLiteral("reelTimeText"));
    if (!time)
        return false;
    QString first;
    const bool timed = QTest::qWaitFor([&] {
        first = textOf(time);
        return time && !first.isEmpty() && !first.endsWith(QLatin1String("0:00"));
    }, 30000);
    if (!timed || !QTest::qWaitFor([&] { return time && textOf(time) != first; }, 20000)) {
        qWarning().noquote() << "journey: the reel's time stands at" << (time ? textOf(time) : QStringLiteral("(gone)"));
        return false;
    }
    const QRect area = sceneBox(card).toAlignedRect();
    const QImage before = window->grabWindow().copy(area);
    double lit = 0;
    const bool moving = QTest::qWaitFor([&] {
        const QImage now = window->grabWindow().copy(area);
        lit = litShare(now);
        return lit > 0.3 && now != before;
    }, 15000);
    if (!moving)
        qWarning() << "journey: the reel's picture is black or still; lit share" << lit;
    return moving;
}

// One notch of the wheel down over the pager, until another card has come to rest. The pager
// takes one turn at most every quarter second and drops a notch that comes sooner (the card
// before may come to rest sooner than that): its state takes or drops the notch as it is
// delivered, and a dropped notch is sent again, as a user turns the wheel again.
QQuickItem *wheelToNext(QQuickWindow *window, QQuickItem *pager, QQuickItem *from)
{
    const QString was = from ? from->objectName() : QString();
    const QObject *state = pager->property("pagerState").value<QObject *>();
    if (!state) {
        qWarning("journey: the pager has no state");
        return nullptr;
    }
    const int page = state->property("currentPage").toInt();
    const auto pageNow = [state] { return state->property("currentPage").toInt(); };
    if (!QTest::qWaitFor([&] {
            sendWheelNotch(window, pager, -120);
            return pageNow() != page;
        }, kStepTimeoutMs)) {
        qWarning() << "journey: the pager took no notch of the wheel after" << was;
        return nullptr;
    }
    if (pageNow() != page + 1) {
        qWarning() << "journey: one notch of the wheel moved the pager from page" << page << "to" << pageNow();
        return nullptr;
    }
    QQuickItem *next = nullptr;
    if (!QTest::qWaitFor([&] { return (next = cardInView(pager)) && next->objectName() != was; }, kStepTimeoutMs)) {
        qWarning() << "journey: the wheel did not bring the next reel after" << was;
        return nullptr;
    }
    return next;
}

bool waitToast(QQuickWindow *window, const QString &message)
{
    QQuickItem *text = nullptr;
    const bool told = QTest::qWaitFor([&] {
        text = shown(window->contentItem(), QStringLiteral("toastMessage"));
        return text && textOf(text) == message;
    }, kStepTimeoutMs);
    if (!told)
        qWarning().noquote() << "journey: the toast says" << (text ? textOf(text) : QStringLiteral("nothing")) << "not" << message;
    return told;
}

// What a look through the feed found: the card looked for (null when none), how many reels were
// seen on the way and how many the feed holds.
struct FeedSearch
{
    QQuickItem *card = nullptr;
    int seen = 0;
    int count = 0;
};

// The feed's reload by its refresh button, told by its toast; then the wheel from the first reel
// on until a card shows what `wanted` looks for, or the last reel has been seen.
FeedSearch reloadAndFind(QQuickWindow *window, const std::function<bool(QQuickItem *)> &wanted)
{
    FeedSearch found;
    QQuickItem *pager = waitShown(window, QStringLiteral("reelsPager"), 30000);
    QQuickItem *refresh = waitShown(window, QStringLiteral("reelsRefreshButton"));
    if (!pager || !refresh)
        return found;
    click(window, refresh);
    if (!waitToast(window, QStringLiteral("ریلزهای جدید در خدمت شما")))
        return found;
    QQuickItem *card = waitCardInView(pager);
    if (!card || card->objectName() != QLatin1String("reelCard0")) {
        qWarning("journey: the reloaded feed does not start at its first reel");
        return found;
    }
    found.count = pager->property("count").toInt();
    while (card) {
        ++found.seen;
        if (wanted(card)) {
            found.card = card;
            break;
        }
        card = found.seen < found.count ? wheelToNext(window, pager, card) : nullptr;
    }
    return found;
}

QString captionOf(QQuickItem *card)
{
    return textOf(inside(card, QStringLiteral("reelCaption")));
}

// No part of the item is halfway through a fade or a pop: every part shown is at its full
// opacity and size (a button that was just pressed has finished its animation).
bool settled(const QQuickItem *item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return true;
    if (item->opacity() < 1 || !qFuzzyCompare(item->scale(), 1.0))
        return false;
    const QList<QQuickItem *> children = item->childItems();
    return std::all_of(children.begin(), children.end(), [](const QQuickItem *child) { return settled(child); });
}

// What the card's like or save button says: "liked"/"unliked", "saved"/"unsaved".
QString stateWordOf(QQuickItem *card, const QString &button)
{
    QQuickItem *b = inside(card, button);
    return b ? b->property("stateWord").toString() : QString();
}

// Waits until nothing named `name` is shown any more.
bool waitGone(QQuickWindow *window, const QString &name, int timeoutMs = kStepTimeoutMs)
{
    const bool gone = QTest::qWaitFor([&] { return !shown(window->contentItem(), name); }, timeoutMs);
    if (!gone)
        qWarning().noquote() << "journey:" << name << "is still shown";
    return gone;
}

// A tab of the shell's bar.
bool openTab(QQuickWindow *window, int tab)
{
    return clickShown(window, QStringLiteral("topNavItem%1").arg(tab));
}

// The reels count on the own profile's pill (tab 3 shown).
QString reelsPillValue(QQuickWindow *window)
{
    QQuickItem *pill = shown(window->contentItem(), QStringLiteral("reelsPill"));
    return pill ? pill->property("value").toString() : QString();
}

// The reels total of the manage screen.
QString manageTotal(QQuickWindow *window)
{
    QQuickItem *card = shown(window->contentItem(), QStringLiteral("manageReelsTotalReels"));
    return card ? card->property("value").toString() : QString();
}

// The ids of the manage grid's tiles ("manage-reel-<id>").
QSet<QString> manageTiles(QQuickWindow *window)
{
    QSet<QString> names;
    QQuickItem *grid = shown(window->contentItem(), QStringLiteral("manageReelsGrid"));
    if (!grid)
        return names;
    for (QQuickItem *child : grid->childItems()) {
        if (child->objectName().startsWith(QLatin1String("manage-reel-")))
            names.insert(child->objectName());
    }
    return names;
}

} // namespace

class TestJourneyReels : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    bool signIn(AppHarness &app, Shots &shots)
    {
        if (!app.start())
            return false;
        QQuickWindow *w = app.window();
        if (!signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")))
            return false;
        shots.take(w, QStringLiteral("home"));
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QString why;
        m_fx = journeyServer(&why);
        if (!m_fx)
            QSKIP(qPrintable(why));
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void feedLikeSaveCommentAndSavedReels()
    {
        Shots shots(QStringLiteral("social-2-reels"));
        AppHarness app;
        QVERIFY(signIn(app, shots));
        QQuickWindow *w = app.window();

        // Tab 2 plays its first reel.
        QVERIFY(openTab(w, 2));
        QQuickItem *pager = waitShown(w, QStringLiteral("reelsPager"), 30000);
        QVERIFY(pager);
        QQuickItem *card = waitCardInView(pager);
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("reelCard0"));
        QVERIFY(waitPlays(w, card));
        shots.take(w, QStringLiteral("first-reel-plays"));

        // The wheel brings the next, which plays; on to one the user has neither liked nor saved.
        card = wheelToNext(w, pager, card);
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("reelCard1"));
        QVERIFY(waitPlays(w, card));
        shots.take(w, QStringLiteral("next-reel-plays"));
        while (stateWordOf(card, QStringLiteral("reelLikeButton")) != QLatin1String("unliked")
               || stateWordOf(card, QStringLiteral("reelSaveButton")) != QLatin1String("unsaved")) {
            card = wheelToNext(w, pager, card);
            QVERIFY2(card, "no reel of the feed is free of the demo user's like and save");
        }
        const QString cover = coverOf(card);
        QVERIFY(!cover.isEmpty());

        // A like and a save.
        QQuickItem *like = inside(card, QStringLiteral("reelLikeButton"));
        QVERIFY(like);
        const QString likesBefore = like->property("label").toString();
        click(w, like);
        QTRY_COMPARE(stateWordOf(card, QStringLiteral("reelLikeButton")), QStringLiteral("liked"));
        QVERIFY(like->property("label").toString() != likesBefore);
        const QString likesAfter = like->property("label").toString();
        QQuickItem *save = inside(card, QStringLiteral("reelSaveButton"));
        QVERIFY(save);
        click(w, save);
        QTRY_COMPARE(stateWordOf(card, QStringLiteral("reelSaveButton")), QStringLiteral("saved"));
        QTRY_VERIFY(settled(like) && settled(save));
        shots.take(w, QStringLiteral("liked-and-saved"));

        // Away to the home tab and back: the tab starts again on the same reel, liked and saved.
        QVERIFY(openTab(w, 0));
        QVERIFY(waitShown(w, QStringLiteral("homeHeaderName")));
        QVERIFY(waitGone(w, QStringLiteral("reelsScreen")));
        QVERIFY(openTab(w, 2));
        pager = waitShown(w, QStringLiteral("reelsPager"), 30000);
        QVERIFY(pager);
        card = waitCardInView(pager);
        QVERIFY(card);
        QCOMPARE(coverOf(card), cover);
        QCOMPARE(stateWordOf(card, QStringLiteral("reelLikeButton")), QStringLiteral("liked"));
        QCOMPARE(stateWordOf(card, QStringLiteral("reelSaveButton")), QStringLiteral("saved"));
        QCOMPARE(inside(card, QStringLiteral("reelLikeButton"))->property("label").toString(), likesAfter);
        shots.take(w, QStringLiteral("tab-again"));

        // The refresh button loads the feed anew from the server (in a new order): the reel,
        // found again with the wheel, is still liked and saved.
        card = reloadAndFind(w, [&cover](QQuickItem *c) { return coverOf(c) == cover; }).card;
        QVERIFY(card);
        QCOMPARE(coverOf(card), cover);
        QCOMPARE(stateWordOf(card, QStringLiteral("reelLikeButton")), QStringLiteral("liked"));
        QCOMPARE(stateWordOf(card, QStringLiteral("reelSaveButton")), QStringLiteral("saved"));
        QCOMPARE(inside(card, QStringLiteral("reelLikeButton"))->property("label").toString(), likesAfter);
        QVERIFY(waitPlays(w, card));
        shots.take(w, QStringLiteral("after-reload"));

        // The comments sheet takes a comment.
        QQuickItem *commentsButton = inside(card, QStringLiteral("reelCommentsButton"));
        QVERIFY(commentsButton);
        click(w, commentsButton);
        QQuickItem *field = waitShown(w, QStringLiteral("reelCommentField"));
        QVERIFY(field);
        const QString comment = QStringLiteral("چه ریل خوبی، دوباره تماشا کردم");
        QVERIFY(typeInto(w, field, comment));
        QTRY_COMPARE(textOf(field), comment);
        shots.take(w, QStringLiteral("comment-typed"));
        QQuickItem *send = shown(w->contentItem(), QStringLiteral("reelCommentSend"));
        QVERIFY(send);
        click(w, send);
        QQuickItem *posted = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     posted = nullptr;
                                     for (QQuickItem *t : itemsNamed(w->contentItem(), QStringLiteral("commentText"))) {
                                         if (isShown(t) && textOf(t) == comment)
                                             posted = t;
                                     }
                                     return posted != nullptr;
                                 }()),
                                 kStepTimeoutMs);
        QTRY_COMPARE(textOf(field), QString());
        shots.take(w, QStringLiteral("comment-posted"));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitGone(w, QStringLiteral("reelCommentField")));

        // The saved reels, from the settings of the profile tab: the reel is there and opens in
        // the viewer, where it plays.
        QVERIFY(openTab(w, 3));
        QVERIFY(waitShown(w, QStringLiteral("profileSettingsButton"), 30000));
        QVERIFY(clickShown(w, QStringLiteral("profileSettingsButton")));
        QQuickItem *list = waitShown(w, QStringLiteral("settingsList"));
        QVERIFY(list);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = itemsNamed(list, QStringLiteral("rowSavedReels")).value(0)) != nullptr);
        QVERIFY(scrollIntoView(w, list, row));
        row = waitShown(w, QStringLiteral("rowSavedReels"));
        QVERIFY(row);
        shots.take(w, QStringLiteral("settings"));
        click(w, row);
        QQuickItem *grid = waitShown(w, QStringLiteral("savedReelsGrid"));
        QVERIFY(grid);
        QQuickItem *cell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     cell = nullptr;
                                     const int count = grid->property("count").toInt();
                                     for (int i = 0; i < count && !cell; ++i) {
                                         QQuickItem *c = itemsNamed(grid, QStringLiteral("savedReelCell%1").arg(i)).value(0);
                                         if (c && c->property("coverUrl").toString() == cover)
                                             cell = c;
                                     }
                                     return cell != nullptr;
                                 }()),
                                 kStepTimeoutMs);
        QVERIFY(scrollIntoView(w, grid, cell));
        QVERIFY(waitShown(w, cell->objectName(), kStepTimeoutMs, grid));
        shots.take(w, QStringLiteral("saved-reels"));
        click(w, cell);
        QQuickItem *viewerPager = waitShown(w, QStringLiteral("reelViewerPager"));
        QVERIFY(viewerPager);
        QQuickItem *viewed = waitCardInView(viewerPager);
        QVERIFY(viewed);
        QCOMPARE(coverOf(viewed), cover);
        QVERIFY(waitPlays(w, viewed));
        QCOMPARE(stateWordOf(viewed, QStringLiteral("reelSaveButton")), QStringLiteral("saved"));
        shots.take(w, QStringLiteral("viewer-plays"));
        QVERIFY(clickShown(w, QStringLiteral("reelViewerClose")));
        QVERIFY(waitGone(w, QStringLiteral("reelViewerOverlay")));
        QVERIFY(waitShown(w, QStringLiteral("savedReelsGrid")));
        shots.take(w, QStringLiteral("viewer-closed"));
    }

    void ownReelCreateEditDelete()
    {
        Shots shots(QStringLiteral("social-3-own-reel"));
        QString why;
        const QString clip = QDir(mediaFolder(&why)).filePath(QStringLiteral("reel-2.mp4"));
        QVERIFY2(QFileInfo::exists(clip), qPrintable(why));
        FileDialogDouble dialog;
        dialog.answer = clip;

        AppHarness app;
        QVERIFY(signIn(app, shots));
        QQuickWindow *w = app.window();

        // The own profile: its reels count, and the manage screen behind it.
        QVERIFY(openTab(w, 3));
        QVERIFY(waitShown(w, QStringLiteral("reelsPill"), 30000));
        QTRY_VERIFY(numberIn(reelsPillValue(w)) >= 0);
        const int onProfile = numberIn(reelsPillValue(w));
        shots.take(w, QStringLiteral("profile"));
        click(w, shown(w->contentItem(), QStringLiteral("reelsPill")));
        QVERIFY(waitShown(w, QStringLiteral("manageReelsGrid")));
        QVERIFY(waitShown(w, QStringLiteral("manageReelsTotalReels")));
        QTRY_VERIFY(numberIn(manageTotal(w)) > 0);
        const int managed = numberIn(manageTotal(w));
        const QSet<QString> tilesBefore = manageTiles(w);
        QCOMPARE(tilesBefore.size(), managed);
        shots.take(w, QStringLiteral("manage-reels"));

        // The wizard: the video through the file dialog, and its preview.
        QVERIFY(clickShown(w, QStringLiteral("manageReelsNew")));
        QQuickItem *pickBox = waitShown(w, QStringLiteral("createReelPickBox"));
        QVERIFY(pickBox);
        shots.take(w, QStringLiteral("wizard-pick"));
        click(w, pickBox);
        QQuickItem *preview = waitShown(w, QStringLiteral("createReelPreview"));
        QVERIFY(preview);
        QCOMPARE(dialog.opened, 1);
        QQuickItem *duration = waitShown(w, QStringLiteral("createReelDuration"), 30000);
        QVERIFY(duration);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(duration), QStringLiteral("۰:۱۲"), 30000);
        QVERIFY(waitGone(w, QStringLiteral("createReelVideoSkeleton"), 30000));
        // A tap on the preview plays it: the play badge goes and the picture moves.
        QVERIFY(waitShown(w, QStringLiteral("createReelPlayBadge")));
        click(w, preview);
        QVERIFY(waitGone(w, QStringLiteral("createReelPlayBadge")));
        const QRect previewArea = sceneBox(preview).toAlignedRect();
        const QImage still = w->grabWindow().copy(previewArea);
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const QImage now = w->grabWindow().copy(previewArea);
                                     return litShare(now) > 0.2 && now != still;
                                 }()),
                                 15000);
        shots.take(w, QStringLiteral("wizard-video"));
        QQuickItem *next = waitShown(w, QStringLiteral("createReelVideoNext"));
        QVERIFY(next);
        click(w, next);

        // No cover of its own: on to the title, the first of the catalogue.
        next = waitShown(w, QStringLiteral("createReelCoverNext"));
        QVERIFY(next);
        shots.take(w, QStringLiteral("wizard-cover"));
        click(w, next);
        QQuickItem *titleCard = waitShown(w, QStringLiteral("reelTitleCard0"), 30000);
        QVERIFY(titleCard);
        QQuickItem *titleName = inside(titleCard, QStringLiteral("reelTitleCardTitle"));
        QVERIFY(titleName);
        const QString title = textOf(titleName);
        QVERIFY(!title.isEmpty());
        click(w, titleCard);
        QQuickItem *confirm = waitShown(w, QStringLiteral("createReelTitleNext"));
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->isEnabled());
        shots.take(w, QStringLiteral("wizard-title"));
        click(w, confirm);

        // The details: the chosen title, a caption.
        QQuickItem *chip = waitShown(w, QStringLiteral("createReelTitleChip"));
        QVERIFY(chip);
        QCOMPARE(chip->property("title").toString(), title);
        QQuickItem *captionField = waitShown(w, QStringLiteral("reelCaptionInput"));
        QVERIFY(captionField);
        const QString caption = QStringLiteral("اولین ریل من از این فیلم");
        QVERIFY(typeInto(w, captionField, caption));
        QTRY_COMPARE(textOf(captionField), caption);
        shots.take(w, QStringLiteral("wizard-details"));

        // The upload, with its ring up to the full hundred; the server takes a moment over its
        // answer, as a real one does once the file is in.
        devserver::Fault slowAnswer;
        slowAnswer.delayMs = 1500;
        m_fx->server().setFault(QStringLiteral("create_reel"), slowAnswer);
        QVERIFY(clickShown(w, QStringLiteral("createReelPublish")));
        QQuickItem *overlay = waitShown(w, QStringLiteral("createReelUploadOverlay"), 10000);
        QVERIFY(overlay);
        QStringList percents;
        QQuickItem *percent = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     percent = shown(overlay, QStringLiteral("createReelUploadPercent"));
                                     const QString now = textOf(percent);
                                     if (!now.isEmpty() && (percents.isEmpty() || percents.constLast() != now))
                                         percents.append(now);
                                     return now == QStringLiteral("٪۱۰۰");
                                 }()),
                                 kStepTimeoutMs);
        QVERIFY(shown(overlay, QStringLiteral("createReelUploadRing")));
        QCOMPARE(textOf(shown(overlay, QStringLiteral("createReelUploadText"))), QStringLiteral("در حال آپلود..."));
        shots.take(w, QStringLiteral("uploading"));
        qInfo().noquote() << "upload progress seen:" << percents.join(QLatin1Char(' '));
        QVERIFY(waitToast(w, QStringLiteral("ريل با موفقیت منتشر شد")));
        m_fx->server().clearFault(QStringLiteral("create_reel"));

        // Back on the manage screen: the new reel is there, first, and counted.
        QVERIFY(waitGone(w, QStringLiteral("createReelScreen")));
        QVERIFY(waitShown(w, QStringLiteral("manageReelsGrid")));
        QString tileName;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     const QSet<QString> added = manageTiles(w) - tilesBefore;
                                     tileName = added.size() == 1 ? *added.begin() : QString();
                                     return !tileName.isEmpty();
                                 }()),
                                 kStepTimeoutMs);
        QQuickItem *tile = waitShown(w, tileName);
        QVERIFY(tile);
        QTRY_COMPARE(manageTotal(w), persianDigits(managed + 1));
        shots.take(w, QStringLiteral("manage-with-new-reel"));

        // The own profile counts it.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitGone(w, QStringLiteral("manageReelsScreen")));
        QVERIFY(waitShown(w, QStringLiteral("reelsPill")));
        QTRY_COMPARE(reelsPillValue(w), persianDigits(onProfile + 1));
        shots.take(w, QStringLiteral("profile-counts-it"));

        // The feed of tab 2 has it, with its caption and title.
        QVERIFY(openTab(w, 2));
        const FeedSearch withIt = reloadAndFind(w, [&caption](QQuickItem *c) { return captionOf(c) == caption; });
        QQuickItem *inFeed = withIt.card;
        QVERIFY(inFeed);
        QCOMPARE(inFeed->property("chipTitle").toString(), title);
        QVERIFY(waitPlays(w, inFeed));
        // Pictured once the reload's toast has gone from over the caption.
        QVERIFY(waitGone(w, QStringLiteral("toastMessage")));
        shots.take(w, QStringLiteral("feed-has-it"));
        QVERIFY(openTab(w, 3));
        QVERIFY(waitShown(w, QStringLiteral("reelsPill"), 30000));

        // A new caption, saved: it shows at once in the viewer.
        click(w, shown(w->contentItem(), QStringLiteral("reelsPill")));
        tile = waitShown(w, tileName);
        QVERIFY(tile);
        QQuickItem *edit = waitShown(w, QStringLiteral("manageReelEdit"), kStepTimeoutMs, tile);
        QVERIFY(edit);
        click(w, edit);
        QVERIFY(waitShown(w, QStringLiteral("editReelScreen")));
        captionField = waitShown(w, QStringLiteral("reelCaptionInput"));
        QVERIFY(captionField);
        QTRY_COMPARE(textOf(captionField), caption);
        click(w, captionField);
        if (!QTest::qWaitFor([captionField] { return captionField->hasActiveFocus(); }, 5000)) {
            QQuickItem *focus = w->activeFocusItem();
            qWarning() << "journey: the caption field did not take the keyboard; it has:" << (focus ? focus->metaObject()->className() : "nothing") << (focus ? focus->objectName() : QString())
                       << "field at" << sceneBox(captionField) << "window active" << w->isActive();
            shots.take(w, QStringLiteral("failed-caption-focus"));
        }
        QVERIFY(captionField->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        const QString newCaption = QStringLiteral("کپشن تازه برای همان ریل");
        type(w, newCaption);
        QTRY_COMPARE(textOf(captionField), newCaption);
        shots.take(w, QStringLiteral("edit-caption"));
        QQuickItem *saveButton = waitShown(w, QStringLiteral("editReelSave"));
        QVERIFY(saveButton);
        QTRY_VERIFY(saveButton->isEnabled());
        click(w, saveButton);
        QVERIFY(waitGone(w, QStringLiteral("editReelScreen")));
        tile = waitShown(w, tileName);
        QVERIFY(tile);
        QVERIFY(clickShown(w, QStringLiteral("manageReelView"), tile));
        QQuickItem *viewerPager = waitShown(w, QStringLiteral("reelViewerPager"));
        QVERIFY(viewerPager);
        QQuickItem *viewed = waitCardInView(viewerPager);
        QVERIFY(viewed);
        QQuickItem *shownCaption = waitShown(w, QStringLiteral("reelCaption"), kStepTimeoutMs, viewed);
        QVERIFY(shownCaption);
        QCOMPARE(textOf(shownCaption), newCaption);
        QVERIFY(waitPlays(w, viewed));
        shots.take(w, QStringLiteral("viewer-new-caption"));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitGone(w, QStringLiteral("reelViewerOverlay")));

        // Deleted after the confirmation: gone from the grid, the totals and the profile.
        tile = waitShown(w, tileName);
        QVERIFY(tile);
        QQuickItem *remove = waitShown(w, QStringLiteral("manageReelDelete"), kStepTimeoutMs, tile);
        if (!remove)
            shots.take(w, QStringLiteral("failed-no-delete-button"));
        QVERIFY(remove);
        click(w, remove);
        QQuickItem *yes = waitShown(w, QStringLiteral("manageReelsDeleteConfirm"));
        QVERIFY(yes);
        QVERIFY(shown(w->contentItem(), tileName)); // nothing goes before the answer
        shots.take(w, QStringLiteral("delete-confirmation"));
        click(w, yes);
        QVERIFY(waitToast(w, QStringLiteral("ريل حذف شد")));
        QVERIFY(waitGone(w, tileName));
        QTRY_COMPARE(manageTiles(w), tilesBefore);
        QTRY_COMPARE(manageTotal(w), persianDigits(managed));
        shots.take(w, QStringLiteral("manage-after-delete"));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(waitGone(w, QStringLiteral("manageReelsScreen")));
        QVERIFY(waitShown(w, QStringLiteral("reelsPill")));
        QTRY_COMPARE(reelsPillValue(w), persianDigits(onProfile));
        shots.take(w, QStringLiteral("profile-after-delete"));

        // And the feed, loaded again, holds one reel fewer.
        QVERIFY(openTab(w, 2));
        const FeedSearch after = reloadAndFind(w, [](QQuickItem *) { return true; });
        QVERIFY(after.card);
        QCOMPARE(after.count, withIt.count - 1);
        shots.take(w, QStringLiteral("feed-without-it"));
    }
};

QTEST_MAIN(TestJourneyReels)
#include "test_journey_reels.moc"
