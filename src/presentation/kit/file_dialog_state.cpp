/*
 * Runs a file picker: one object holds the folder, filter, current row and outcome, and a flat
 * list model holds the rows a view shows. Changing the folder or the filter leads to one listing
 * step, which replaces the rows, picks a current row and only then announces the new listing.
 * Activating a row either opens a folder, which lists again, or ends the dialog with the chosen
 * path. Accepting and rejecting share one flag, so a dialog ends once.
 */
#include "file_dialog_state.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

int FileEntryModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FileEntryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileListing::Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return e.name;
    case PathRole:
        return e.path;
    case IsDirRole:
        return e.isDir;
    case SizeTextRole:
        return e.isDir ? QString() : sizeText(e.size);
    case GlyphRole:
        if (e.isDir)
            return 0xE837; // folder
        return FileListing::matches(e.name, FileListing::patternsOf(QStringLiteral("(*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)")))
                   ? 0xE45C  // clapperboard
                   : 0xE597; // picture
    default:
        return {};
    }
}

QHash<int, QByteArray> FileEntryModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsDirRole, "isDir"}, {SizeTextRole, "sizeText"}, {GlyphRole, "glyph"}};
}

void FileEntryModel::setEntries(QList<FileListing::Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// Each unit starts at exactly 1024 of the one before, and negative sizes count as 0. For example,
// 1536 bytes is 1536 / 1024 = 1.5 kilobytes. The unit is chosen before rounding, so 1048575 bytes
// still shows as 1024.0 kilobytes.
QString FileEntryModel::sizeText(qint64 bytes)
{
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    bytes = std::max<qint64>(bytes, 0);
    if (bytes < 1024)
        return persian.toString(bytes) + QStringLiteral(" بایت");
    if (bytes < 1024 * 1024)
        return persian.toString(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" کیلوبایت");
    if (bytes < qint64(1024) * 1024 * 1024)
        return persian.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" مگابایت");
    return persian.toString(double(bytes) / (1024.0 * 1024.0 * 1024.0), 'f', 1) + QStringLiteral(" گیگابایت");
}

// ---- FileDialogState ---------------------------------------------------------------------------

FileDialogState::FileDialogState(QObject *parent)
    : QObject(parent)
    , m_model(new FileEntryModel(this))
{
}

void FileDialogState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void FileDialogState::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    // The old index may lie past the end of the new filters, so it goes back to the first before
    // anyone is notified or the folder is listed.
    m_filterIndex = 0;
    Q_EMIT nameFiltersChanged();
    Q_EMIT filterIndexChanged();
    if (!m_folder.isEmpty())
        list();
}

QStringList FileDialogState::filterLabels() const
{
    QStringList labels;
    for (const QString &filter : m_nameFilters)
        labels << FileListing::labelOf(filter);
    if (labels.isEmpty())
        labels << QStringLiteral("همه‌ی فایل‌ها");
    return labels;
}

void FileDialogState::setFilterIndex(int index)
{
    // With no filters the limit is still 1, matching the single label filterLabels() gives then,
    // so index 0 stays valid.
    if (index < 0 || index >= std::max<qsizetype>(m_nameFilters.size(), 1) || index == m_filterIndex)
        return;
    m_filterIndex = index;
    Q_EMIT filterIndexChanged();
    list();
}

QStringList FileDialogState::patterns() const
{
    if (m_nameFilters.isEmpty())
        return {QStringLiteral("*")};
    return FileListing::patternsOf(m_nameFilters.value(m_filterIndex));
}

void FileDialogState::setFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return;
    // Cleaning makes different spellings of a folder compare equal: "/a/b/../c" becomes "/a/c".
    // Setting the present folder again therefore does not list it anew; refresh() does.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_folder)
        return;
    m_folder = clean;
    Q_EMIT folderChanged();
    list();
}

bool FileDialogState::canGoUp() const
{
    return !m_folder.isEmpty() && !QDir(m_folder).isRoot();
}

bool FileDialogState::canOpen() const
{
    const auto &rows = m_model->entries();
    return m_currentIndex >= 0 && m_currentIndex < rows.size() && !rows.at(m_currentIndex).isDir;
}

QString FileDialogState::emptyText() const
{
    if (m_model->rowCount() > 0)
        return {};
    return m_readable ? QStringLiteral("در این پوشه فایلی از این نوع نیست") : QStringLiteral("این پوشه خوانده نمی‌شود");
}

void FileDialogState::setCurrentIndex(int index)
{
    index = m_model->rowCount() == 0 ? -1 : std::clamp(index, -1, m_model->rowCount() - 1);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

void FileDialogState::list(const QString &selectPath)
{
    const QDir dir(m_folder);
    m_readable = dir.exists() && dir.isReadable();
    m_model->setEntries(FileListing::list(m_folder, patterns()));
    // The first row is the default, kept when selectPath is empty or no longer among the rows; -1
    // means there is no row.
    int select = m_model->rowCount() > 0 ? 0 : -1;
    const auto &rows = m_model->entries();
    for (qsizetype i = 0; i < rows.size() && !selectPath.isEmpty(); ++i) {
        if (rows.at(i).path == selectPath)
            select = int(i);
    }
    // canOpen is notified by this signal too, and the same row number may now hold a folder
    // instead of a file. As setCurrentIndex() never yields less than -1, -2 always differs.
    m_currentIndex = -2; // emits the change even when the row number stays
    setCurrentIndex(select);
    Q_EMIT listed();
}

void FileDialogState::refresh()
{
    const auto &rows = m_model->entries();
    // The conditional yields a copy of the path, which outlives the rows that list() replaces.
    list(m_currentIndex >= 0 && m_currentIndex < rows.size() ? rows.at(m_currentIndex).path : QString());
}

void FileDialogState::goUp()
{
    if (!canGoUp())
        return;
    const QString left = m_folder;
    QDir up(m_folder);
    if (!up.cdUp())
        return;
    // Set directly, not through setFolder(), which would list without selecting the folder just
    // left.
    m_folder = QDir::cleanPath(up.absolutePath());
    Q_EMIT folderChanged();
    list(left);
}

void FileDialogState::activate(int row)
{
    const auto &rows = m_model->entries();
    if (m_ended || row < 0 || row >= rows.size())
        return;
    // A copy, because setFolder() replaces the model's rows while the path is still in use.
    const FileListing::Entry entry = rows.at(row);
    if (entry.isDir) {
        setFolder(entry.path);
        return;
    }
    m_ended = true;
    Q_EMIT accepted(entry.path);
}

void FileDialogState::moveCurrent(int delta)
{
    if (m_model->rowCount() == 0)
        return;
    // With no current row, any delta lands on row 0. Otherwise the move stops at the ends: from
    // row 3 of 5, a delta of 10 gives row 4.
    setCurrentIndex(std::clamp(std::max(m_currentIndex, 0) + (m_currentIndex < 0 ? 0 : delta), 0, m_model->rowCount() - 1));
}

void FileDialogState::reject()
{
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT rejected();
}

QString FileDialogState::startFolderFor(const QStringList &nameFilters)
{
    // Patterns of all the filters are pooled, not just those of the selected one.
    QStringList patterns;
    for (const QString &filter : nameFilters)
        patterns << FileListing::patternsOf(filter);
    return FileListing::startFolder(patterns, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                    QStandardPaths::writableLocation(QStandardPaths::MoviesLocation), QDir::homePath());
}
