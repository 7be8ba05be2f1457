// Journey: profile and people. Signed in as demo, tab 3 shows the account's counts and its
// continue-watching tiles; a tile's remove button asks first and the tile goes once confirmed.
// The friend search finds hanieh (a second user nobody follows) and opens her public profile;
// following her raises her followers and demo's following by one, and each follow list names the
// other. The edit-profile form, reached from demo's own public profile, takes a new bio and a new
// picture through the picker sheet and the crop editor (the file dialog's stand-in answers with
// a picture), and both show on the own public profile and on tab 3.
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

const QString kDemoName = QStringLiteral("کاربر نمایشی");
const QString kFriend = QStringLiteral("hanieh");
const QString kFriendName = QStringLiteral("هانیه");
const QString kNewBio = QStringLiteral("عاشق فیلم‌های نوآر و سریال‌های کوتاه");
// The picture the dialog answers with: a green face in a red frame, so the middle of any crop
// of it is green.
const QColor kFace(0x22, 0xC5, 0x5E);
const QColor kFrame(0xE1, 0x1D, 0x48);

int pillNumber(QQuickItem *pill)
{
    return pill ? numberIn(pill->property("value").toString()) : -1;
}

// The rows of the open follow-list sheet, by the names they show.
QStringList followListNames(QQuickWindow *window)
{
    QStringList names;
    QQuickItem *rows = shown(window->contentItem(), QStringLiteral("followListRows"));
    if (!rows)
        return names;
    for (QQuickItem *name : itemsNamed(rows, QStringLiteral("followListName")))
        if (isShown(name))
            names.append(textOf(name));
    return names;
}

// The text an info box or row shows as its value.
QString valueShown(QQuickWindow *window, const QString &box, const QString &valueName)
{
    QQuickItem *item = shown(window->contentItem(), box);
    return item ? textOf(shown(item, valueName)) : QString();
}

} // namespace

