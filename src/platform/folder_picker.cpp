/*
 * Opens a Qt Quick dialog and suspends the calling coroutine until the user has answered, then
 * turns the choice into a local path. The waiting part is shared with the file picker, which
 * passes a different property name for the chosen URL. The folder picker here only creates and
 * fills in its dialog before handing it over.
 */
#include "folder_picker.h"

#include "file_picker.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> runQuickDialog(QObject *dialogIn, const char *chosenProperty)
{
    QPointer<QObject> dialog(dialogIn);
    DialogEndRelay relay;
    QObject::connect(dialog, SIGNAL(accepted()), &relay, SIGNAL(ended()));
    QObject::connect(dialog, SIGNAL(rejected()), &relay, SIGNAL(ended()));
    // Without this connection the coroutine would never resume if the dialog were destroyed while
    // open; the null check after the wait handles that case.
    QObject::connect(dialog, &QObject::destroyed, &relay, &DialogEndRelay::ended);
    QMetaObject::invokeMethod(dialog, "open");
    co_await qCoro(&relay, &DialogEndRelay::ended);
    if (!dialog)
        co_return std::nullopt;
    const int result = dialog->property("result").toInt();
    const QUrl chosen = dialog->property(chosenProperty).toUrl();
    // The dialog is disposed of here, so its properties are read first and callers must not use it
    // afterwards.
    dialog->deleteLater();
    // Accepting and rejecting raise the same signal, so the result property tells them apart. A
    // URL that is not a local file also counts as no choice.
    if (result != 1 || !chosen.isLocalFile())
        co_return std::nullopt;
    co_return chosen.toLocalFile();
}

FolderPicker *FolderPicker::standard()
{
    static QuickFolderPicker system;
    return &system;
}

QCoro::Task<std::optional<QString>> QuickFolderPicker::pickFolder(QString title, QString startFolder, QQuickItem *contextIn)
{
    QPointer<QQuickItem> context(contextIn);
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    // Without Qt's dialog module the folder stays as it was (the warning says why).
    if (!engine || !quickDialogsAvailable(engine))
        co_return std::nullopt;
    QQmlComponent component(engine);
    component.setData("import QtQuick.Dialogs\nFolderDialog {}\n",
                      QUrl(QStringLiteral("qrc:/Nivra/FolderPickerDialog.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog)
        co_return std::nullopt;
    dialog->setProperty("title", title);
    if (context && context->window())
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(context->window())));
    if (!startFolder.isEmpty())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(startFolder));
    co_return co_await runQuickDialog(dialog, "selectedFolder");
}
