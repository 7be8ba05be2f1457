#pragma once

#include "foundation/file_listing.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The rows of the app's own file dialog: the folders, then the files the chosen filter lets
// through, of one folder.
class FileEntryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // the entry's name
        PathRole,                    // its whole path
        IsDirRole,                   // a folder
        SizeTextRole,                // a file's size in Persian ("۱٫۵ مگابایت"); empty for a folder
        GlyphRole,                   // its icon: a folder, a video or a picture
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setEntries(QList<FileListing::Entry> entries);
    [[nodiscard]] const QList<FileListing::Entry> &entries() const { return m_entries; }

    // A size as the dialog shows it: bytes, kilobytes or megabytes, in Persian digits.
    [[nodiscard]] static QString sizeText(qint64 bytes);

private:
    QList<FileListing::Entry> m_entries;
};

// The app's own dialog for opening one file, where the system offers none: dark, right to left,
// in Persian. It opens in the folder the picker chooses, lists it through FileEntryModel, walks
// the folders (up, into one) and ends with `accepted(path)` or `rejected()`. The keys and the
// pointer of its view reach it through the invokables below.
class FileDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels NOTIFY nameFiltersChanged)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY filterIndexChanged)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(FileEntryModel *entries READ entries CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY currentIndexChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listed)

public:
    explicit FileDialogState(QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QStringList nameFilters() const { return m_nameFilters; }
    // No filter at all lists every file ("همه‌ی فایل‌ها").
    void setNameFilters(const QStringList &filters);
    [[nodiscard]] QStringList filterLabels() const;
    [[nodiscard]] int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index);
    [[nodiscard]] QString folder() const { return m_folder; }
    // Lists `folder`; a path that is no folder is refused (the listing stays).
    void setFolder(const QString &folder);
    [[nodiscard]] bool canGoUp() const;
    [[nodiscard]] FileEntryModel *entries() const { return m_model; }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    // The current row is a file (the open button's state).
    [[nodiscard]] bool canOpen() const;
    // What the empty list says: nothing to show, or a folder that cannot be read.
    [[nodiscard]] QString emptyText() const;

    // The folder above; the folder just left becomes the current row.
    Q_INVOKABLE void goUp();
    // A folder opens; a file is chosen (accepted).
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void activateCurrent() { activate(m_currentIndex); }
    // Moves the current row by `delta` rows, held inside the list.
    Q_INVOKABLE void moveCurrent(int delta);
    // The open button: the current file, if the current row is one.
    Q_INVOKABLE void accept() { if (canOpen()) activate(m_currentIndex); }
    Q_INVOKABLE void reject();
    // Lists the folder again (a file may have come or gone).
    Q_INVOKABLE void refresh();

    // The start folder for the filters given: the user's videos or pictures folder, else home.
    [[nodiscard]] static QString startFolderFor(const QStringList &nameFilters);

Q_SIGNALS:
    void titleChanged();
    void nameFiltersChanged();
    void filterIndexChanged();
    void folderChanged();
    void currentIndexChanged();
    void listed();
    void accepted(const QString &path);
    void rejected();

private:
    void list(const QString &selectPath = {});
    [[nodiscard]] QStringList patterns() const;

    FileEntryModel *m_model;
    QString m_title;
    QStringList m_nameFilters;
    int m_filterIndex = 0;
    QString m_folder;
    bool m_readable = true;
    int m_currentIndex = -1;
    bool m_ended = false;
};
