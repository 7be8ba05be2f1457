// What the app leaves when it is killed in the middle of its work: for a reel upload, a playlist
// save, a profile edit (with its cropped avatar) and the watch party's room list, the whole
// client runs in a child process of this test, signed in against the dev server held here, and
// does that work over and over until it is killed with SIGKILL at a random moment, 20 times.
// Each start after a kill is the restart: it tells what its screen shows, and this test holds
// it against what the server has, and looks at the files the killed runs left (the preference
// file whole and readable, nothing set aside as damaged, no cropped avatar lying about).
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "features/playlists/presentation/edit_playlist_screen_state.h"
#include "features/playlists/presentation/single_playlist_screen_state.h"
#include "features/profile/presentation/avatar_crop_state.h"
#include "features/profile/presentation/edit_profile_state.h"
#include "features/reels/presentation/manage_reels_screen_state.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"
#include "database.h"
#include "test_support.h"
#include "ui_test_support.h"
#include "watch_party.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>

#include <cstdio>
#include <functional>
#include <memory>

using namespace nivra::test;

namespace {

constexpr int kKills = 20;
const QString kRooms = QStringLiteral("rooms");
const QString kProfile = QStringLiteral("profile");
const QString kPlaylist = QStringLiteral("playlist");
const QString kReelUpload = QStringLiteral("reel-upload");

// ---- the child: the client, signed in, showing one screen and then working until killed ----

void say(const QString &word, const QJsonValue &value = {})
{
    const QByteArray line = word.toUtf8() + ' ' + QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

struct Client
{
    std::unique_ptr<MemoryCredentialStore> credentials = std::make_unique<MemoryCredentialStore>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> app;

    bool start(const QString &root, const QString &origin)
    {
        AppServices::Options o;
        o.paths = AppPaths::under(root);
        o.server = ServerConfig(origin, QStringLiteral("nivra"));
        o.credentialStore = credentials.get();
        services = std::make_unique<AppServices>(o);
        app = std::make_unique<AppState>(services.get());
        await(app->auth()->restored());
        QCoro::waitFor(app->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        return app->auth()->signedIn();
    }
    [[nodiscard]] ScreenContext context() const { return ScreenContext::of(app.get()); }
};

// What the restarted client's screen shows.
QJsonValue shownRooms(Client &c)
{
    WatchPartyProvider *party = c.app->watchParty();
    c.app->navigation()->setCurrentIndex(NivraTogetherScreenState::kLobbyTab);
    NivraTogetherScreenState lobby(c.context());
    QSignalSpy loaded(&lobby, &NivraTogetherScreenState::roomsLoaded);
    lobby.start();
    if (loaded.isEmpty() && !loaded.wait(60000))
        return QJsonValue::Null;
    // The lobby asks the server for the user's open room as it opens; its answer is in.
    QCoro::waitFor(party->checkActiveRoom());
    QJsonArray ids;
    for (int row = 0; row < lobby.rooms()->rowCount(); ++row)
        ids.append(roleValue(lobby.rooms(), row, "roomId").toString());
    return ids;
}

QJsonValue shownProfile(Client &c)
{
    EditProfileState form(c.context(), nullptr);
    QSignalSpy synced(&form, &EditProfileState::syncFinished);
    form.start();
    if (!synced.wait(60000))
        return QJsonValue::Null;
    return form.bio();
}

QJsonValue shownPlaylist(Client &c, qint64 playlistId)
{
    SinglePlaylistScreenState page(c.context());
    QSignalSpy loaded(&page, &SinglePlaylistScreenState::loadFinished);
    page.setPlaylistId(playlistId);
    page.start();
    if (loaded.isEmpty() && !loaded.wait(60000))
        return QJsonValue::Null;
    return page.name();
}

QJsonValue shownReels(Client &c)
{
    ManageReelsScreenState page(c.context());
    QSignalSpy loaded(&page, &ManageReelsScreenState::loadFinished);
    page.start();
    if (!waitFor([&] { return !loaded.isEmpty() && !page.loading(); }))
        return QJsonValue::Null;
    QJsonArray ids;
    for (const QJsonObject &reel : page.reels())
        ids.append(reel.value(QStringLiteral("id")).toVariant().toLongLong());
    return ids;
}

// One piece of the work; false when it did not go through.
bool createRoom(Client &c)
{
    return QCoro::waitFor(c.app->watchParty()->createRoom(3, QStringLiteral("720p"), std::nullopt));
}

bool editProfile(Client &c, int n)
{
    AvatarCropState crop;
    QImage image(640, 640, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 200, 200));
    crop.setImage(image);
    QSignalSpy exported(&crop, &AvatarCropState::exported);
    crop.confirm();
    if (!exported.wait(60000))
        return false;
    EditProfileState form(c.context(), nullptr);
    QSignalSpy synced(&form, &EditProfileState::syncFinished);
    form.start();
    if (!synced.wait(60000))
        return false;
    form.setBio(QStringLiteral("زندگی‌نامه‌ی شماره‌ی %1").arg(n));
    form.setPickedAvatar(exported.first().first().toString());
    QSignalSpy saved(&form, &EditProfileState::saveFinished);
    form.save();
    return saved.wait(60000) && saved.first().first().toBool();
}

bool savePlaylist(Client &c, qint64 playlistId, int n)
{
    EditPlaylistScreenState editor(c.context(), nullptr);
    editor.setPlaylistId(playlistId);
    editor.start();
    if (!waitFor([&] { return editor.status() == EditPlaylistScreenState::Status::Ready; }))
        return false;
    editor.setName(QStringLiteral("فهرست شماره‌ی %1").arg(n));
    QSignalSpy saved(&editor, &EditPlaylistScreenState::saveFinished);
    editor.save();
    return saved.wait(60000) && saved.first().first().toBool();
}

bool uploadReel(Client &c, const QString &video, int n)
{
    // The fields the new-reel wizard sends.
    const QVariantMap fields{{QStringLiteral("user_id"), c.context().userId().value_or(0)},
                             {QStringLiteral("caption"), QStringLiteral("ریل شماره‌ی %1").arg(n)},
                             {QStringLiteral("duration"), QStringLiteral("00:05")},
                             {QStringLiteral("movie_id"), 3},
                             {QStringLiteral("is_published"), 1},
                             {QStringLiteral("video"), video}};
    try {
        // await(), not QCoro::waitFor(), which never comes back from a task that throws.
        await(c.services->api()->saveReel(fields));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

int runChild(const QString &store, const QString &root, const QString &origin, qint64 playlistId)
{
    Client client;
    if (!client.start(root, origin)) {
        say(QStringLiteral("failed"), QStringLiteral("sign-in"));
        return 1;
    }
    QJsonValue shown;
    if (store == kRooms)
        shown = shownRooms(client);
    else if (store == kProfile)
        shown = shownProfile(client);
    else if (store == kPlaylist)
        shown = shownPlaylist(client, playlistId);
    else
        shown = shownReels(client);
    say(QStringLiteral("preferences-set-aside"), client.services->preferences()->backupPath());
    say(QStringLiteral("shown"), shown);
    // The test compares what was shown with the server before any new work reaches it.
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 0;

    const QString video = QDir(root).filePath(QStringLiteral("reel.mp4"));
    for (int n = 1;; ++n) {
        bool ok = false;
        if (store == kRooms)
            ok = createRoom(client);
        else if (store == kProfile)
            ok = editProfile(client, n);
        else if (store == kPlaylist)
            ok = savePlaylist(client, playlistId, n);
        else
            ok = uploadReel(client, video, n);
        say(ok ? QStringLiteral("done") : QStringLiteral("failed"), n);
    }
}

// ---- the test: start, read, kill, start again ----

// Every file below `dir`, relative to it.
QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

class Child
{
public:
    Child(const QString &store, const QString &root, const QString &tmp, const QString &origin, qint64 playlistId)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), store, root, origin, QString::number(playlistId)});
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // The value of the next line that begins with `word`; null when the child ended first or
    // said "failed" at its start.
    std::optional<QJsonValue> next(const QString &word, int timeoutMs = 120000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                const qsizetype space = line.indexOf(' ');
                const QString said = QString::fromUtf8(line.left(space));
                const QJsonValue value = QJsonDocument::fromJson(line.mid(space + 1)).array().at(0);
                if (said == QLatin1String("done"))
                    ++m_done;
                if (said == word)
                    return value;
            }
            if (m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            // The dev server answering the child lives in this thread's event loop: wait in it.
            if (!QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                                 int(qBound(qint64(1), qint64(timeoutMs) - waited.elapsed(), qint64(200)))))
                continue;
        }
        return std::nullopt;
    }
    // Waits `ms` while reading what the child says.
    void letWork(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms && m_process.state() == QProcess::Running)
            next(QStringLiteral("-"), int(ms - waited.elapsed()));
    }
    void go() { m_process.write("go\n"); }
    void kill()
    {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished(30000);
    }
    [[nodiscard]] int done() const { return m_done; }

