/*
 * Loads one playlist and turns a failed request into a text, so callers read a result instead of
 * catching exceptions.
 */
#include "playlist_fetch.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"

QCoro::Task<PlaylistFetch> PlaylistFetch::run(QPointer<ApiService> api, qint64 id)
{
    PlaylistFetch result;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a service already gone takes the same way to friendlyError()
        // as a failed request.
        if (!api)
            throw ApiException(QStringLiteral("پلی‌لیست یافت نشد"));
        result.playlist = co_await api->getPlaylist(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!result.playlist)
        result.failure = friendlyError(failure, QStringLiteral("بارگذاری پلی‌لیست"));
    co_return result;
}
