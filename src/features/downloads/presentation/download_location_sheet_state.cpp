/*
 * Holds the choice made in the download-folder sheet from opening to closing. First load() fills
 * the current and the selected folder with the same value, then pickFolder() replaces only the
 * selected one, and confirm() checks and stores it. The texts and button states are worked out
 * from these two values and the loading flag. Both confirm() and cancel() end in one finished
 * signal, guarded by m_done, which DownloadLocation::showSheet waits for.
 */
#include "download_location_sheet_state.h"

#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"

#include "data/download/download_database.h"
#include "platform/folder_picker.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <QCoroTask>

namespace {

// A folder is usable when it exists (or can be made) and a file can be created in it: a
// read-only or vanished folder must be refused here, not at the first download.
bool usableFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so this creates a missing folder and
    // accepts a present one; the second test refuses a path that is not a folder.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return false;
    // Opening replaces the X's with a unique name, so no existing file is touched. The probe file
    // is deleted when the object goes out of scope.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".nivra-write-check-XXXXXX")));
    return probe.open();
}

} // namespace

DownloadLocationSheetState::DownloadLocationSheetState(QObject *parent)
    : QObject(parent)
    , m_folderPicker(ScreenContext::current().folderDialog())
{
}

DownloadLocationSheetState::DownloadLocationSheetState(DownloadDatabase *db, QString defaultFolder, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_defaultFolder(std::move(defaultFolder))
    , m_folderPicker(ScreenContext::current().folderDialog())
{
}

DownloadDatabase *DownloadLocationSheetState::database() const
{
    if (m_db)
        return m_db;
    const AppServices *services = m_screen.services;
    return services ? services->downloadDatabase() : nullptr;
}

QString DownloadLocationSheetState::defaultFolder() const
{
    // A default given to the constructor wins even when it is empty; an empty one means there is
    // no default.
    if (m_defaultFolder)
        return *m_defaultFolder;
    const AppServices *services = m_screen.services;
    if (!services || services->paths().supportDir.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(services->paths().supportDir).filePath(QStringLiteral("downloads")));
}

void DownloadLocationSheetState::setIsFirstTime(bool v)
{
    if (m_isFirstTime == v)
        return;
    m_isFirstTime = v;
    Q_EMIT changed();
}

void DownloadLocationSheetState::setContext(QQuickItem *item)
{
    if (m_context == item)
        return;
    m_context = item;
    Q_EMIT changed();
}

QString DownloadLocationSheetState::pathText() const
{
    if (m_loading)
        return QStringLiteral("…");
    if (hasPath())
        return selectedPath();
    return QStringLiteral("هنوز پوشه‌ای انتخاب نشده");
}

QString DownloadLocationSheetState::explanation() const
{
    if (m_isFirstTime)
        return QStringLiteral("پوشه‌ای که فیلم و سریال‌های دانلودی شما در آن ذخیره می‌شوند را انتخاب کنید. این پرسش فقط یک بار نمایش داده می‌شود.");
    return QStringLiteral("مسیر ذخیره دانلودهای جدید را انتخاب کنید. دانلودهای در حال انجام، در همان مسیر قبلی خود ادامه می‌یابند و فقط دانلودهای جدید در مسیر جدید ذخیره می‌شوند.");
}

QString DownloadLocationSheetState::confirmLabel() const
{
    if (m_isFirstTime && !m_selectedPath)
        return QStringLiteral("انتخاب پوشه و تأیید");
    // Two unset paths also compare equal here. After load() both are the same, so the "change"
    // label appears only once a different folder was picked.
    if (m_selectedPath == m_currentPath)
        return QStringLiteral("تأیید و ذخیره");
    return QStringLiteral("تغییر و ذخیره");
}

QString DownloadLocationSheetState::pickerTitle()
{
    return QStringLiteral("انتخاب پوشه ذخیره دانلودها");
}

QString DownloadLocationSheetState::noAccessText()
{
    return QStringLiteral("دسترسی به این پوشه ممکن نیست — پوشه‌ی دیگری انتخاب کنید");
}

void DownloadLocationSheetState::load()
{
    std::optional<QString> path;
    if (auto *db = database())
        path = db->customDownloadsDir();
    // Only an unset folder falls back to the default. If there is no default either, both paths
    // stay unset and confirming stays disabled.
    if (!path) {
        const QString fallback = defaultFolder();
        if (!fallback.isEmpty())
            path = fallback;
    }
    m_currentPath = path;
    m_selectedPath = path;
    m_loading = false;
    Q_EMIT changed();
}

void DownloadLocationSheetState::pickFolder()
{
    // The picker starts in the stored folder, else in the shown one if it exists on disk. The
    // default folder may not have been created yet; then the start stays empty.
    QString initialDir;
    if (auto *db = database(); db && db->customDownloadsDir())
        initialDir = *db->customDownloadsDir();
    else if (m_currentPath && !m_currentPath->isEmpty() && QFileInfo(*m_currentPath).isDir())
        initialDir = *m_currentPath;

    // The lambda captures nothing on purpose: captures would die with this local object when
    // pickFolder() returns, while parameters are copied into the coroutine and last until it ends.
    auto task = [](QPointer<DownloadLocationSheetState> self, FolderPicker *picker, QString start,
                   QPointer<QQuickItem> context) -> QCoro::Task<> {
        const auto picked = co_await FilePickGuard::run(picker->pickFolder(pickerTitle(), start, context));
        // The sheet can be gone by the time the picker closes. A cancelled or blank choice keeps
        // the earlier selection.
        if (!self || !picked || picked->trimmed().isEmpty())
            co_return;
        self->m_selectedPath = picked->trimmed();
        Q_EMIT self->changed();
    };
    task(QPointer<DownloadLocationSheetState>(this), m_folderPicker, initialDir, m_context);
}

void DownloadLocationSheetState::confirm()
{
    if (m_done || !confirmEnabled())
        return;
    const QString path = m_selectedPath->trimmed();
    if (path.isEmpty())
        return;
    // Leaves before m_done is set, so the user can pick another folder and confirm again.
    if (!usableFolder(path)) {
        if (m_screen.toast)
            m_screen.toast->error(noAccessText());
        return;
    }
    auto *db = database();
    const bool stored = db && db->setCustomDownloadsDir(path);
    m_done = true;
    // Without a database, or when storing fails, the sheet still ends, but with the empty path
    // that stands for "nothing saved".
    Q_EMIT finished(stored ? path : QString());
}

void DownloadLocationSheetState::cancel()
{
    if (m_done)
        return;
    m_done = true;
    Q_EMIT finished(QString());
}
