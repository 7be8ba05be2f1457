#include "route_table.h"

namespace {
const QUrl kPlaceholder(QStringLiteral("qrc:/Nivra/RoutePlaceholderPage.qml"));
}

std::optional<RouteScreen> RouteTable::build(const QString &name, const QVariant &argument)
{
    Q_UNUSED(argument)
    if (!name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return RouteScreen{kPlaceholder, {{QStringLiteral("routeName"), name}}};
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

bool RouteTableQml::yieldsScreen(const QString &name) const
{
    return RouteTable::build(name, {}).has_value();
}
