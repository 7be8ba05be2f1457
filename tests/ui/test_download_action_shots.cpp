// The dialogs, the folder sheet and the toasts of the downloads screen's actions in the running
// app, raised by clicks on the screen's own buttons: each is checked for its texts and for what
// a refusal (its button, a tap outside, Escape, the mouse's back button) leaves unchanged, and
// pictured under shots/download_actions/ (and shots/download_actions/gl/ from the OpenGL run).
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "downloads_app_rig.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

QString ep(const QString &series, int season, int episode)
{
    return series + QStringLiteral(" فصل ") + QString::number(season) + QStringLiteral(" قسمت ") + QString::number(episode);
}

} // namespace

class TestDownloadActionShots : public QObject, DownloadsAppRig
{
    Q_OBJECT

    int m_rowNumber = 0;

    void seed(const QString &kind, qint64 id, const QString &title, const QString &status, qint64 seriesId, const QString &url = {},
              const QString &filePath = {})
    {
        const qint64 size = 700LL * 1024 * 1024;
        const bool done = status == QLatin1String("completed");
        services()->downloadDatabase()->insertDownload({{"kind", kind},
                                                        {"movie_id", id},
                                                        {"title", title},
                                                        {"status", status},
                                                        {"series_id", seriesId},
                                                        {"progress", done ? 1.0 : 0.4},
                                                        {"file_size", size},
                                                        {"downloaded_bytes", done ? size : size * 2 / 5},
                                                        {"quality", QStringLiteral("1080p")},
                                                        {"poster_url", QString()},
                                                        {"download_url", url},
                                                        {"file_path", filePath},
                                                        {"created_at", qint64(1717200000000) + (++m_rowNumber) * 1000}});
    }

