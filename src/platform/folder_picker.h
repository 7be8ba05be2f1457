#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QQuickItem;

// The operating system's folder picker: shown with a title and an optional starting folder,
// it gives the chosen folder's path, or nothing when the user cancels.
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // `context`: an item of the window the dialog belongs to (may be null).
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder, QQuickItem *context) = 0;

    // The system dialog. Screens take theirs from their ScreenContext, where a test puts a double.
    static FolderPicker *standard();
};

// Relays the end of a dialog declared in QML (accepted or rejected) to a coroutine.
class DialogEndRelay : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void ended();
};

// Opens `dialog` (a Qt Quick Dialogs dialog, its properties set) and waits until it ends: the
// local path its property `chosenProperty` holds once accepted, else nothing. The dialog is
// deleted afterwards.
QCoro::Task<std::optional<QString>> runQuickDialog(QObject *dialog, const char *chosenProperty);

// The system dialog through Qt Quick Dialogs' FolderDialog, which is the native picker on
// Windows and the portal or Qt's own on Linux.
class QuickFolderPicker final : public FolderPicker
{
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder, QQuickItem *context) override;
};
