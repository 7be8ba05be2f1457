// The room player's subtitles and panels, with the fake engine and a fake clock on the dev
// server: the room's subtitle file at the delayed position under the stream's own text, the
// style shared with the title player and mirrored into libmpv, the box lifted over the
// controls; the subtitle settings panel (a drag saved once, the delay texts, the weight chips,
// the background switch, closing once, taps inside and outside); the chat panel (sending, the
// emoji rule, plain text, the host's badge across a hand-over, the focus, the scroll, the
// not-sent mark) and the members panel (the count, the own row, who may remove whom, the
// statuses, the confirmation and a removal seen by every member).
#include "data/api/api_service.h"
#include "data/playback/subtitle_service.h"
#include "features/watch_party/presentation/room_panel_states.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/media/subtitle_state.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"
#include "room_player_rig.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

namespace {

const QString kRoomSubs = QStringLiteral("https://subs.example/room.srt");
const QString kSrt = QStringLiteral("1\n00:00:10,000 --> 00:00:12,000\nاز فایل روم\n");

// A room of the demo user (host) with guests on the dev server, every member joined.
struct Room
{
    DevServerFixture fx;
    FakeClock clock;
    PartyMember host{PartyMember::demo(fx, {.clock = &clock, .realtime = false})};
    PartyMember sara{fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false}};
    PartyMember ali{fx, QStringLiteral("ali"), kSamplePassword, {.clock = &clock, .realtime = false}};
    QString code;

    bool join(const QString &subtitleUrl = {})
    {
        devserver::DevSeed::Room r = seededRoom(9, host.id, QList<qint64>{sara.id, ali.id}, true, 0.0, kRoomStream);
        r.subtitleUrl = subtitleUrl;
        code = fx.server().seed().addRoom(r);
        return await(host.p().joinRoom(code)) && await(sara.p().joinRoom(code)) && await(ali.p().joinRoom(code));
    }
    // An event of the room's channels as the real-time client hands it on ("room", "chat").
    static void push(PartyMember &m, const QString &channel, const QJsonObject &data)
    {
        m.p().handleEvent(CentrifugoEvent{data.value(QStringLiteral("type")).toString(), data,
                                          QStringLiteral("watch_party_%1:").arg(channel) + m.code()});
    }
    static void chat(PartyMember &to, qint64 id, const PartyMember &from, const QString &name, const QString &text)
    {
        push(to, QStringLiteral("chat"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("chat_message")}, {QStringLiteral("id"), id},
                         {QStringLiteral("user_id"), from.id}, {QStringLiteral("username"), name}, {QStringLiteral("message"), text}});
    }
};

// A side panel of the room player as the player's stack holds it: inside a 1280 x 800 item,
// its size and place its own.
struct PanelScene
{
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    QString errors;
    QQuickItem *panel = nullptr;

    PanelScene(const QString &type, WatchPartyPlayerScreenState *state)
    {
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setColor(QColor(0xFF0A0A0AU));
        QQmlComponent component(view->engine());
        component.setData(QStringLiteral("import QtQuick\nimport Nivra\nItem { id: host; required property var room; "
                                         "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true; "
                                         "%1 { objectName: \"underTest\"; roomState: host.room } }\n")
                              .arg(type)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/nivra-test/Panel.qml")));
        QObject *obj = component.createWithInitialProperties({{QStringLiteral("room"), QVariant::fromValue(state)}}, view->rootContext());
        if (!obj) {
            errors = component.errorString();
            return;
        }
        auto *root = qobject_cast<QQuickItem *>(obj);
        view->setContent(QUrl(), &component, root);
        view->resize(1280, 800);
        root->setSize(QSizeF(1280, 800));
        view->show();
        // The chat's field takes the focus only in an active window.
        view->requestActivate();
        panel = find<QQuickItem>(root, QStringLiteral("underTest"));
    }
};

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QQuickWindow *window, const QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
}

// The scene point of `value` on a slider (its handle is 20 px wide; right to left, the minimum
// sits at the right end).
QPoint sliderPoint(const QQuickItem *slider, double value)
{
    const double from = slider->property("from").toDouble();
    const double to = slider->property("to").toDouble();
    double f = (value - from) / (to - from);
    if (slider->property("mirrored").toBool())
        f = 1 - f;
    const double left = slider->property("leftPadding").toDouble();
    const double available = slider->property("availableWidth").toDouble();
    return slider->mapToScene(QPointF(left + 10 + f * (available - 20), slider->height() / 2)).toPoint();
}

