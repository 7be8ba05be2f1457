#pragma once

#include "presentation/shell/screen_context.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

#include <optional>

class DownloadDatabase;
class FolderPicker;

// The state of the download-folder sheet: the folder in force when it opened, the folder
// that confirming would save, and the texts that follow from them. The sheet's view only
// lays these out and calls pickFolder(), confirm() and cancel(). Like a screen's state, it reads
// its ScreenContext once, when it is created: the services and the toast come from there.
class DownloadLocationSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isFirstTime READ isFirstTime WRITE setIsFirstTime NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY changed)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY changed)
    Q_PROPERTY(bool hasPath READ hasPath NOTIFY changed)
    Q_PROPERTY(QString pathText READ pathText NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(bool showChooseLink READ showChooseLink NOTIFY changed)
    // Where the picker is anchored (the sheet's own item).
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY changed)

public:
    explicit DownloadLocationSheetState(QObject *parent = nullptr);
    // For code outside QML (and tests): a database and a default folder of its own.
    DownloadLocationSheetState(DownloadDatabase *db, QString defaultFolder, QObject *parent = nullptr);

    [[nodiscard]] bool isFirstTime() const { return m_isFirstTime; }
    void setIsFirstTime(bool v);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString currentPath() const { return m_currentPath.value_or(QString()); }
    [[nodiscard]] QString selectedPath() const { return m_selectedPath.value_or(QString()); }
    [[nodiscard]] bool hasPath() const { return !selectedPath().isEmpty(); }
    [[nodiscard]] QString pathText() const;
    [[nodiscard]] QString explanation() const;
    [[nodiscard]] QString confirmLabel() const;
    [[nodiscard]] bool confirmEnabled() const { return !m_loading && hasPath(); }
    [[nodiscard]] bool showChooseLink() const { return !m_loading && !hasPath(); }
    [[nodiscard]] QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);

    // Reads the folder in force (or the default one); the sheet calls it when it opens.
    Q_INVOKABLE void load();
    // Opens the system folder picker; a chosen folder becomes the selected one.
    Q_INVOKABLE void pickFolder();
    // Makes sure the selected folder exists and can be written, stores it and ends the sheet;
    // a folder that cannot be used raises the error toast and keeps the sheet open.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    static QString pickerTitle();
    static QString noAccessText();

Q_SIGNALS:
    void changed();
    // The sheet is done: `path` is the saved folder, empty when nothing was saved.
    void finished(const QString &path);

private:
    DownloadDatabase *database() const;
    QString defaultFolder() const;

    ScreenContext m_screen = ScreenContext::current();
    DownloadDatabase *m_db = nullptr;
    std::optional<QString> m_defaultFolder;
    QPointer<QQuickItem> m_context;
    // The folder dialog of the screen context it was made in.
    FolderPicker *m_folderPicker = nullptr;
    bool m_isFirstTime = false;
    bool m_loading = true;
    bool m_done = false;
    std::optional<QString> m_currentPath;
    std::optional<QString> m_selectedPath;
};