private:
    QProcess m_process;
    int m_done = 0;
};

} // namespace

class TestCrashLeftovers : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    qint64 demo = 0;
    qint64 playlistId = 0;

    // What the server holds that the restarted screen must show.
    QJsonValue serverTruth(const QString &store)
    {
        devserver::Database &db = fx->server().database();
        if (store == kRooms) {
            QJsonArray open;
            for (const devserver::WatchParty::Room &room : fx->server().watchParty().rooms()) {
                if (room.status == QLatin1String("active") && room.member(demo))
                    open.append(room.code);
            }
            return open;
        }
        if (store == kProfile)
            return db.value(QStringLiteral("SELECT bio FROM users WHERE id = ?"), {demo}).toString();
        if (store == kPlaylist)
            return db.value(QStringLiteral("SELECT name FROM playlists WHERE id = ?"), {playlistId}).toString();
        QJsonArray ids;
        for (const QJsonValue &row : db.rows(QStringLiteral("SELECT id FROM reels WHERE user_id = ? AND is_published = 1"), {demo}))
            ids.append(row.toObject().value(QStringLiteral("id")).toVariant().toLongLong());
        return ids;
    }

    static QSet<QString> asSet(const QJsonValue &v)
    {
        QSet<QString> out;
        for (const QJsonValue &e : v.toArray())
            out.insert(e.toVariant().toString());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        demo = fx->demoUserId();
        playlistId = fx->server().database().value(QStringLiteral("SELECT id FROM playlists WHERE user_id = ? ORDER BY id LIMIT 1"), {demo}).toLongLong();
        QVERIFY2(playlistId > 0, "the demo user owns no playlist in the sample data");
    }
    void cleanupTestCase() { fx.reset(); }

    void killedAtRandom_data()
    {
        QTest::addColumn<QString>("store");
        // The longest wait before a kill: long enough for several pieces of work under load.
        QTest::addColumn<int>("spanMs");
        QTest::newRow("reel upload") << kReelUpload << 1500;
        QTest::newRow("playlist save") << kPlaylist << 1500;
        QTest::newRow("profile edit") << kProfile << 2500;
        QTest::newRow("rooms store") << kRooms << 1500;
    }
    void killedAtRandom()
    {
        QFETCH(QString, store);
        QFETCH(int, spanMs);
        TempDir root;
        const QString tmp = QDir(root.path()).filePath(QStringLiteral("system-tmp"));
        QVERIFY(QDir().mkpath(tmp));
        if (store == kReelUpload) {
            // Big enough that a kill often lands in the middle of its upload.
            QFile video(QDir(root.path()).filePath(QStringLiteral("reel.mp4")));
            QVERIFY(video.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < 6; ++i) {
                for (char &b : block)
                    b = char(QRandomGenerator::global()->generate());
                video.write(block);
            }
        }
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo() << "random kill times from seed" << seed;
        QRandomGenerator random(seed);

        int done = 0;
        for (int round = 0; round <= kKills; ++round) {
            Child child(store, root.path(), tmp, fx->origin(), playlistId);
            const std::optional<QJsonValue> setAside = child.next(QStringLiteral("preferences-set-aside"));
            QVERIFY2(setAside, qPrintable(QStringLiteral("the client did not start again after kill %1").arg(round)));
            QVERIFY2(setAside->toString().isEmpty(),
                     qPrintable(QStringLiteral("after kill %1 the preference file was found damaged").arg(round)));
            const std::optional<QJsonValue> shown = child.next(QStringLiteral("shown"));
            QVERIFY(shown);
            const QJsonValue truth = serverTruth(store);
            const QString where = QStringLiteral("after kill %1 (%2 pieces of work done)").arg(round).arg(done);
            if (store == kRooms) {
                // Every room the server keeps open for the user is on the lobby's list.
                const QSet<QString> missing = asSet(truth) - asSet(*shown);
                QVERIFY2(missing.isEmpty(), qPrintable(where + QStringLiteral(": rooms the lobby lost: ") + QStringList(missing.values()).join(u',')
                                                        + QStringLiteral("; listed: ") + QStringList(asSet(*shown).values()).join(u',')));
            } else if (store == kReelUpload) {
                // The own-reels list shows the newest page: every reel the server has from the
                // oldest one shown onwards is on it, and nothing the server lacks.
                const QSet<QString> listed = asSet(*shown);
                QVERIFY2((listed - asSet(truth)).isEmpty(), qPrintable(where + QStringLiteral(": the list shows reels the server lacks")));
                qint64 oldestShown = std::numeric_limits<qint64>::max();
                for (const QString &id : listed)
                    oldestShown = std::min(oldestShown, id.toLongLong());
                QSet<QString> expected;
                for (const QString &id : asSet(truth)) {
                    if (id.toLongLong() >= oldestShown)
                        expected.insert(id);
                }
                QCOMPARE(listed, expected);
            } else {
                QVERIFY2(*shown == truth, qPrintable(where + QStringLiteral(": the screen shows ") + shown->toString()
                                                     + QStringLiteral(", the server has ") + truth.toString()));
            }
            // No half-written file: what the killed runs left is whole or gone.
            for (const QString &file : filesBelow(root.path())) {
                QVERIFY2(!file.contains(QLatin1String(".corrupt-")), qPrintable(where + QStringLiteral(": set aside: ") + file));
                if (file.endsWith(QLatin1String(".json"))) {
                    QFile f(QDir(root.path()).filePath(file));
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    QJsonParseError error{};
                    QJsonDocument::fromJson(f.readAll(), &error);
                    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(where + QStringLiteral(": not whole: ") + file));
                }
                // The restart has cleared what the killed runs had ready to upload.
                QVERIFY2(!file.contains(QLatin1String("avatar_cropped_")), qPrintable(where + QStringLiteral(": left behind: ") + file));
            }
            if (round == kKills)
                break;
            child.go();
            child.letWork(int(random.bounded(spanMs)));
            child.kill();
            done += child.done();
        }
        // The kills fell among the work, not all before it.
        QVERIFY2(done > 0, "no piece of work was done before any kill");
    }
};

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                        QByteArray(argv[5]).toLongLong());
    }
    QGuiApplication app(argc, argv);
    TestCrashLeftovers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_leftovers.moc"
