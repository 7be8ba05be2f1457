/*
 * Answers which download folder is chosen and, when there is none, asks for one. The ensurePicked
 * step first reads the stored folder and only then opens the sheet. The sheet is created from QML
 * over the window of the given item, and the coroutine sleeps until the sheet's state sends its
 * finished signal. An empty path in that signal means that nothing was saved.
 */
#include "download_location.h"

#include "data/download/download_database.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "download_location_sheet_state.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoroSignal>

std::optional<QString> DownloadLocation::current(DownloadDatabase *db)
{
    if (!db) {
        const AppServices *services = ScreenContext::current().services;
        db = services ? services->downloadDatabase() : nullptr;
    }
    return db ? db->customDownloadsDir() : std::nullopt;
}

QCoro::Task<bool> DownloadLocation::ensurePicked(QQuickItem *context)
{
    // An unset folder and an empty one are treated alike: both lead to the sheet.
    if (const auto path = current(); path && !path->isEmpty())
        co_return true;
    const auto saved = co_await showSheet(context, true);
    co_return saved && !saved->trimmed().isEmpty();
}

QCoro::Task<std::optional<QString>> DownloadLocation::showSheet(QQuickItem *contextIn, bool isFirstTime)
{
    QPointer<QQuickItem> context(contextIn);
    // The item supplies both the QML engine and the window, so without either no sheet can be
    // shown and the caller gets nothing.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window())
        co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Nivra/DownloadLocationSheet.qml")));
    // Creating from a component that failed to load crashes on this Qt; check first.
    if (!component.isReady()) {
        qWarning().noquote() << "DownloadLocation: the sheet could not be loaded:" << component.errorString();
        co_return std::nullopt;
    }
    // The "parent" property is only the visual parent. The object gets no owner here, so each way
    // out below has to delete it.
    QPointer<QObject> sheet = component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())},
             {QStringLiteral("isFirstTime"), isFirstTime}});
    if (!sheet) {
        qWarning().noquote() << "DownloadLocation: the sheet could not be created:" << component.errorString();
        co_return std::nullopt;
    }
    QPointer<DownloadLocationSheetState> state = sheet->property("state").value<DownloadLocationSheetState *>();
    if (!state) {
        delete sheet;
        co_return std::nullopt;
    }
    QMetaObject::invokeMethod(sheet, "open");
    const QString path = co_await qCoro(state.data(), &DownloadLocationSheetState::finished);
    // The sheet may have been destroyed during the wait, hence the check. Deletion is deferred
    // because the signal being answered comes from the sheet's own state.
    if (sheet)
        sheet->deleteLater();
    if (path.trimmed().isEmpty())
        co_return std::nullopt;
    co_return path;
}
