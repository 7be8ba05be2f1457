/*
 * Opens a QML file dialog in the window of the given item and suspends the caller until it ends.
 * Accepting, rejecting and destroying the dialog all lead to one relay signal, which the coroutine
 * awaits. No value means a cancelled dialog or a missing engine, window or state; a component that
 * isn't ready throws.
 */
#include "app_file_picker.h"

#include "file_dialog_state.h"
#include "platform/folder_picker.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <QCoroSignal>

#include <stdexcept>

AppFilePicker *AppFilePicker::shared()
{
    static AppFilePicker picker;
    return &picker;
}

QCoro::Task<std::optional<QString>> AppFilePicker::pickFile(QString title, QStringList nameFilters, QQuickItem *contextIn)
{
    QPointer<QQuickItem> context(contextIn);
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window())
        co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Nivra/KitFileDialog.qml")));
    if (!component.isReady())
        throw std::runtime_error("the file dialog cannot be shown: " + component.errorString().toStdString());
    QQuickItem *host = context->window()->contentItem();
    QPointer<QObject> dialog = component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(host)}});
    if (!dialog)
        co_return std::nullopt;
    // The window's content item owns the dialog from here, so it is deleted along with that item.
    dialog->setParent(host);
    auto *state = dialog->property("dialogState").value<FileDialogState *>();
    if (!state) {
        delete dialog;
        co_return std::nullopt;
    }
    state->setTitle(title);
    state->setNameFilters(nameFilters);
    state->setFolder(FileDialogState::startFolderFor(nameFilters));

    std::optional<QString> chosen;
    DialogEndRelay relay;
    // The path is stored before the signal that ends the wait, so the resumed coroutine finds it.
    QObject::connect(state, &FileDialogState::accepted, &relay, [&chosen, &relay](const QString &path) {
        chosen = path;
        Q_EMIT relay.ended();
    });
    QObject::connect(state, &FileDialogState::rejected, &relay, &DialogEndRelay::ended);
    // A dialog destroyed while open ends the wait too; `dialog` is then null and the cleanup below
    // is skipped.
    QObject::connect(dialog, &QObject::destroyed, &relay, &DialogEndRelay::ended);
    QMetaObject::invokeMethod(dialog, "open");
    co_await qCoro(&relay, &DialogEndRelay::ended);
    if (dialog) {
        QMetaObject::invokeMethod(dialog, "close");
        dialog->deleteLater();
    }
    co_return chosen;
}
