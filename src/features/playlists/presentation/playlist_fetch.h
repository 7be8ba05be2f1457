#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiService;

// One playlist as the playlist page and the editor load it ("get_playlist"): its map, or the
// sentence their error state shows.
struct PlaylistFetch
{
    // The error state's text for an argument that names no playlist (no request is made).
    static inline const QString kInvalidId = QStringLiteral("شناسه پلی‌لیست نامعتبر است");

    std::optional<QJsonObject> playlist;
    QString failure;

    // Asks the server for playlist `id` (above 0).
    static QCoro::Task<PlaylistFetch> run(QPointer<ApiService> api, qint64 id);
};
