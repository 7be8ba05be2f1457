// Overlays, sheets and dialogs in the running app: a press on any of their buttons, on their
// body or on their barrier reaches nothing beneath them. Under each overlay lies a probe the
// size of the window with a tap handler and a mouse area, the two kinds of button the screens
// use; it must count nothing. Also: the crop editor zooms with the wheel over it, and the
// kit's message bar lays its Persian text out from the right edge, in its caller's colour.
#include "features/profile/presentation/avatar_crop_state.h"
#include "features/playlists/presentation/edit_playlist_screen_state.h"
#include "features/reels/domain/reel_record.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"
#include "services/app_services.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include "data/api/api_service.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

} // namespace

class TestOverlaysTakeInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QQuickItem> probe;
    QTemporaryDir files;

    QQuickWindow *window() const { return app->window(); }
    NavigationProvider *nav() const { return app->nav(); }

    QQuickItem *waitShown(const QString &name, int timeoutMs = 15000)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = shownBelow(window()->contentItem(), name)) != nullptr; }, timeoutMs);
        return item;
    }
    // Pushes a route and waits until its screen is shown and slid fully in.
    QQuickItem *open(const QString &route, const QVariant &argument, const QString &screenName)
    {
        nav()->push(route, argument);
        QQuickItem *screen = nullptr;
        const bool in = QTest::qWaitFor(
            [&] {
                screen = shownBelow(window()->contentItem(), screenName);
                return screen && qAbs(screen->mapToScene(QPointF(0, 0)).x()) < 0.5;
            },
            15000);
        return in ? screen : nullptr;
    }
    // A button under every point of the window, put right below `overlay` among its siblings
    // (or on top of `parent`'s children when no overlay is given: a popup lies above them all).
    QQuickItem *putProbe(QQuickItem *parent, QQuickItem *overlay = nullptr)
    {
        QQmlEngine *engine = qmlEngine(parent);
        if (!engine && overlay)
            engine = qmlEngine(overlay);
        if (!engine)
            engine = qmlEngine(window()->contentItem()->childItems().value(0));
        if (!engine) {
            qWarning("no QML engine for the probe");
            return nullptr;
        }
        QQmlComponent component(engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  property int hits: 0\n"
                          "  MouseArea { anchors.fill: parent; onClicked: parent.hits++ }\n"
                          "  TapHandler { onTapped: parent.hits++ }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/probe.qml")));
        probe.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!probe) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        probe->setParentItem(parent);
        probe->setPosition(parent->mapFromScene(QPointF(0, 0)));
        probe->setSize(window()->size());
        if (overlay)
            probe->stackBefore(overlay);
        else
            probe->setZ(10000);
        return probe.get();
    }
    int hits() const { return probe ? probe->property("hits").toInt() : -1; }
    bool click(QQuickItem *item) { return item && item->isVisible() && clickWhenStill(window(), item); }
    void clickAt(QPointF scenePoint) { QTest::mouseClick(window(), Qt::LeftButton, {}, scenePoint.toPoint()); }

    // The demo user's own reel, opened in the full-screen viewer over the manage screen.
    QQuickItem *openReelViewer()
    {
        const QList<QJsonObject> reels = QCoro::waitFor(app->services()->api()->getUserReels(app->fx().demoUserId()));
        if (reels.isEmpty() || !showReelViewer(reels, 0))
            return nullptr;
        QQuickItem *viewer = waitShown(QStringLiteral("reelViewerOverlay"));
        // In once the frame has faded in.
        if (!viewer || !QTest::qWaitFor([viewer] { return viewer->parentItem()->parentItem()->opacity() >= 1.0; }, 15000))
            return nullptr;
        return viewer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QVERIFY(files.isValid());
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        app->server().seed().addReel({app->fx().demoUserId(), 0, QStringLiteral("ریل من"), {}, {}, true});
    }
    void cleanup()
    {
        probe.reset();
        while (nav()->pop()) {
        }
        QTRY_VERIFY(!shownBelow(window()->contentItem(), QStringLiteral("reelViewerOverlay")));
    }
    void cleanupTestCase() { app.reset(); }

    // The reel viewer over the manage screen: its mute and close buttons and its band.
    void reelViewer_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("mute") << "reelViewerMute";
        QTest::newRow("close") << "reelViewerClose";
        QTest::newRow("band") << "reelViewerBand";
    }
    void reelViewer()
    {
        QFETCH(QString, press);
        QVERIFY(open(QStringLiteral("/manage-reels"), {}, QStringLiteral("manageReelsScreen")));
        QQuickItem *viewer = openReelViewer();
        QVERIFY(viewer);
        QQuickItem *layer = waitShown(QStringLiteral("rootScreenLayer"));
        QVERIFY(layer);
        QVERIFY(putProbe(layer->parentItem(), layer));
        QQuickItem *target = find(viewer, press);
        QVERIFY(target);
        if (press == QLatin1String("reelViewerBand"))
            clickAt(target->mapToScene(QPointF(target->width() / 2 + 60, target->height() / 2)));
        else
            QVERIFY(click(target));
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/manage-reels"));
        if (press == QLatin1String("reelViewerClose"))
            QTRY_VERIFY(!shownBelow(window()->contentItem(), QStringLiteral("reelViewerOverlay")));
        else
            QVERIFY(shownBelow(window()->contentItem(), QStringLiteral("reelViewerOverlay")));
        if (QQuickItem *still = shownBelow(window()->contentItem(), QStringLiteral("reelViewerOverlay")))
            QMetaObject::invokeMethod(still, "closeRequested");
    }

    // The kit's removal dialog over the playlist editor: cancel, the box's body, the barrier.
    void removeDialog_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("cancel") << "editPlaylistRemoveCancel";
        QTest::newRow("question") << "editPlaylistRemoveText";
        QTest::newRow("barrier") << "editPlaylistRemoveBarrier";
    }
    void removeDialog()
    {
        QFETCH(QString, press);
        QQuickItem *screen = open(QStringLiteral("/edit-playlist"), 2, QStringLiteral("editPlaylistScreen"));
        QVERIFY(screen);
        QQuickItem *dialog = find(screen, QStringLiteral("editPlaylistRemoveDialog"));
        QVERIFY(dialog);
        auto *state = screen->property("pageState").value<QObject *>();
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->property("status").value<EditPlaylistScreenState::Status>() != EditPlaylistScreenState::Status::Loading, 15000);
        screen->setProperty("removing", 0);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(putProbe(dialog->parentItem(), dialog));
        QQuickItem *target = find(dialog, press);
        QVERIFY(target);
        if (press == QLatin1String("editPlaylistRemoveBarrier"))
            clickAt(target->mapToScene(QPointF(10, target->height() / 2)));
        else
            QVERIFY(click(target));
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
        // Only the box's body keeps the question open.
        QTRY_COMPARE(dialog->isVisible(), press == QLatin1String("editPlaylistRemoveText"));
    }

    // A sheet of the kit over the settings screen: a row of it, its body.
    void sheet()
    {
        QQuickItem *screen = open(QStringLiteral("/settings"), {}, QStringLiteral("settingsScreen"));
        QVERIFY(screen);
        QVERIFY(click(find(screen, QStringLiteral("rowPrivacy"))));
        QObject *sheet = findObject(screen, QStringLiteral("privacySheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(putProbe(screen->parentItem()));
        QVERIFY(click(find(screen, QStringLiteral("privacyPrivate"))));
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
        auto *body = sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(body);
        clickAt(body->mapToScene(QPointF(body->width() - 8, body->height() - 8)));
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
        QVERIFY(sheet->property("opened").toBool());
    }

    // The crop editor over the picker sheet: its close button and its picture take the press;
    // one wheel notch up over the picture enlarges it by about a tenth.
    void avatarEditor()
    {
        QQuickItem *screen = open(QStringLiteral("/edit-profile"), {}, QStringLiteral("editProfileScreen"));
        QVERIFY(screen);
        QImage photo(1200, 900, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        const QString file = files.filePath(QStringLiteral("photo.png"));
        QVERIFY(photo.save(file));
        // Over the picker sheet, as a picked file opens it.
        QObject *picker = findObject(screen, QStringLiteral("avatarPickerSheet"));
        QVERIFY(picker);
        QMetaObject::invokeMethod(picker, "openSheet", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(picker->property("opened").toBool());
        QObject *editor = findObject(screen, QStringLiteral("avatarEditor"));
        QVERIFY(editor);
        editor->setProperty("imagePath", file);
        QTRY_VERIFY(editor->property("opened").toBool());
        auto *crop = editor->property("liveCrop").value<AvatarCropState *>();
        QVERIFY(crop);
        QTRY_VERIFY_WITH_TIMEOUT(crop->ready(), 15000);
        QVERIFY(putProbe(screen->parentItem()));

        QQuickItem *view = find(editor->property("contentItem").value<QQuickItem *>(), QStringLiteral("avatarCropView"));
        QVERIFY(view);
        const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        const double before = crop->zoom();
        QWheelEvent notch(centre, window()->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window(), &notch);
        QTRY_VERIFY(crop->zoom() > before);
        QVERIFY2(qAbs(crop->zoom() / before - 1.10) < 0.02, qPrintable(QString::number(crop->zoom() / before)));

        clickAt(centre);
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
        QVERIFY(click(find(editor->property("contentItem").value<QQuickItem *>(), QStringLiteral("avatarEditorClose"))));
        QTRY_VERIFY(!editor->property("visible").toBool());
        QCOMPARE(hits(), 0);
    }

    // The message bar: Persian from the right edge, a press on it goes nowhere else, and its
    // colour is the screen's (the account sheets' dark grey on the profile form).
    void messageBar()
    {
        QQuickItem *form = open(QStringLiteral("/edit-profile"), {}, QStringLiteral("editProfileScreen"));
        QVERIFY(form);
        QObject *formBar = findObject(form, QStringLiteral("editProfileSnackBar"));
        QVERIFY(formBar);
        QCOMPARE(formBar->property("color").value<QColor>(), QColor(QStringLiteral("#141414")));
        QVERIFY(nav()->pop());

        devserver::Fault refused;
        refused.answer = devserver::Fault::Answer::ErrorEnvelope;
        refused.message = QStringLiteral("تغییر حریم خصوصی ممکن نیست");
        app->server().setFault(QStringLiteral("set_user_privacy"), refused);
        QQuickItem *screen = open(QStringLiteral("/settings"), {}, QStringLiteral("settingsScreen"));
        QVERIFY(screen);
        QVERIFY(click(find(screen, QStringLiteral("rowPrivacy"))));
        QObject *sheet = findObject(screen, QStringLiteral("privacySheet"));
        QTRY_VERIFY(sheet && sheet->property("opened").toBool());
        QVERIFY(click(find(screen, QStringLiteral("privacyPrivate"))));
        QVERIFY(click(find(screen, QStringLiteral("privacyConfirm"))));
        QObject *bar = findObject(screen, QStringLiteral("settingsSnackBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->property("opened").toBool());
        app->server().clearFaults();
        QQuickItem *text = find(screen, QStringLiteral("settingsSnackText"));
        QVERIFY(text);
        QCOMPARE(text->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        // The glyphs end at the bar's right edge, less its margin.
        const QPointF right = text->mapToScene(QPointF(text->width(), 0));
        QVERIFY2(qAbs(right.x() - (window()->width() - 24)) < 1.0, qPrintable(QString::number(right.x())));
        // The settings screen's bar is the kit's plain dark one.
        QCOMPARE(bar->property("color").value<QColor>(), QColor(QStringLiteral("#1C1C1E")));

        sheet->setProperty("visible", false);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(putProbe(screen->parentItem()));
        clickAt(text->mapToScene(QPointF(text->width() / 2, text->height() / 2)));
        QTest::qWait(300);
        QCOMPARE(hits(), 0);
    }
};

QTEST_MAIN(TestOverlaysTakeInput)
#include "test_overlays_take_input.moc"