class TestJourneyPeople : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    // Opens the follow list behind `pill`, waits for `name` in it, pictures it and closes it
    // with Escape.
    static void checkFollowList(QQuickWindow *w, Shots &shots, QQuickItem *pill, const QString &name, const QString &step)
    {
        click(w, pill);
        QVERIFY(waitShown(w, QStringLiteral("followListHeader")));
        QTRY_VERIFY_WITH_TIMEOUT(followListNames(w).contains(name), kStepTimeoutMs);
        QVERIFY(waitShown(w, QStringLiteral("followListRow")));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, step);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("followListHeader")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void profileAndPeople()
    {
        Shots shots(QStringLiteral("4-people"));
        TempDir files;
        FileDialogDouble dialog;
        dialog.answer = writePicture(files.path(QStringLiteral("portrait.png")), QSize(900, 600), kFace, kFrame, 60);
        QVERIFY(!dialog.answer->isEmpty());

        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));

        // Tab 3: demo's counts.
        QQuickItem *tab = waitShown(w, QStringLiteral("topNavItem3"));
        QVERIFY(tab);
        click(w, tab);
        QVERIFY(waitShown(w, QStringLiteral("profileName")));
        QTRY_COMPARE(textOf(shown(w->contentItem(), QStringLiteral("profileName"))), kDemoName);
        QQuickItem *followers = waitShown(w, QStringLiteral("followersPill"));
        QQuickItem *following = waitShown(w, QStringLiteral("followingPill"));
        QVERIFY(followers && following);
        QTRY_COMPARE(pillNumber(followers), 5);
        QTRY_COMPARE(pillNumber(following), 4);
        QTRY_COMPARE(pillNumber(shown(w->contentItem(), QStringLiteral("reelsPill"))), 4);
        QTRY_COMPARE(pillNumber(shown(w->contentItem(), QStringLiteral("playlistsPill"))), 7);
        const QString oldBio = valueShown(w, QStringLiteral("bioBox"), QStringLiteral("infoValue"));
        QVERIFY(!oldBio.isEmpty());
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("profile-counts"));

        // Continue watching: the first tile's remove button, the question, the confirmation.
        QQuickItem *cwTab = waitShown(w, QStringLiteral("profileTab0"));
        QVERIFY(cwTab);
        click(w, cwTab);
        QQuickItem *grid = waitShown(w, QStringLiteral("cwGrid"));
        QVERIFY(grid);
        QQuickItem *first = waitShown(w, QStringLiteral("cwTile0"), kStepTimeoutMs, grid);
        QVERIFY(first);
        const auto captions = [grid] {
            QStringList all;
            for (int i = 0;; ++i) {
                QQuickItem *tile = itemsNamed(grid, QStringLiteral("cwTile%1").arg(i)).value(0);
                if (!tile)
                    return all;
                all.append(tile->property("caption").toString());
            }
        };
        const QStringList before = captions();
        QVERIFY2(before.size() >= 2, qPrintable(before.join(u',')));
        QVERIFY(scrollIntoView(w, waitShown(w, QStringLiteral("profileList")), first));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("continue-watching"));
        QQuickItem *remove = waitShown(w, QStringLiteral("cwRemove"), kStepTimeoutMs, first);
        QVERIFY(remove);
        click(w, remove);
        QQuickItem *question = waitShown(w, QStringLiteral("profileCwRemoveText"));
        QVERIFY(question);
        QVERIFY2(textOf(question).endsWith(QStringLiteral("از لیست ادامه تماشا حذف شود؟")), qPrintable(textOf(question)));
        shots.take(w, QStringLiteral("remove-question"));
        QQuickItem *confirm = waitShown(w, QStringLiteral("profileCwRemoveConfirm"));
        QVERIFY(confirm);
        click(w, confirm);
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("profileCwRemoveDialog")));
        QTRY_COMPARE(captions().size(), before.size() - 1);
        // The others stay, in their order.
        QCOMPARE(captions(), before.mid(1));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("tile-removed"));

        // The friend search opens hanieh's public profile.
        QQuickItem *field = waitShown(w, QStringLiteral("friendSearchField"));
        QVERIFY(field);
        QVERIFY(scrollIntoView(w, waitShown(w, QStringLiteral("profileList")), field));
        QVERIFY(typeInto(w, field, kFriend));
        QTRY_COMPARE(textOf(field), kFriend);
        shots.take(w, QStringLiteral("friend-search"));
        QVERIFY(clickShown(w, QStringLiteral("friendSearchButton")));
        QQuickItem *page = waitShown(w, QStringLiteral("publicProfileLoaded"));
        QVERIFY(page);
        QTRY_COMPARE(textOf(waitShown(w, QStringLiteral("publicProfileName"), kStepTimeoutMs, page)), kFriendName);
        QQuickItem *herFollowers = waitShown(w, QStringLiteral("publicProfileFollowers"), kStepTimeoutMs, page);
        QVERIFY(herFollowers);
        QTRY_COMPARE(pillNumber(herFollowers), 0);
        QQuickItem *action = waitShown(w, QStringLiteral("publicProfileAction"), kStepTimeoutMs, page);
        QQuickItem *actionLabel = waitShown(w, QStringLiteral("publicProfileActionLabel"), kStepTimeoutMs, page);
        QVERIFY(action && actionLabel);
        QCOMPARE(textOf(actionLabel), QStringLiteral("دنبال کردن"));
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("friend-profile"));

        // Follow: the profile loads again and comes in anew, her followers one up; the list
        // names demo.
        click(w, action);
        QTRY_COMPARE(textOf(actionLabel), QStringLiteral("دنبال می‌کنید"));
        QTRY_COMPARE_WITH_TIMEOUT(pillNumber(herFollowers), 1, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("publicProfileSkeleton")), kStepTimeoutMs);
        QCOMPARE(waitShown(w, QStringLiteral("publicProfileFollowers"), kStepTimeoutMs, page), herFollowers);
        QCOMPARE(textOf(actionLabel), QStringLiteral("دنبال می‌کنید"));
        QCOMPARE(pillNumber(herFollowers), 1);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("friend-followed"));
        checkFollowList(w, shots, herFollowers, kDemoName, QStringLiteral("her-followers"));
        if (QTest::currentTestFailed())
            return;

        // Back on tab 3 demo follows one more, and the list names her.
        QVERIFY(goBackFrom(w, QStringLiteral("publicProfileScreen")));
        following = waitShown(w, QStringLiteral("followingPill"));
        QVERIFY(following);
        QTRY_COMPARE_WITH_TIMEOUT(pillNumber(following), 5, kStepTimeoutMs);
        QCOMPARE(pillNumber(shown(w->contentItem(), QStringLiteral("followersPill"))), 5);
        QVERIFY(scrollIntoView(w, waitShown(w, QStringLiteral("profileList")), following));
        checkFollowList(w, shots, following, kFriendName, QStringLiteral("demo-following"));
        if (QTest::currentTestFailed())
            return;

        // The edit form, from demo's own public profile (the activities tab's tile).
        QVERIFY(clickShown(w, QStringLiteral("profileTab1")));
        QQuickItem *ownPage = waitShown(w, QStringLiteral("activityTile5"));
        QVERIFY(ownPage);
        QVERIFY(scrollIntoView(w, waitShown(w, QStringLiteral("profileList")), ownPage));
        click(w, ownPage);
        page = waitShown(w, QStringLiteral("publicProfileLoaded"));
        QVERIFY(page);
        QTRY_COMPARE(textOf(waitShown(w, QStringLiteral("publicProfileName"), kStepTimeoutMs, page)), kDemoName);
        actionLabel = waitShown(w, QStringLiteral("publicProfileActionLabel"), kStepTimeoutMs, page);
        QVERIFY(actionLabel);
        QTRY_COMPARE(textOf(actionLabel), QStringLiteral("ویرایش"));
        QTRY_COMPARE(valueShown(w, QStringLiteral("publicProfileBioRow"), QStringLiteral("publicProfileInfoValue")), oldBio);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("own-public-profile"));
        QVERIFY(clickShown(w, QStringLiteral("publicProfileAction"), page));

        // A new bio: everything selected and typed over.
        QVERIFY(waitShown(w, QStringLiteral("editProfileScreen")));
        QQuickItem *bio = waitShown(w, QStringLiteral("editProfileBio"));
        QVERIFY(bio);
        QTRY_COMPARE(textOf(bio), oldBio);
        click(w, bio);
        QTRY_VERIFY(bio->hasActiveFocus());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        type(w, kNewBio);
        QTRY_COMPARE(textOf(bio), kNewBio);

        // A new picture: the picker sheet, the file dialog, the crop editor and its check.
        QVERIFY(clickShown(w, QStringLiteral("editProfileAvatar")));
        QQuickItem *fileTile = waitShown(w, QStringLiteral("avatarFileTile"));
        QVERIFY(fileTile);
        shots.take(w, QStringLiteral("avatar-picker"));
        click(w, fileTile);
        QQuickItem *crop = waitShown(w, QStringLiteral("avatarCropView"));
        QVERIFY(crop);
        QCOMPARE(dialog.opened, 1);
        QTRY_VERIFY(alike(colourUnder(w, crop, 0.2), kFace));
        shots.take(w, QStringLiteral("crop-editor"));
        QVERIFY(clickShown(w, QStringLiteral("avatarConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("avatarEditor")), kStepTimeoutMs);
        QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("avatarPickerSheet")));
        QQuickItem *picked = waitShown(w, QStringLiteral("editProfilePickedImage"));
        QVERIFY(picked);
        QTRY_VERIFY(alike(colourUnder(w, picked), kFace));
        shots.take(w, QStringLiteral("edit-form-filled"));

        // Saved: the form closes onto the own public profile, which shows both.
        QVERIFY(clickShown(w, QStringLiteral("editProfileSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w->contentItem(), QStringLiteral("editProfileScreen")), kStepTimeoutMs);
        page = waitShown(w, QStringLiteral("publicProfileLoaded"));
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(valueShown(w, QStringLiteral("publicProfileBioRow"), QStringLiteral("publicProfileInfoValue")),
                                  kNewBio, kStepTimeoutMs);
        QQuickItem *avatar = waitShown(w, QStringLiteral("publicProfileAvatar"), kStepTimeoutMs, page);
        QVERIFY(avatar);
        QTRY_VERIFY_WITH_TIMEOUT(alike(colourUnder(w, avatar), kFace), kStepTimeoutMs);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("own-public-profile-edited"));

        // And on tab 3.
        QVERIFY(goBackFrom(w, QStringLiteral("publicProfileScreen")));
        QQuickItem *list = waitShown(w, QStringLiteral("profileList"));
        QVERIFY(list);
        QQuickItem *ownAvatar = waitShown(w, QStringLiteral("profileAvatar"));
        QVERIFY(ownAvatar);
        QVERIFY(scrollToTop(w, list));
        QTRY_COMPARE_WITH_TIMEOUT(valueShown(w, QStringLiteral("bioBox"), QStringLiteral("infoValue")), kNewBio, kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(alike(colourUnder(w, ownAvatar), kFace), kStepTimeoutMs);
        QTRY_VERIFY(imagesSettled(w->contentItem()));
        shots.take(w, QStringLiteral("profile-edited"));
    }
};

QTEST_MAIN(TestJourneyPeople)
#include "test_journey_people.moc"
