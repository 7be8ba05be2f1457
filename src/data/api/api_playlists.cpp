// Playlists: reading, the multipart create and update, membership and likes.

#include "api_service.h"

#include "api_action_helpers.h"

using namespace ApiActionHelpers;

QCoro::Task<ApiService::MapList> ApiService::getPlaylists()
{
    // Data that is not a list gives an empty result, but one element that is not an object makes
    // listOfMaps throw ApiFormatError for the whole list.
    const QJsonValue data = co_await get(QStringLiteral("get_playlists"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::Map> ApiService::getPlaylist(qint64 playlistId)
{
    const Params params{{QStringLiteral("id"), idText(playlistId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_playlist"), params);
    // The caller gets an object or an ApiException with this message, so it need not test for an
    // empty map to detect a missing playlist.
    co_return mapOrError(data, QStringLiteral("پلی\u200cلیست یافت نشد"));
}

QCoro::Task<ApiService::MapList> ApiService::getFavoritePlaylists(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_favorite_playlists"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::Map> ApiService::createPlaylist(qint64 userId, QString name, QString bio, QString coverPath)
{
    const Params fields{
        {QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("name"), name}, {QStringLiteral("bio"), bio}};
    // The flag adds the token to the query besides the header. An empty coverPath sends the form
    // without a file part, and a cover that cannot be opened throws ApiFileError before anything
    // is sent. Unlike send, sendMultipart neither tries again nor translates, so a failed transfer
    // reaches the caller as TransportError.
    const QJsonValue data
        = co_await sendMultipart(QStringLiteral("create_playlist"), true, fields, QStringLiteral("cover"), coverPath,
                                 m_options.timing.playlistHeadTimeoutMs);
    // An empty map means the server reported no error but returned no object, so a caller must
    // check for the id before using it.
    co_return data.isObject() ? data.toObject() : Map{};
}

// The order differs from createPlaylist: name comes last, and as all three texts are QStrings,
// swapped arguments would still compile.
QCoro::Task<bool> ApiService::updatePlaylist(qint64 playlistId, QString bio, QString coverPath, QString name)
{
    // The name and bio are always part of the form, so an empty one is sent as empty and not as
    // "unchanged".
    const Params fields{
        {QStringLiteral("id"), idText(playlistId)}, {QStringLiteral("name"), name}, {QStringLiteral("bio"), bio}};
    co_await sendMultipart(QStringLiteral("update_playlist"), true, fields, QStringLiteral("cover"), coverPath,
                           m_options.timing.playlistHeadTimeoutMs);
    co_return true;
}

QCoro::Task<bool> ApiService::deletePlaylist(qint64 playlistId)
{
    return postAndConfirm(QStringLiteral("delete_playlist"), {{QStringLiteral("id"), idText(playlistId)}});
}

QCoro::Task<bool> ApiService::addToPlaylist(qint64 playlistId, qint64 movieId, std::optional<qint64> userId)
{
    Params body{{QStringLiteral("playlist_id"), idText(playlistId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    // Without a user the key is missing from the body altogether, not sent as 0.
    if (userId)
        body.append({QStringLiteral("user_id"), idText(*userId)});
    co_await post(QStringLiteral("add_to_playlist"), body);
    co_return true;
}

QCoro::Task<bool> ApiService::removeFromPlaylist(qint64 playlistId, qint64 movieId, std::optional<qint64> userId)
{
    Params body{{QStringLiteral("playlist_id"), idText(playlistId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    if (userId)
        body.append({QStringLiteral("user_id"), idText(*userId)});
    co_await post(QStringLiteral("remove_from_playlist"), body);
    co_return true;
}

QCoro::Task<bool> ApiService::togglePlaylistLike(qint64 userId, qint64 playlistId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)},
                        {QStringLiteral("playlist_id"), idText(playlistId)}};
    // True means the toggle was accepted, not that the playlist is now liked. send does not repeat
    // a write that may have arrived, which matters here because a second toggle would undo the
    // first.
    co_await post(QStringLiteral("toggle_playlist_like"), params);
    co_return true;
}

