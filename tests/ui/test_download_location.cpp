/*
 * Checks the choice of download folder at two levels: the sheet's state object by itself, fed with
 * queued picker answers, and the whole sheet in a QML window, pressed with mouse clicks. Each test
 * gets new services over a new temporary directory, so the stored preference and the folders on
 * disk show what a choice really did. State tests keep a context scope alive while they build the
 * state, because that is how it reaches the picker double. Window tests start the task first,
 * click next and await last.
 */
#include "data/download/download_database.h"
#include "features/downloads/presentation/download_location.h"
#include "features/downloads/presentation/download_location_sheet_state.h"
#include "foundation/preferences.h"
#include "platform/folder_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace nivra::test;

namespace {

// The folder picker's double: answers what the test queued, and records how it was called.
class FakeFolderPicker final : public FolderPicker
{
public:
    // Each call uses up one queued answer. An empty queue answers like a queued nullopt, which is
    // a cancelled picker, so a test that queues nothing still gets a reply.
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder, QQuickItem *) override
    {
        titles << title;
        starts << startFolder;
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QList<std::optional<QString>> answers;
    QStringList titles;
    QStringList starts;
};

// Spelled out as a literal, so the tests fail if the feature starts to read or write its folder
// under another key.
QString dirKey()
{
    return QStringLiteral("nivra_download_dir_v1");
}

// Clicks the item's centre, turned into scene coordinates: a 100 by 40 item is hit at its own (50,
// 20). A failed check here returns from this helper only; the calling test runs on, already marked
// as failed.
void click(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, c.toPoint());
}

} // namespace

class TestDownloadLocation : public QObject
{
    Q_OBJECT

private:
    // Declared before the services, so it is destroyed after them and the directory outlives
    // everything working in it.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<AppServices> m_services;
    FakeFolderPicker m_picker;

    Preferences *prefs() { return m_services->preferences(); }
    // The sheets made while it lives ask the double for folders.
    [[nodiscard]] ScreenContextScope::Change withDouble()
    {
        // Hands out a raw pointer to the member, so the double has to outlive every state built
        // under the scope.
        return [this](ScreenContext &context) { context.folderPicker = &m_picker; };
    }
    QString defaultFolder() const { return QDir::toNativeSeparators(m_dir->path(QStringLiteral("support/downloads"))); }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    // Runs before each test and also before each data row, so no row sees the folders or
    // preferences of the one before.
    void init()
    {
        // The old services must go first: the next line deletes the directory they were built on.
        m_services.reset();
        m_dir = std::make_unique<TempDir>();
        AppServices::Options o;
        o.paths = AppPaths::under(m_dir->path());
        o.memoryPreferences = true;
        m_services = std::make_unique<AppServices>(o);
        // Assigning an empty double drops leftover answers and recorded calls while the object
        // keeps its address.
        m_picker = FakeFolderPicker();
    }

    void labelsFollowTheChoice()
    {
        const ScreenContextScope picker(withDouble());
        DownloadLocationSheetState state;
        state.setIsFirstTime(true);
        QVERIFY(state.loading());
        QCOMPARE(state.pathText(), QStringLiteral("…"));
        QVERIFY(!state.confirmEnabled());
        state.load();
        // No folder yet: the default one is offered, ready to confirm.
        QCOMPARE(state.selectedPath(), defaultFolder());
        QCOMPARE(state.confirmLabel(), QStringLiteral("تأیید و ذخیره"));
        QVERIFY(state.confirmEnabled());
        QVERIFY(!state.showChooseLink());

        const QString other = m_dir->path(QStringLiteral("elsewhere"));
        // One answer per pickFolder() call below, in this order: a padded path, the default
        // folder, a cancel.
        m_picker.answers = {QStringLiteral("  ") + other + QStringLiteral("  "), defaultFolder(), std::nullopt};
        state.pickFolder();
        QTRY_COMPARE(state.selectedPath(), other); // trimmed
        QCOMPARE(state.confirmLabel(), QStringLiteral("تغییر و ذخیره"));
        state.pickFolder();
        // The label depends on which folder is selected, not on whether a pick took place: going
        // back to the default brings back the first label.
        QTRY_COMPARE(state.confirmLabel(), QStringLiteral("تأیید و ذخیره"));
        state.pickFolder(); // cancelled in the picker: nothing changes
        // Waits on the call count, since the path is already the expected one and would pass
        // before the third pick had run.
        QTRY_COMPARE(m_picker.titles.size(), 3);
        QCOMPARE(state.selectedPath(), defaultFolder());
        QCOMPARE(m_picker.titles.first(), QStringLiteral("انتخاب پوشه ذخیره دانلودها"));
        // The default folder does not exist yet, so the picker starts nowhere in particular.
        QCOMPARE(m_picker.starts.first(), QString());
    }

    void pickerStartsInTheChosenFolder()
    {
        const QString chosen = m_dir->path(QStringLiteral("films"));
        // This folder is never created, yet the picker is still expected to start there: a stored
        // choice is passed on without a look at the disk.
        prefs()->setString(dirKey(), chosen);
        const ScreenContextScope picker(withDouble());
        DownloadLocationSheetState state;
        state.load();
        QCOMPARE(state.currentPath(), chosen);
        QCOMPARE(state.explanation().left(20), QStringLiteral("مسیر ذخیره دانلودهای جدید را انتخاب کنید").left(20));
        state.pickFolder();
        QTRY_COMPARE(m_picker.starts.size(), 1);
        QCOMPARE(m_picker.starts.first(), chosen);

        // Without a chosen folder, the sheet's folder is used only when it exists on disk.
        prefs()->remove(dirKey());
        QVERIFY(QDir().mkpath(defaultFolder()));
        DownloadLocationSheetState second;
        second.load();
        second.pickFolder();
        // The double keeps its records within a test, so the second state's call is entry two.
        QTRY_COMPARE(m_picker.starts.size(), 2);
        QCOMPARE(m_picker.starts.last(), defaultFolder());
    }