QList<QQuickItem *> rowsWith(QQuickItem *root, const QString &rowName, const QString &childName, const QString &text)
{
    QList<QQuickItem *> out;
    for (QQuickItem *row : itemsNamed(root, rowName)) {
        auto *child = find<QQuickItem>(row, childName);
        if (child && child->property("text").toString() == text)
            out << row;
    }
    return out;
}

} // namespace

class TestRoomPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false\nnivra.player*.debug=false"));
    }

    // The room's file with the style the title player stored: a delay of 1500 ms shows the cue
    // of 10-12 s from 11.5 s up to 13.5 s; the stream's own text wins over it; the stored size
    // 36 and an unknown colour 9 reach libmpv as scale 2.00 and white; the style is mirrored
    // again 200 ms after a track report; a PGS track with subtitles off only loses its
    // visibility, and the keys are still written.
    void roomSubtitles()
    {
        Room room;
        QVERIFY(room.join(kRoomSubs));
        Preferences &prefs = room.sara.prefs;
        prefs.setDouble(QStringLiteral("sub_delay_ms"), 1500);
        prefs.setDouble(QStringLiteral("sub_font_size"), 36);
        prefs.setInt(QStringLiteral("sub_color"), 9);
        prefs.setString(SubtitleService::cacheKey(kRoomSubs), kSrt);
        prefs.setInt(SubtitleService::cacheKey(kRoomSubs) + QStringLiteral("_time"), room.clock.nowMs());

        RoomPlayer player(room.sara, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        SubtitleState *subs = s->subtitles();
        QTRY_VERIFY(player.opened());
        QTRY_COMPARE(subs->cueCount(), 1);
        QVERIFY(player.engine()->calls().contains(QStringLiteral("sid 0")));
        QTRY_COMPARE(player.raw(QStringLiteral("sub-delay")), QStringLiteral("1.500"));
        QCOMPARE(player.raw(QStringLiteral("sub-scale")), QStringLiteral("2.00"));
        QCOMPARE(player.raw(QStringLiteral("sub-color")), QStringLiteral("#ffffff"));
        QCOMPARE(player.raw(QStringLiteral("sub-visibility")), QStringLiteral("no"));

        const QList<std::pair<qint64, QString>> positions{{11499, {}},
                                                          {11500, QStringLiteral("از فایل روم")},
                                                          {13499, QStringLiteral("از فایل روم")},
                                                          {13500, {}}};
        for (const auto &[at, text] : positions) {
            player.engine()->emitPosition(at);
            QCOMPARE(subs->text(), text);
        }
        player.engine()->emitPosition(12000);
        player.engine()->emitSubtitleText(QStringLiteral("متن خود جریان"));
        QCOMPARE(subs->text(), QStringLiteral("متن خود جریان"));
        player.engine()->emitSubtitleText(QString());
        QCOMPARE(subs->text(), QStringLiteral("از فایل روم"));

        // Every timer of the set-up has run; a track report mirrors again 200 ms later.
        room.clock.advance(1000);
        const int runs = subs->mirrorRuns();
        player.engine()->emitTracks({MediaTrack{7, MediaTrack::kSubtitle, QStringLiteral("PGS"), QStringLiteral("eng"),
                                              QStringLiteral("HDMV_PGS_SUBTITLE"), false, false, true}});
        Q_EMIT player.engine()->currentTracksChanged();
        QVERIFY(subs->isBitmapTrack());
        room.clock.advance(199);
        QCOMPARE(subs->mirrorRuns(), runs);
        room.clock.advance(1);
        QTRY_VERIFY(subs->mirrorRuns() > runs);
        QTRY_COMPARE(player.raw(QStringLiteral("sub-visibility")), QStringLiteral("yes"));

        player.engine()->clearCalls();
        subs->change(QStringLiteral("subtitles_enabled"), false, true);
        QTRY_COMPARE(player.raw(QStringLiteral("sub-visibility")), QStringLiteral("no"));
        QCOMPARE(player.engine()->calls().filter(QStringLiteral("set ")), QStringList{QStringLiteral("set sub-visibility=no")});
        QCOMPARE(prefs.getBool(QStringLiteral("subtitles_enabled")), false);
        QCOMPARE(prefs.getDouble(QStringLiteral("sub_font_size")), 36.0);
        QCOMPARE(prefs.getInt(QStringLiteral("sub_color")), 1);
    }

    // The box sits 40 px higher while the controls show, and comes down when they hide.
    void liftOverControls()
    {
        Room room;
        QVERIFY(room.join());
        RoomPlayer player(room.sara, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitSubtitleText(QStringLiteral("سلام"));

        QmlScreen overlay(QStringLiteral("SubtitleOverlay"),
                          {{QStringLiteral("subtitles"), QVariant::fromValue(s->subtitles())}, {QStringLiteral("controlsVisible"), true}});
        QVERIFY2(overlay.root(), qPrintable(overlay.errors()));
        auto *box = overlay.find(QStringLiteral("subtitleBox"));
        QVERIFY(box && box->isVisible());
        QTRY_COMPARE(box->y() + box->height(), 800.0 - 90.0 - 40.0);
        overlay.root()->setProperty("controlsVisible", false);
        QTRY_COMPARE(box->y() + box->height(), 800.0 - 90.0);
    }

    // The settings panel over a room: a drag of the size slider is saved and mirrored once, at
    // its end; the delay texts; no chip for w600 and "متوسط" for w500; the background switched
    // off keeps its dots; two quick taps on close close once; a tap inside keeps it open, a
    // tap on the dimmed area closes it.
    void settingsPanel()
    {
        Room room;
        QVERIFY(room.join());
        Preferences &prefs = room.host.prefs;
        prefs.setInt(QStringLiteral("sub_font_weight"), 5);
        RoomPlayer player(room.host, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        SubtitleState *subs = s->subtitles();
        QTRY_VERIFY(player.opened());
        room.clock.advance(1000);

        QmlScreen screen(QStringLiteral("SubtitleSheet"),
                         {{QStringLiteral("subtitles"), QVariant::fromValue(subs)}, {QStringLiteral("slideDuration"), 260}});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        s->openSubtitleModal();
        QVERIFY(s->isSubtitleModalOpen());
        auto *panel = screen.find(QStringLiteral("subtitleSheetPanel"));
        QTRY_COMPARE(panel->x(), 1280.0 - 360.0);

        // The weight stored as index 5 (w600) selects no chip.
        QCOMPARE(subs->fontWeight(), 600);
        const QStringList chips{QStringLiteral("subtitleWeightNormal"), QStringLiteral("subtitleWeightMedium"), QStringLiteral("subtitleWeightBold")};
        for (const QString &chip : chips)
            QVERIFY2(!screen.find(chip)->property("selected").toBool(), qPrintable(chip));
        click(screen.view(), screen.find(QStringLiteral("subtitleWeightMedium")));
        QCOMPARE(subs->fontWeight(), 500);
        QVERIFY(screen.find(QStringLiteral("subtitleWeightMedium"))->property("selected").toBool());
        QTRY_COMPARE(prefs.getInt(QStringLiteral("sub_font_weight")), 4);

        // A drag from 18 to 30 in one go: one mirror, at the end, which also stores it.
        auto *slider = screen.find(QStringLiteral("subtitleSizeSlider"));
        QVERIFY(slider);
        const int runs = subs->mirrorRuns();
        QTest::mousePress(screen.view(), Qt::LeftButton, {}, sliderPoint(slider, 18));
        for (int v = 19; v <= 30; ++v)
            QTest::mouseMove(screen.view(), sliderPoint(slider, v));
        QTest::mouseRelease(screen.view(), Qt::LeftButton, {}, sliderPoint(slider, 30));
        QTRY_COMPARE(subs->fontSize(), 30.0);
        QCOMPARE(subs->mirrorRuns(), runs + 1);
        QCOMPARE(prefs.getDouble(QStringLiteral("sub_font_size")), 30.0);
        QTRY_COMPARE(player.raw(QStringLiteral("sub-scale")), QStringLiteral("1.67"));

        // The delay at -0.3 s.
        subs->change(QStringLiteral("sub_delay_s"), -0.3, true);
        QCOMPARE(subs->delayMs(), -300.0);
        QCOMPARE(subs->delayLabel(), QStringLiteral("-0.3s"));
        QCOMPARE(screen.find(QStringLiteral("subtitleDelayCaption"))->property("text").toString(), QStringLiteral("تأخیر: -۰.۳ ثانیه"));

        // The background off: the preview's box is clear at once, its dots still choose.
        auto *preview = screen.find(QStringLiteral("subtitlePreview"));
        auto *previewBackground = find<QQuickItem>(preview, QStringLiteral("subtitleBackground"));
        QVERIFY(previewBackground);
        click(screen.view(), screen.find(QStringLiteral("subtitleBgToggle")));
        QVERIFY(!subs->bgEnabled());
        QCOMPARE(previewBackground->property("color").value<QColor>().alpha(), 0);
        QMetaObject::invokeMethod(screen.find(QStringLiteral("subtitleBgColor2")), "chosen");
        QCOMPARE(subs->bgColorIndex(), 2);
        QTRY_COMPARE(player.raw(QStringLiteral("sub-back-color")), QStringLiteral("#00000000"));

        // A tap inside stays open; the dimmed area closes; two quick taps on close close once.
        click(screen.view(), screen.find(QStringLiteral("subtitleDelayCaption")));
        QVERIFY(subs->sheetOpen());
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, QPoint(200, 400));
        QVERIFY(!subs->sheetOpen());
        QTRY_VERIFY(!screen.root()->isVisible());

        s->openSubtitleModal();
        QTRY_COMPARE(panel->x(), 1280.0 - 360.0);
        QSignalSpy closed(subs, &SubtitleState::sheetOpenChanged);
        auto *close = screen.find(QStringLiteral("subtitleSheetClose"));
        const QPoint at = centreOf(close);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, at);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, at);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!s->isSubtitleModalOpen());
        QTRY_VERIFY(!screen.root()->isVisible());
    }

    // The insertion rule of an emoji, code point for code point.
    void emojiInsertion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("result");
        QTest::newRow("after a word: one space") << "سلام" << QStringLiteral(u"\U0001F600") << QStringLiteral(u"سلام \U0001F600");
        QTest::newRow("after a space: none") << "سلام " << QStringLiteral(u"\U0001F600") << QStringLiteral(u"سلام \U0001F600");
        QTest::newRow("empty field: the emoji alone") << "" << QStringLiteral(u"\U0001F600") << QStringLiteral(u"\U0001F600");
        QTest::newRow("the heart keeps its selector") << "" << QStringLiteral(u"\u2764\uFE0F") << QStringLiteral(u"\u2764\uFE0F");
    }
    void emojiInsertion()
    {
        QFETCH(QString, text);
        QFETCH(QString, emoji);
        QFETCH(QString, result);
        QCOMPARE(RoomChatPanelState::withEmoji(text, emoji), result);
    }

    // The fixed table: 80, 40, 30 and 30 cells, the repeats kept, eleven cells with U+FE0F
    // (the heart first among them, two code units).
    void emojiTable()
    {
        const QList<QStringList> &groups = RoomChatPanelState::emojiGroups();
        QCOMPARE(groups.size(), 4);
        QCOMPARE((QList<qsizetype>{groups[0].size(), groups[1].size(), groups[2].size(), groups[3].size()}),
                 (QList<qsizetype>{80, 40, 30, 30}));
        int withSelector = 0;
        for (const QStringList &group : groups) {
            for (const QString &cell : group)
                withSelector += cell.endsWith(QChar(0xFE0F)) ? 1 : 0;
        }
        QCOMPARE(withSelector, 11);
        QCOMPARE(groups[1].first(), QStringLiteral(u"\u2764\uFE0F"));
        QCOMPARE(groups[0].count(QStringLiteral(u"\U0001F62F")), 2);
        QCOMPARE(groups[2].count(QStringLiteral(u"\U0001F3AC")), 2);
    }

    // The chat panel as the guest sees it: rows from the host and guests with the host's badge
    // and letter tiles; spaces alone send nothing; a message is shown as written; a tap on a
    // cell inserts its emoji and the picker stays; closing takes the focus and the panel out of
    // reach, reopening finds the text; the host's badge follows a hand-over; a new message
    // brings the list to its end; a failed send is marked.
    void chatPanel()
    {
        Room room;
        QVERIFY(room.join());
        RoomPlayer player(room.sara, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        RoomChatPanelState *chat = s->chat();
        QCOMPARE(chat->hostUserIdValue(), double(room.host.id));

        PanelScene screen(QStringLiteral("ChatPanel"), s);
        QVERIFY2(screen.panel, qPrintable(screen.errors));
        QQuickItem *panel = screen.panel;
        QVERIFY(!panel->isVisible());
        s->toggleChat();
        panel->setProperty("isOpen", true);
        QTRY_COMPARE(panel->x(), 1280.0 - panel->width());
        QVERIFY(find<QQuickItem>(screen.panel, QStringLiteral("chatEmpty"))->isVisible());
        QCOMPARE(panel->width(), 600.0);

        Room::chat(room.sara, 1, room.host, QStringLiteral("demo"), QStringLiteral("سلام به همه"));
        Room::chat(room.sara, 2, room.ali, QString(), QStringLiteral("<b>x</b>"));
        QTRY_COMPARE(itemsNamed(panel, QStringLiteral("chatRow")).size(), 2);
        QList<QQuickItem *> hostRows = rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("سلام به همه"));
        QCOMPARE(hostRows.size(), 1);
        QVERIFY(find<QQuickItem>(hostRows.first(), QStringLiteral("chatHostBadge"))->isVisible());
        QList<QQuickItem *> plainRows = rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("<b>x</b>"));
        QCOMPARE(plainRows.size(), 1);
        QCOMPARE(find<QQuickItem>(plainRows.first(), QStringLiteral("chatText"))->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!find<QQuickItem>(plainRows.first(), QStringLiteral("chatHostBadge"))->isVisible());
        QCOMPARE(find<QQuickItem>(plainRows.first(), QStringLiteral("avatarLetter"))->property("text").toString(), QStringLiteral("?"));
        QCOMPARE(WatchPartyPlayerScreenState::initialOf(QStringLiteral(u"\U0001F600x")), QStringLiteral(u"\U0001F600"));

        // Spaces alone: nothing sent, the field keeps them.
        auto *field = find<QQuickItem>(screen.panel, QStringLiteral("chatField"));
        field->setProperty("text", QStringLiteral("   "));
        QMetaObject::invokeMethod(panel, "send");
        QCOMPARE(field->property("text").toString(), QStringLiteral("   "));
        QCOMPARE(room.sara.p().messages().size(), 2);

        // The picker: a cell's emoji goes in after one space, the field takes the focus.
        field->setProperty("text", QStringLiteral("عالی"));
        click(screen.view.get(), find<QQuickItem>(screen.panel, QStringLiteral("chatEmojiToggle")));
        QVERIFY(chat->showEmojis());
        auto *picker = find<QQuickItem>(screen.panel, QStringLiteral("chatEmojiPicker"));
        QTRY_COMPARE(picker->height(), 240.0);
        QQuickItem *heart = nullptr;
        for (QQuickItem *cell : itemsNamed(picker, QStringLiteral("emojiCell"))) {
            if (cell->property("modelData").toString() == QStringLiteral(u"\u2764\uFE0F")) {
                heart = cell;
                break;
            }
        }
        QVERIFY(heart);
        QMetaObject::invokeMethod(panel, "insertEmoji", Q_ARG(QVariant, heart->property("modelData")));
        QCOMPARE(field->property("text").toString(), QStringLiteral(u"عالی \u2764\uFE0F"));
        QCOMPARE(field->property("cursorPosition").toInt(), field->property("text").toString().size());
        QVERIFY(chat->showEmojis());
        QTRY_VERIFY(field->hasActiveFocus());

        // Closed: no focus, out of view, no input; reopened: the text is there.
        panel->setProperty("isOpen", false);
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(!panel->isEnabled());
        QTRY_VERIFY(!panel->isVisible());
        panel->setProperty("isOpen", true);
        QTRY_COMPARE(panel->x(), 1280.0 - panel->width());
        QCOMPARE(field->property("text").toString(), QStringLiteral(u"عالی \u2764\uFE0F"));

        // Sent as typed, the emoji's code points unchanged; the field empties.
        QMetaObject::invokeMethod(panel, "send");
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_VERIFY(room.sara.chatHas(QStringLiteral(u"عالی \u2764\uFE0F")));
        QTRY_COMPARE(itemsNamed(panel, QStringLiteral("chatRow")).size(), 3);

        // The host hands over to ali: the badge moves to ali's rows.
        Room::chat(room.sara, 3, room.host, QStringLiteral("demo"), QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(room.ali.id));
        QTRY_COMPARE(chat->hostUserIdValue(), double(room.ali.id));
        hostRows = rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("سلام به همه"));
        QVERIFY(!find<QQuickItem>(hostRows.first(), QStringLiteral("chatHostBadge"))->isVisible());
        plainRows = rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("<b>x</b>"));
        QVERIFY(find<QQuickItem>(plainRows.first(), QStringLiteral("chatHostBadge"))->isVisible());

        // Scrolled up, a new message brings the list to its end.
        for (int i = 0; i < 30; ++i)
            Room::chat(room.sara, 10 + i, room.ali, QStringLiteral("ali"), QStringLiteral("پیام %1").arg(i));
        auto *list = find<QQuickItem>(screen.panel, QStringLiteral("chatMessages"));
        QTRY_VERIFY(list->property("atYEnd").toBool());
        list->setProperty("contentY", list->property("originY").toDouble());
        QVERIFY(!list->property("atYEnd").toBool());
        Room::chat(room.sara, 99, room.host, QStringLiteral("demo"), QStringLiteral("آخرین"));
        QTRY_VERIFY(list->property("atYEnd").toBool());

        // A send the server refuses keeps its row, marked.
        devserver::Fault refuse;
        refuse.answer = devserver::Fault::Answer::ErrorEnvelope;
        room.fx.server().setFault(QStringLiteral("wp_chat_send"), refuse);
        // (A local copy is told apart by its send time: not the same millisecond as the last.)
        room.clock.advance(10);
        field->setProperty("text", QStringLiteral("نرسید"));
        QMetaObject::invokeMethod(panel, "send");
        QTRY_COMPARE(rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("نرسید")).size(), 1);
        QQuickItem *failed = rowsWith(panel, QStringLiteral("chatRow"), QStringLiteral("chatText"), QStringLiteral("نرسید")).first();
        QTRY_VERIFY(find<QQuickItem>(failed, QStringLiteral("chatNotSent"))->isVisible());
    }

    // Statuses as shown, exact names only.
    void statuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("watching") << "watching" << "در حال تماشا" << QColor(0x34, 0xD0, 0x58);
        QTest::newRow("paused") << "paused" << "متوقف" << QColor(0xF5, 0x9E, 0x0B);
        QTest::newRow("disconnected") << "disconnected" << "قطع ارتباط" << QColor(0xFF, 0x45, 0x3A);
        QTest::newRow("another case: as written, grey") << "Watching" << "Watching" << QColor(0x66, 0x66, 0x66);
    }
    void statuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(RoomMembersPanelState::statusText(status), text);
        QCOMPARE(RoomMembersPanelState::statusColor(status), colour);
    }

    // The members panel: the count takes the disconnected in; the host's own row is "شما" with
    // the badge and no kick button; the host may remove the others, a guest nobody, and never
    // the creator; a tap on the button only asks; the confirmed removal is sent; the kick
    // buttons follow a hand-over.
    void membersPanel_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::newRow("host") << "host";
        QTest::newRow("guest") << "guest";
    }
    void membersPanel()
    {
        QFETCH(QString, viewer);
        Room room;
        QVERIFY(room.join());
        PartyMember &me = viewer == QLatin1String("host") ? room.host : room.sara;
        RoomPlayer player(me, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        RoomMembersPanelState *members = s->membersPanel();
        Room::push(me, QStringLiteral("room"),
                   QJsonObject{{QStringLiteral("type"), QStringLiteral("member_status")}, {QStringLiteral("user_id"), room.ali.id},
                               {QStringLiteral("status"), QStringLiteral("disconnected")}});
        QTRY_COMPARE(members->countText(), QStringLiteral(" (3/6)"));

        PanelScene screen(QStringLiteral("MembersPanel"), s);
        QVERIFY2(screen.panel, qPrintable(screen.errors));
        QQuickItem *panel = screen.panel;
        panel->setProperty("isOpen", true);
        QTRY_COMPARE(panel->x(), 0.0);
        QCOMPARE(panel->width(), 360.0);
        QVERIFY(find<QQuickItem>(screen.panel, QStringLiteral("membersTitle"))->property("text").toString().contains(QStringLiteral("(3/6)")));
        QTRY_COMPARE(itemsNamed(panel, QStringLiteral("memberRow")).size(), 3);

        const bool host = viewer == QLatin1String("host");
        QList<QQuickItem *> own = rowsWith(panel, QStringLiteral("memberRow"), QStringLiteral("memberName"), QStringLiteral("شما"));
        QCOMPARE(own.size(), 1);
        QCOMPARE(find<QQuickItem>(own.first(), QStringLiteral("memberHostBadge"))->isVisible(), host);
        QVERIFY(!find<QQuickItem>(own.first(), QStringLiteral("memberKick"))->isVisible());
        const auto nameOf = [&me](qint64 id) {
            for (const WatchPartyMember &m : me.p().members()) {
                if (m.userId == id)
                    return m.username;
            }
            return QString();
        };
        const QString hostName = nameOf(room.host.id);
        if (!host) {
            QQuickItem *creator = rowsWith(panel, QStringLiteral("memberRow"), QStringLiteral("memberName"), hostName).value(0);
            QVERIFY(creator);
            QVERIFY(find<QQuickItem>(creator, QStringLiteral("memberHostBadge"))->isVisible());
        }
        QQuickItem *ali = rowsWith(panel, QStringLiteral("memberRow"), QStringLiteral("memberName"), nameOf(room.ali.id)).value(0);
        QVERIFY(ali);
        QCOMPARE(find<QQuickItem>(ali, QStringLiteral("memberStatus"))->property("text").toString(), QStringLiteral("قطع ارتباط"));
        QCOMPARE(find<QQuickItem>(ali, QStringLiteral("memberKick"))->isVisible(), host);
        QCOMPARE(members->canKick(double(room.host.id), true), false);
        // A refused kick never reaches the server.
        QVERIFY(host || !members->kick(double(room.ali.id)));
        if (!host) {
            QCOMPARE(room.fx.server().requestsFor(QStringLiteral("wp_kick")).size(), 0);
            return;
        }

        // The confirmation, cancelled then confirmed, in the room player's screen.
        QSignalSpy asked(panel, SIGNAL(kickRequested(double, QString)));
        click(screen.view.get(), find<QQuickItem>(ali, QStringLiteral("memberKick")));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toDouble(), double(room.ali.id));
        QCOMPARE(RoomMembersPanelState::kickQuestion(QStringLiteral("ali")), QStringLiteral("آیا از اخراج ali مطمئن هستید؟"));
        QCOMPARE(room.fx.server().requestsFor(QStringLiteral("wp_kick")).size(), 0);

        QVERIFY(members->kick(double(room.ali.id)));
        QTRY_COMPARE(room.fx.server().requestsFor(QStringLiteral("wp_kick")).size(), 1);

        // The host hands over to sara: the kick buttons go with it.
        Room::chat(me, 5, room.host, hostName, QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(room.sara.id));
        QTRY_VERIFY(!members->kickAllowed());
        QQuickItem *sara = rowsWith(panel, QStringLiteral("memberRow"), QStringLiteral("memberName"), nameOf(room.sara.id)).value(0);
        QVERIFY(sara);
        QTRY_VERIFY(!find<QQuickItem>(sara, QStringLiteral("memberKick"))->isVisible());
    }

    // A removal confirmed by the host reaches every member over the real-time channel.
    void kickSeenByEveryone()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember sara(fx, QStringLiteral("sara"), kSamplePassword);
        PartyMember ali(fx, QStringLiteral("ali"), kSamplePassword);
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{sara.id, ali.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(sara.p().joinRoom(code)));
        QVERIFY(await(ali.p().joinRoom(code)));
        QTRY_VERIFY(host.listening() && sara.listening() && ali.listening());

        FakeClock clock;
        RoomPlayer player(host, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QVERIFY(s->membersPanel()->kick(double(ali.id)));
        const auto gone = [&ali](PartyMember &m) {
            const QList<WatchPartyMember> &rows = m.p().members();
            return std::none_of(rows.cbegin(), rows.cend(), [&ali](const WatchPartyMember &x) { return x.userId == ali.id; });
        };
        QTRY_VERIFY(gone(host));
        QTRY_VERIFY(gone(sara));
        QTRY_VERIFY(!ali.p().inRoom());
    }
};

QTEST_MAIN(TestRoomPanels)
#include "test_room_panels.moc"
