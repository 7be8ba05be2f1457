/*
 * Chooses which file dialog the app uses and runs the Qt Quick one. The registered fallback is
 * used only where the system has no dialog of its own; otherwise the platform's picker is
 * returned. That picker builds a FileDialog from inline QML, sets its properties and leaves the
 * waiting and clean-up to runQuickDialog.
 */
#include "file_picker.h"

#include "folder_picker.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <QCoroSignal>

#include <stdexcept>

namespace {
FilePicker *g_fallbackPicker = nullptr;
}

FilePicker *FilePicker::standard()
{
    if (g_fallbackPicker && !nativeDialogAvailable())
        return g_fallbackPicker;
    return system();
}

void FilePicker::setFallback(FilePicker *picker)
{
    g_fallbackPicker = picker;
}

QCoro::Task<std::optional<QString>> QuickFilePicker::pickFile(QString title, QStringList nameFilters, QQuickItem *contextIn)
{
    QPointer<QQuickItem> context(contextIn);
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        co_return std::nullopt;
    // The exception reaches whoever awaits the task, which keeps a missing module apart from the
    // empty result of a cancelled dialog.
    if (!quickDialogsAvailable(engine))
        throw std::runtime_error("the file dialog cannot be shown: Qt's dialog module is missing");
    QQmlComponent component(engine);
    component.setData("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile\n" + dialogExtras() + "}\n",
                      QUrl(QStringLiteral("qrc:/Nivra/FilePickerDialog.qml")));
    QPointer<QObject> dialog = component.create();
    if (!dialog)
        co_return std::nullopt;
    dialog->setProperty("title", title);
    dialog->setProperty("nameFilters", nameFilters);
    if (context && context->window())
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(context->window())));
    co_return co_await runQuickDialog(dialog, "selectedFile");
}