    // Folders are relative to the temporary directory. The refused rows fail differently: one path
    // cannot be created, the other exists but takes no files.
    void confirmStoresOrRefuses_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("stored");
        QTest::newRow("new folder with spaces in its name") << "my films/نیورا" << true;
        QTest::newRow("folder below a file cannot be made") << "afile/sub" << false;
        QTest::newRow("read-only folder") << "locked" << false;
    }
    void confirmStoresOrRefuses()
    {
        QFETCH(QString, folder);
        QFETCH(bool, stored);
        QFile blocker(m_dir->path(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString locked = m_dir->path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        // Read and execute let the owner list and enter the folder, but not create anything in it.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (folder == QLatin1String("locked") && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");

        const ScreenContextScope picker(withDouble());
        DownloadLocationSheetState state;
        state.load();
        m_picker.answers = {m_dir->path(folder)};
        state.pickFolder();
        // Even an unusable folder becomes the selected path; it is refused only on confirm.
        QTRY_COMPARE(state.selectedPath(), m_dir->path(folder));
        QSignalSpy finished(&state, &DownloadLocationSheetState::finished);
        AppToast *toast = AppToast::instance();
        // The toast is shared by the whole process, so an earlier row's error may still be up.
        // Dismissing it before the spy is attached keeps that change out of the count.
        toast->dismiss();
        QSignalSpy toasts(toast, &AppToast::toastChanged);
        state.confirm();
        if (stored) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toString(), m_dir->path(folder));
            QCOMPARE(prefs()->getString(dirKey()), m_dir->path(folder));
            QVERIFY(QDir(m_dir->path(folder)).exists());
            QVERIFY(QDir(m_dir->path(folder)).isEmpty()); // the write check left nothing behind
            QVERIFY(toasts.isEmpty());
        } else {
            // The app's error toast, not a line inside the sheet.
            QVERIFY(!toasts.isEmpty());
            QVERIFY(toast->active());
            QCOMPARE(toast->type(), AppToast::ToastType::Error);
            QCOMPARE(toast->message(), QStringLiteral("دسترسی به این پوشه ممکن نیست — پوشه‌ی دیگری انتخاب کنید"));
            QVERIFY(finished.isEmpty()); // the sheet stays open
            QVERIFY(!prefs()->contains(dirKey()));
        }
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void ensurePickedWithAFolderShowsNothing()
    {
        QmlScreen screen(QStringLiteral("Item"));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        prefs()->setString(dirKey(), m_dir->path(QStringLiteral("films")));
        // True comes from the preference alone, as this folder does not exist on disk.
        QVERIFY(await(DownloadLocation::ensurePicked(screen.root())));
        QVERIFY(!findObject(screen.view()->contentItem(), QStringLiteral("downloadLocationSheet")));
        // Spaces only count as no folder.
        prefs()->setString(dirKey(), QStringLiteral("   "));
        QVERIFY(!DownloadLocation::current());
    }

    void firstDownloadShowsTheSheet()
    {
        QmlScreen screen(QStringLiteral("Item"));
        // Held rather than awaited: the task ends only once the sheet is answered, and the click
        // comes further down.
        auto task = DownloadLocation::ensurePicked(screen.root());
        QQuickItem *confirm = nullptr;
        // The lookup sits inside the polled expression, so it is repeated until the sheet has been
        // built and shown.
        QTRY_VERIFY((confirm = find(screen.view()->contentItem(), QStringLiteral("confirmButton"))) && confirm->isVisible());
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("تأیید و ذخیره"));
        QCOMPARE(find(screen.view()->contentItem(), QStringLiteral("pathText"))->property("text").toString(), defaultFolder());
        QVERIFY(find(screen.view()->contentItem(), QStringLiteral("firstTimeHint"))->isVisible());
        QVERIFY(!find(screen.view()->contentItem(), QStringLiteral("chooseFolderLink"))->isVisible());
        if (const QByteArray out = qgetenv("NIVRA_SHOT_DIR"); !out.isEmpty())
            screen.grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/download_location_sheet.png"));
        click(screen.view(), confirm);
        QVERIFY(await(std::move(task)));
        // Confirming without picking stores the offered default and creates it on disk.
        QCOMPARE(prefs()->getString(dirKey()), defaultFolder());
        QVERIFY(QDir(defaultFolder()).exists());
    }

    void cancellingTheSheetGivesFalse()
    {
        QmlScreen screen(QStringLiteral("Item"));
        auto task = DownloadLocation::ensurePicked(screen.root());
        QQuickItem *cancel = nullptr;
        QTRY_VERIFY((cancel = find(screen.view()->contentItem(), QStringLiteral("cancelButton"))) && cancel->isVisible());
        click(screen.view(), cancel);
        QVERIFY(!await(std::move(task)));
        QVERIFY(!prefs()->contains(dirKey()));

        // Pressing outside the sheet (on the barrier) closes it with nothing as well.
        QTRY_VERIFY(!findObject(screen.view()->contentItem(), QStringLiteral("downloadLocationSheet")));
        auto again = DownloadLocation::showSheet(screen.root(), false);
        QTRY_VERIFY(find(screen.view()->contentItem(), QStringLiteral("confirmButton")));
        // The point has to stay clear of the sheet; a taller sheet reaching up to y = 20 would
        // take the click itself and the task would not end.
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, QPoint(640, 20));
        QVERIFY(!await(std::move(again)));
    }
};

QTEST_MAIN(TestDownloadLocation)
#include "test_download_location.moc"
