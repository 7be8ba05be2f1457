#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QQuickItem;

// The operating system's dialog for opening one file: shown with a title and a name filter
// ("Images (*.png *.jpg)"), it gives the chosen file's path, or nothing when the user cancels.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // `context`: an item of the window the dialog belongs to (may be null).
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters, QQuickItem *context) = 0;

    // The still-picture formats the app reads, as one name filter.
    static QString imageFilter() { return QStringLiteral("تصاویر (*.bmp *.gif *.jpeg *.jpg *.png)"); }

    // The system's dialog where the system has one of its own (nativeDialogAvailable()), else
    // the fallback. Screens take theirs from their ScreenContext, where a test puts a double.
    static FilePicker *standard();
    // The app's own dialog, for a system without one (set once at start-up; not owned). Without
    // it Qt's dialog stands in.
    static void setFallback(FilePicker *picker);
    // Whether the system shows its own file dialog: always on Windows; on Linux where the desktop
    // portal answers on the session bus (a desktop session runs it, and sandboxed apps reach
    // files only through it). Elsewhere Qt would draw its own, light and in English.
    static bool nativeDialogAvailable();

private:
    // The system's own dialog (file_picker_win.cpp, file_picker_linux.cpp).
    static FilePicker *system();
};

// Whether Qt Quick Dialogs can open a dialog here. Where the desktop offers no dialog of its
// own, Qt draws one that needs the Qt.labs.folderlistmodel module; opening it without the module
// crashes inside Qt, so a picker asks first (the platform half knows whether that can happen).
bool quickDialogsAvailable(QQmlEngine *engine);

// The system dialog through Qt Quick Dialogs' FileDialog; `modal` and the dialog's options are
// the platform half's choice.
class QuickFilePicker : public FilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters, QQuickItem *context) override;

protected:
    // Extra FileDialog properties in QML syntax, set by the platform half.
    [[nodiscard]] virtual QByteArray dialogExtras() const { return {}; }
};
