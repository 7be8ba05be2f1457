#include "route_table.h"

#include "data/models/route_args.h"

#include <QJSValue>

#include <cmath>

namespace {

const QUrl kPlaceholder(QStringLiteral("qrc:/Nivra/RoutePlaceholderPage.qml"));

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

RouteScreen placeholder(const QString &name, QVariantMap properties = {})
{
    properties.insert(QStringLiteral("routeName"), name);
    return RouteScreen{kPlaceholder, properties};
}

// A screen with one optional integer setting.
RouteScreen withInteger(const QString &name, const QString &property, const QVariant &arg)
{
    QVariantMap p;
    if (const auto id = integerOf(arg))
        p.insert(property, *id);
    return placeholder(name, p);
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

} // namespace

std::optional<RouteScreen> RouteTable::build(const QString &name, const QVariant &rawArgument)
{
    const QVariant arg = plain(rawArgument);

    if (name == QLatin1String("/movie")) {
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
        }
        return placeholder(name, p);
    }
    if (name == QLatin1String("/search"))
        return placeholder(name, {{QStringLiteral("embedded"), false}});
    if (name == QLatin1String("/notifications") || name == QLatin1String("/favorites")
        || name == QLatin1String("/archive") || name == QLatin1String("/edit-profile")
        || name == QLatin1String("/explore-playlists") || name == QLatin1String("/favorite-playlists")
        || name == QLatin1String("/request") || name == QLatin1String("/manage-reels")
        || name == QLatin1String("/manage-slider") || name == QLatin1String("/user-comments")
        || name == QLatin1String("/saved-reels") || name == QLatin1String("/favorite-actors")
        || name == QLatin1String("/all-actors"))
        return placeholder(name);
    // The settings screen reads no argument.
    if (name == QLatin1String("/settings"))
        return RouteScreen{QUrl(QStringLiteral("qrc:/Nivra/SettingsScreen.qml")), {}};
    // The player reads the argument map (or a lone title) itself.
    if (name == QLatin1String("/player"))
        return RouteScreen{QUrl(QStringLiteral("qrc:/Nivra/PlayerScreen.qml")),
                           {{QStringLiteral("routeArgument"), rawArgument}}};
    if (name == QLatin1String("/all-movies")) {
        const QString category = isText(arg) ? arg.toString() : QStringLiteral("latest-movies");
        return placeholder(name, {{QStringLiteral("category"), category}});
    }
    if (name == QLatin1String("/create-playlist")) {
        const bool atCreate = arg.typeId() == QMetaType::Bool && arg.toBool();
        return placeholder(name, {{QStringLiteral("startAtCreate"), atCreate}});
    }
    if (name == QLatin1String("/single-playlist") || name == QLatin1String("/edit-playlist"))
        return withInteger(name, QStringLiteral("playlistId"), arg);
    if (name == QLatin1String("/actor"))
        return withInteger(name, QStringLiteral("actorId"), arg);
    if (name == QLatin1String("/public-profile"))
        return withInteger(name, QStringLiteral("userId"), arg);
    if (name == QLatin1String("/create-reel"))
        return withInteger(name, QStringLiteral("initialValue"), arg);
    if (name == QLatin1String("/edit-reel")) {
        QVariantMap p;
        if (const auto id = editReelId(arg))
            p.insert(QStringLiteral("reelId"), *id);
        return placeholder(name, p);
    }
    if (name == QLatin1String("/watch")) {
        QVariantMap p;
        if (arg.typeId() == qMetaTypeId<Movie>())
            p.insert(QStringLiteral("movie"), arg);
        return placeholder(name, p);
    }
    if (name == QLatin1String("/reels")) {
        QVariantMap p;
        if (arg.typeId() == qMetaTypeId<ReelsOpenTarget>()) {
            p.insert(QStringLiteral("reelId"), arg.value<ReelsOpenTarget>().reelId);
            p.insert(QStringLiteral("openTarget"), arg);
        } else if (const auto id = integerOf(arg)) {
            p.insert(QStringLiteral("reelId"), *id);
        }
        return placeholder(name, p);
    }
    if (name == QLatin1String("/downloads"))
        return withInteger(name, QStringLiteral("initialTab"), arg);
    if (name == QLatin1String("/filtered-movies")) {
        const auto map = mapOf(arg);
        if (!map)
            return RouteScreen{}; // a known route that cannot build its screen: an empty box
        const auto text = [&](const char *key) -> std::optional<QString> {
            const QVariant v = map->value(QLatin1String(key));
            return isText(v) ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        QVariantMap p{{QStringLiteral("filterType"), text("filterType").value_or(QStringLiteral("genre"))},
                      {QStringLiteral("filterValue"), text("filterValue").value_or(QString())}};
        if (const auto label = text("persianLabel"))
            p.insert(QStringLiteral("persianLabel"), *label);
        return placeholder(name, p);
    }
    return std::nullopt;
}

QVariantMap RouteTableQml::build(const QString &name, const QVariant &argument) const
{
    const auto screen = RouteTable::build(name, argument);
    if (!screen)
        return {{QStringLiteral("known"), false}};
    return {{QStringLiteral("known"), true},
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
