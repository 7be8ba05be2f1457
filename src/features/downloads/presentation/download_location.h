#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class DownloadDatabase;
class QQuickItem;

// The download folder as the rest of the app asks for it. Title pages call ensurePicked()
// before they start a download and start it only when it gives true.
class DownloadLocation
{
public:
    // The chosen folder (trimmed, non-empty), or nothing. Without `db`: the current screen
    // context's downloads database.
    static std::optional<QString> current(DownloadDatabase *db = nullptr);
    // True at once when a folder is chosen; otherwise shows the sheet (first-time form) over
    // `context`'s window and gives true only when a non-blank folder was saved.
    static QCoro::Task<bool> ensurePicked(QQuickItem *context);
    // Opens the sheet; gives the saved folder, or nothing when it was closed without saving.
    static QCoro::Task<std::optional<QString>> showSheet(QQuickItem *context, bool isFirstTime);
};
