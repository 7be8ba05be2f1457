#include "route_table.h"

#include "data/models/route_args.h"

#include <QJSValue>

#include <cmath>

namespace {

// Values pushed from QML arrive as QJSValue when they are script objects.
QVariant plain(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<QJSValue>())
        return v.value<QJSValue>().toVariant();
    return v;
}

// An integer argument: any integer type, or a whole number carried as a double (QML hands
// large ids over as doubles). Booleans and texts are not integers.
std::optional<qint64> integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

std::optional<QVariantMap> mapOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    if (v.typeId() == QMetaType::QVariantHash) {
        QVariantMap m;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }
    return std::nullopt;
}

// A screen with one optional integer setting.
QVariantMap integerSetting(const QString &property, const QVariant &arg)
{
    QVariantMap p;
    if (const auto id = integerOf(arg))
        p.insert(property, *id);
    return p;
}

std::optional<qint64> editReelId(const QVariant &arg)
{
    if (const auto id = integerOf(arg))
        return id;
    const auto map = mapOf(arg);
    if (!map)
        return std::nullopt;
    const QVariant entry = map->value(QStringLiteral("id"));
    if (const auto id = integerOf(entry))
        return id;
    if (isText(entry)) {
        bool ok = false;
        const qint64 id = entry.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// The settings a route's screen takes from the pushed argument (`arg` with script objects made
// plain, `raw` as pushed). Nothing: the argument cannot build the screen, and the route shows
// an empty box.
using Settings = std::optional<QVariantMap> (*)(const QVariant &arg, const QVariant &raw);

std::optional<QVariantMap> noSettings(const QVariant &, const QVariant &)
{
    return QVariantMap();
}

std::optional<QVariantMap> movieSettings(const QVariant &arg, const QVariant &)
{
    QVariantMap p;
    if (arg.typeId() == qMetaTypeId<MovieDetailsFocusArgs>()) {
        const auto focus = arg.value<MovieDetailsFocusArgs>();
        p.insert(QStringLiteral("movie"), QVariant::fromValue(focus.movie));
        if (focus.scrollToCommentId)
            p.insert(QStringLiteral("scrollToCommentId"), *focus.scrollToCommentId);
        if (focus.highlightReplyId)
            p.insert(QStringLiteral("highlightReplyId"), *focus.highlightReplyId);
    } else if (arg.typeId() == qMetaTypeId<Movie>()) {
        p.insert(QStringLiteral("movie"), arg);
    } else if (const auto id = integerOf(arg)) {
        // A bare id (an app link or a tool): the page loads the title itself.
        p.insert(QStringLiteral("movieId"), *id);
    }
    return p;
}

std::optional<QVariantMap> watchSettings(const QVariant &arg, const QVariant &)
{
    QVariantMap p;
    // A title record, or a title's map as the API sends it (a tool, a QML caller).
    if (arg.typeId() == qMetaTypeId<Movie>() || mapOf(arg))
        p.insert(QStringLiteral("movie"), arg);
    else if (const auto id = integerOf(arg))
        // A bare id (an app link or a tool): the page loads the title itself.
        p.insert(QStringLiteral("movieId"), *id);
    return p;
}

std::optional<QVariantMap> reelsSettings(const QVariant &arg, const QVariant &)
{
    QVariantMap p;
    if (arg.typeId() == qMetaTypeId<ReelsOpenTarget>()) {
        p.insert(QStringLiteral("reelId"), arg.value<ReelsOpenTarget>().reelId);
        p.insert(QStringLiteral("openTarget"), arg);
    } else if (const auto id = integerOf(arg)) {
        p.insert(QStringLiteral("reelId"), *id);
    }
    return p;
}

std::optional<QVariantMap> editReelSettings(const QVariant &arg, const QVariant &)
{
    QVariantMap p;
    if (const auto id = editReelId(arg))
        p.insert(QStringLiteral("reelId"), *id);
    return p;
}

std::optional<QVariantMap> filteredMoviesSettings(const QVariant &arg, const QVariant &)
{
    const auto map = mapOf(arg);
    if (!map)
        return std::nullopt;
    const auto text = [&](const char *key) -> std::optional<QString> {
        const QVariant v = map->value(QLatin1String(key));
        return isText(v) ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    QVariantMap p{{QStringLiteral("filterType"), text("filterType").value_or(QStringLiteral("genre"))},
                  {QStringLiteral("filterValue"), text("filterValue").value_or(QString())}};
    if (const auto label = text("persianLabel"))
        p.insert(QStringLiteral("persianLabel"), *label);
    return p;
}

// How a row names its screen: a QML type of the Nivra module, or the explicit mark that the
// screen is not built yet.
struct ScreenMark
{
    const char *type;
    bool built;
};
constexpr ScreenMark screen(const char *type)
{
    return {type, true};
}
constexpr ScreenMark notBuilt{nullptr, false};

struct Row
{
    const char *name;
    ScreenMark screen;
    Settings settings;
};

// clang-format off
const Row kRows[] = {
    {"/movie",              screen("MovieDetailsPage"), movieSettings},
    {"/search",             screen("SearchScreen"), [](const QVariant &, const QVariant &) -> std::optional<QVariantMap> {
                                return QVariantMap{{QStringLiteral("embedded"), false}}; }},
    {"/notifications",      screen("NotificationsScreen"), noSettings},
    {"/favorites",          screen("FavoritesScreen"), noSettings},
    {"/archive",            screen("ArchiveScreen"), noSettings},
    {"/edit-profile",       screen("EditProfileScreen"), noSettings},
    {"/explore-playlists",  screen("ExplorePlaylistsScreen"), noSettings},
    {"/favorite-playlists", screen("FavoritePlaylistsScreen"), noSettings},
    {"/request",            screen("RequestScreen"), noSettings},
    {"/manage-reels",       screen("ManageReelsScreen"), noSettings},
    {"/manage-slider",      screen("ManageSliderScreen"), noSettings},
    {"/user-comments",      screen("UserCommentsScreen"), noSettings},
    {"/saved-reels",        screen("SavedReelsScreen"), noSettings},
    {"/favorite-actors",    screen("FavoriteActorsScreen"), noSettings},
    {"/all-actors",         screen("AllActorsScreen"), noSettings},
    // The settings screen reads no argument.
    {"/settings",           screen("SettingsScreen"), noSettings},
    // The player reads the argument map (or a lone title) itself.
    {"/player",             screen("PlayerScreen"), [](const QVariant &, const QVariant &raw) -> std::optional<QVariantMap> {
                                return QVariantMap{{QStringLiteral("routeArgument"), raw}}; }},
    {"/all-movies",         screen("AllMoviesScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                return QVariantMap{{QStringLiteral("category"),
                                                    isText(arg) ? arg.toString() : QStringLiteral("latest-movies")}}; }},
    {"/create-playlist",    screen("CreatePlaylistScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                return QVariantMap{{QStringLiteral("startAtCreate"),
                                                    arg.typeId() == QMetaType::Bool && arg.toBool()}}; }},
    // An id given as text ("12") is parsed by the page itself.
    {"/single-playlist",    screen("SinglePlaylistScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                if (isText(arg))
                                    return QVariantMap{{QStringLiteral("playlistId"), arg}};
                                return integerSetting(QStringLiteral("playlistId"), arg); }},
    // An id given as text ("12") is parsed by the screen itself; any other text names none.
    {"/edit-playlist",      screen("EditPlaylistScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                if (isText(arg))
                                    return QVariantMap{{QStringLiteral("playlistId"), arg}};
                                return integerSetting(QStringLiteral("playlistId"), arg); }},
    // An id given as text ("12") is parsed by the page itself.
    {"/actor",              screen("ActorPage"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                if (isText(arg))
                                    return QVariantMap{{QStringLiteral("actorId"), arg}};
                                return integerSetting(QStringLiteral("actorId"), arg); }},
    {"/public-profile",     screen("PublicProfileScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                return integerSetting(QStringLiteral("userId"), arg); }},
    {"/create-reel",        screen("CreateReelScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                return integerSetting(QStringLiteral("userId"), arg); }},
    {"/edit-reel",          screen("EditReelScreen"), editReelSettings},
    {"/watch",              screen("WatchScreen"), watchSettings},
    {"/reels",              screen("ReelsScreen"), reelsSettings},
    {"/downloads",          screen("DownloadsScreen"), [](const QVariant &arg, const QVariant &) -> std::optional<QVariantMap> {
                                return integerSetting(QStringLiteral("initialTab"), arg); }},
    // Without a map there is nothing to filter by: an empty box.
    {"/filtered-movies",    screen("FilteredMoviesScreen"), filteredMoviesSettings},
};
// clang-format on

const Row *rowOf(const QString &name)
{
    for (const Row &row : kRows) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

RouteTable::Route routeOf(const Row &row)
{
    return RouteTable::Route{QString::fromLatin1(row.name), row.screen.built,
                             row.screen.built ? QString::fromLatin1(row.screen.type) : QString()};
}

} // namespace

const std::vector<RouteTable::Route> &RouteTable::routes()
{
    static const std::vector<Route> all = [] {
        std::vector<Route> list;
        for (const Row &row : kRows)
            list.push_back(routeOf(row));
        return list;
    }();
    return all;
}

std::optional<RouteTable::Route> RouteTable::route(const QString &name)
{
    if (const Row *row = rowOf(name))
        return routeOf(*row);
    return std::nullopt;
}

QUrl RouteTable::screenSource(const QString &screenType)
{
    return QUrl(QStringLiteral("qrc:/Nivra/%1.qml").arg(screenType));
}

QUrl RouteTable::placeholderSource()
{
    return screenSource(QStringLiteral("RoutePlaceholderPage"));
}

std::optional<RouteScreen> RouteTable::build(const QString &name, const QVariant &rawArgument)
{
    const Row *row = rowOf(name);
    if (!row)
        return std::nullopt;
    std::optional<QVariantMap> settings = row->settings(plain(rawArgument), rawArgument);
    if (!settings)
        return RouteScreen{}; // a known route that cannot build its screen: an empty box
    if (row->screen.built)
        return RouteScreen{screenSource(QString::fromLatin1(row->screen.type)), *settings};
    settings->insert(QStringLiteral("routeName"), name);
    return RouteScreen{placeholderSource(), *settings};
}

QVariantMap RouteTableQml::build(const QString &name, const QVariant &argument) const
{
    const auto screen = RouteTable::build(name, argument);
    if (!screen)
        return {{QStringLiteral("known"), false}};
    const auto row = RouteTable::route(name);
    return {{QStringLiteral("known"), true},
            {QStringLiteral("built"), row && row->built},
            {QStringLiteral("source"), screen->source},
            {QStringLiteral("properties"), screen->properties}};
}

bool RouteTableQml::yieldsScreen(const QString &name, const QVariant &argument) const
{
    return RouteTable::yieldsScreen(name, argument);
}

bool RouteTable::yieldsScreen(const QString &name, const QVariant &argument)
{
    return build(name, argument).has_value();
}