    QQuickItem *visible(const QString &name) const { return shownBelow(window()->contentItem(), name); }

    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            out.append(item);
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            collect(child, name, out);
    }
    // The button of that name on the card titled `title`.
    QQuickItem *onCard(const QString &title, const QString &name) const
    {
        QList<QQuickItem *> titles;
        collect(window()->contentItem(), QStringLiteral("downloadCardTitle"), titles);
        for (QQuickItem *t : std::as_const(titles)) {
            if (t->property("text").toString() != title)
                continue;
            for (QQuickItem *up = t->parentItem(); up; up = up->parentItem()) {
                if (QQuickItem *found = shownBelow(up, name))
                    return found;
            }
        }
        return nullptr;
    }
    void clickItem(QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void click(const QString &name)
    {
        auto *item = visible(name);
        QVERIFY2(item, qPrintable(name));
        clickItem(item);
    }
    // True once the item has held its place since the last call (an opening panel has settled).
    // The item kept its place over two presented frames: a busy machine may draw no frame
    // between two looks, which alone says nothing about an animation being over.
    bool holdsStill(QQuickItem *item)
    {
        if (!m_countingFrames) {
            QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [this] { m_frames.fetchAndAddRelaxed(1); },
                             Qt::DirectConnection);
            m_countingFrames = true;
        }
        window()->update(); // a still screen draws no frames of its own
        const QPointF at = item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
        if (!item || at != m_lastPlace) {
            m_lastPlace = at;
            m_framesAtPlace = m_frames.loadRelaxed();
            return false;
        }
        return m_frames.loadRelaxed() - m_framesAtPlace >= 2;
    }
    // The item's centre is inside every clipping item above it. An episode panel grows out of
    // its card under a clip: a button in it holds its place from the first frame, while the
    // clip still cuts it off and a click there reaches whatever lies under the panel.
    static bool centreUncovered(QQuickItem *item)
    {
        if (!item)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(centre))
                return false;
        }
        return true;
    }
    QPointF m_lastPlace;
    int m_framesAtPlace = 0;
    QAtomicInt m_frames;
    bool m_countingFrames = false;

    // The dialog has faded and scaled in fully.
    bool dialogSettled() const
    {
        auto *card = visible(QStringLiteral("downloadDialog"));
        return card && card->parentItem()->opacity() >= 1.0 && card->scale() >= 1.0;
    }
    bool dialogGone() const { return !visible(QStringLiteral("downloadDialogScrim")); }
    // The toast card has slid in fully with this text.
    bool toastShows(const QString &text) const
    {
        auto *card = visible(QStringLiteral("toastCard"));
        auto *message = visible(QStringLiteral("toastMessage"));
        return card && message && message->property("text").toString() == text && card->property("progress").toReal() >= 1.0
            && card->property("slideProgress").toReal() >= 1.0;
    }

    void shot(const QString &name)
    {
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), name)));
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        m_rowNumber = 0;
        m_countingFrames = false;
        startApp();
        if (QTest::currentTestFailed())
            return;
        if (isOpenGlRun() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");
        signIn();
    }

    void cleanup() { stopApp(); }

    // The three deletion dialogs and the clear-all dialog: texts, the picture, and a refusal by
    // its button, a tap outside, Escape or the mouse's back button that deletes nothing and
    // leaves the screen where it is.
    void confirmationDialogs()
    {
        seed(QStringLiteral("title"), 3, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0);
        seed(QStringLiteral("episode"), 501, ep(QStringLiteral("دارک"), 1, 1), QStringLiteral("completed"), 20);
        seed(QStringLiteral("episode"), 502, ep(QStringLiteral("دارک"), 1, 2), QStringLiteral("completed"), 20);
        seed(QStringLiteral("episode"), 503, ep(QStringLiteral("دارک"), 2, 1), QStringLiteral("paused"), 20);
        openDownloads(2);
        const int rows = int(screenState()->downloads().size());
        QCOMPARE(rows, 4);

        struct Case
        {
            QString card;
            QString button;
            QString shot;
            QString title;
            QString text;
            QString keep;
            QString confirm;
            int radius;
            // How the user refuses: the keeping button, a tap outside, Escape or the mouse's back button.
            QString refusal;
        };
        const QList<Case> cases{
                {QStringLiteral("اینسپشن"), QStringLiteral("cardDeleteButton"), QStringLiteral("delete-movie"), QStringLiteral("حذف دانلود"),
                 QStringLiteral("مطمئنی می‌خوای «اینسپشن» رو حذف کنی؟"), QStringLiteral("نه، پشیمون شدم"), QStringLiteral("آره، حذفش کن"),
                 18, QStringLiteral("outside")},
                {QStringLiteral("دارک"), QStringLiteral("groupDeleteButton"), QStringLiteral("delete-series"), QStringLiteral("حذف کل سریال"),
                 QStringLiteral("مطمئنی می‌خوای «دارک» و همه‌ی ۳ قسمتِ دانلودشده‌ش رو حذف کنی؟"), QStringLiteral("نه، پشیمون شدم"),
                 QStringLiteral("آره، همه‌شو حذف کن"), 18, QStringLiteral("keep")},
                {QStringLiteral("دارک"), QStringLiteral("episodeDeleteButton"), QStringLiteral("delete-episode"), QStringLiteral("حذف دانلود"),
                 QStringLiteral("مطمئنی می‌خوای «فصل ۱ قسمت ۱ از دارک» رو حذف کنی؟"), QStringLiteral("نه، پشیمون شدم"),
                 QStringLiteral("آره، حذفش کن"), 18, QStringLiteral("escape")},
                {QString(), QStringLiteral("downloadsClearAll"), QStringLiteral("clear-all"), QStringLiteral("پاکسازی همه دانلودها"),
                 QStringLiteral("همه دانلودها از حافظه دستگاه حذف می‌شوند. مطمئنی؟"), QStringLiteral("انصراف"), QStringLiteral("حذف همه"), 0,
                 QStringLiteral("back")},
        };
        for (const Case &c : cases) {
            if (c.button == QLatin1String("episodeDeleteButton") && !visible(c.button)) {
                click(QStringLiteral("seriesToggle"));
                QTRY_VERIFY(visible(c.button));
                QTRY_VERIFY(centreUncovered(visible(c.button)) && holdsStill(visible(c.button)));
            }
            clickItem(c.card.isEmpty() ? visible(c.button) : onCard(c.card, c.button));
            QTRY_VERIFY2(dialogSettled(), qPrintable(c.shot));
            const QVariantMap d = screenState()->dialog();
            QCOMPARE(d.value("title").toString(), c.title);
            QCOMPARE(d.value("text").toString(), c.text);
            QCOMPARE(d.value("keepLabel").toString(), c.keep);
            QCOMPARE(d.value("confirmLabel").toString(), c.confirm);
            // Rounded 18 for the row and series dialogs; the clear-all dialog keeps the default.
            QCOMPARE(visible(QStringLiteral("downloadDialog"))->property("radius").toReal(), c.radius > 0 ? qreal(c.radius) : 16.0);
            // The keeping button first (at the right), the deleting one second, in red.
            auto *keep = visible(QStringLiteral("downloadDialogKeep"));
            auto *confirm = visible(QStringLiteral("downloadDialogConfirm"));
            QVERIFY(keep && confirm);
            QVERIFY(keep->mapToScene(QPointF(0, 0)).x() > confirm->mapToScene(QPointF(0, 0)).x());
            // The picture without a hover left over from the last click.
            QTest::mouseMove(window(), visible(QStringLiteral("downloadDialog"))->mapToScene(QPointF(-20, -20)).toPoint());
            shot(c.shot);
            if (c.refusal == QLatin1String("outside"))
                QTest::mouseClick(window(), Qt::LeftButton, {},
                                  visible(QStringLiteral("downloadDialog"))->mapToScene(QPointF(-20, -20)).toPoint());
            else if (c.refusal == QLatin1String("keep"))
                click(QStringLiteral("downloadDialogKeep"));
            else if (c.refusal == QLatin1String("escape"))
                QTest::keyClick(window(), Qt::Key_Escape);
            else
                QTest::mouseClick(window(), Qt::BackButton, {}, QPoint(window()->width() / 2, 40));
            QTRY_VERIFY2(dialogGone(), qPrintable(c.shot));
            // The refusal closes only the dialog: the screen stays.
            QVERIFY2(screenState() && nav()->routeStack().last() == QLatin1String("/downloads"), qPrintable(c.refusal));
            QVERIFY(screenState()->dialog().isEmpty());
            QCOMPARE(screenState()->downloads().size(), rows);
        }
        QCOMPARE(services()->downloadDatabase()->getAllDownloads().size(), rows);
    }

    // While a dialog is up the wheel does not scroll the list under its scrim; once it is
    // closed the same wheel does.
    void dialogHoldsTheListStill()
    {
        if (isOpenGlRun())
            QSKIP("no pictures: the software run covers it");
        for (int i = 0; i < 12; ++i)
            seed(QStringLiteral("title"), 100 + i, QStringLiteral("فیلم %1").arg(i), QStringLiteral("completed"), 0);
        openDownloads(2);
        auto *list = visible(QStringLiteral("downloadsList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 200);
        auto wheel = [&] {
            const QPointF at(window()->width() / 2.0, window()->height() - 60.0);
            QWheelEvent event(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QGuiApplication::sendEvent(window(), &event);
        };
        auto still = [&] {
            return list->property("contentY").toReal() == 0.0 && !list->property("moving").toBool()
                && !list->property("flicking").toBool();
        };
        QVERIFY(still());
        click(QStringLiteral("cardDeleteButton"));
        QTRY_VERIFY(dialogSettled());
        wheel();
        QVERIFY(still());
        click(QStringLiteral("downloadDialogKeep"));
        QTRY_VERIFY(dialogGone());
        wheel();
        QTRY_VERIFY(list->property("contentY").toReal() > 0.0);
    }

    // The toasts the actions end with, one of each kind, as the actions really raise them.
    void toasts()
    {
        const QString films = app->dataRoot() + QStringLiteral("/films");
        QDir().mkpath(films);
        const QString partial = films + QStringLiteral("/partial.mp4");
        {
            QFile f(partial);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, '\0'));
        }
        seed(QStringLiteral("title"), 3, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0);
        seed(QStringLiteral("title"), 4, QStringLiteral("ماتریکس"), QStringLiteral("paused"), 0,
             fx().mediaUrl(QStringLiteral("feature.mp4?rate=200000")), partial);
        // Nothing to continue from: the engine gives this one up.
        seed(QStringLiteral("title"), 5, QStringLiteral("پدرخوانده"), QStringLiteral("failed"), 0);
        openDownloads(2);

        // Information: stop-all with nothing running.
        screenState()->stopAll();
        QTRY_VERIFY(toastShows(QStringLiteral("دانلود در حال اجرایی وجود ندارد")));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Info);
        shot(QStringLiteral("toast-info-nothing-running"));

        // Error: a completed row without its file opens nothing.
        clickItem(onCard(QStringLiteral("اینسپشن"), QStringLiteral("cardMainButton")));
        QTRY_VERIFY(toastShows(QStringLiteral("فایل دانلود شده پیدا نشد")));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QCOMPARE(nav()->routeStack().last(), QStringLiteral("/downloads"));
        shot(QStringLiteral("toast-error-no-file"));

        // Some of the rows: one of the two stopped rows starts, the other is given up.
        screenState()->startAll();
        QTRY_VERIFY_WITH_TIMEOUT(toastShows(QStringLiteral("۱ از ۲ دانلود شروع شد")), 15000);
        shot(QStringLiteral("toast-some-started"));
        screenState()->stopAll();
        QTRY_VERIFY_WITH_TIMEOUT(toastShows(QStringLiteral("همه دانلودها متوقف شد")), 15000);
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Success);
        shot(QStringLiteral("toast-success-stopped"));

        // Information after a confirmed deletion.
        clickItem(onCard(QStringLiteral("اینسپشن"), QStringLiteral("cardDeleteButton")));
        QTRY_VERIFY(dialogSettled());
        click(QStringLiteral("downloadDialogConfirm"));
        QTRY_VERIFY(toastShows(QStringLiteral("دانلود حذف شد")));
        QTRY_VERIFY(dialogGone());
        shot(QStringLiteral("toast-deleted"));
    }

    // The change-folder pill opens the folder sheet over the screen; cancelling it shows no toast.
    void folderSheet()
    {
        // A toast the previous function raised (the toast is one for the process) is gone first.
        QTRY_VERIFY_WITH_TIMEOUT(!AppToast::instance()->active(), 10000);
        seed(QStringLiteral("title"), 3, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0);
        openDownloads(2);
        QSignalSpy finished(screenState(), &DownloadsScreenState::actionFinished);
        click(QStringLiteral("downloadsChangeFolder"));
        // The sheet opens without a transition: it is in place once shown.
        QTRY_VERIFY(visible(QStringLiteral("pathBox")) && visible(QStringLiteral("cancelButton")));
        shot(QStringLiteral("folder-sheet"));
        click(QStringLiteral("cancelButton"));
        QTRY_VERIFY(finished.count() >= 1);
        QVERIFY(!AppToast::instance()->active());
    }
};

QTEST_MAIN(TestDownloadActionShots)
#include "test_download_action_shots.moc"
