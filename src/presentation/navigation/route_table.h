#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

// Turns a pushed route name and its argument into the full screen the overlay shows.
// The only place where route names meet screens: screens open each other by pushing a
// name of this table with an argument of the type the table reads.
struct RouteScreen
{
    // The QML file of the screen, or empty for an empty box (a known route whose
    // argument cannot build a screen).
    QUrl source;
    // Initial properties handed to the screen.
    QVariantMap properties;
};

namespace RouteTable {
// One row of the table: the name screens push and the screen it opens.
struct Route
{
    QString name;
    // False for a route whose screen is not part of the app yet: it opens the placeholder page
    // naming the route. Only such a mark brings up the placeholder; a built route whose screen
    // cannot be loaded fails loudly instead.
    bool built = false;
    // The QML type of a built route's screen in the Nivra module ("SettingsScreen"); empty
    // when not built.
    QString screen;
};

// Every row, in table order.
const std::vector<Route> &routes();
// The row of a name, or nothing.
std::optional<Route> route(const QString &name);
// The QML file of a type of the Nivra module.
QUrl screenSource(const QString &screenType);
// The page that stands in for a route marked not built.
QUrl placeholderSource();

// Nothing for a name that is not in the table.
std::optional<RouteScreen> build(const QString &name, const QVariant &argument);
// True when the name is in the table (the narrow shell keeps its bar for any other name).
bool yieldsScreen(const QString &name, const QVariant &argument = {});
} // namespace RouteTable

// QML face of the table: `RouteTable.build(name, argument)` gives
// {"known": bool, "built": bool, "source": url, "properties": map}.
class RouteTableQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RouteTable)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap build(const QString &name, const QVariant &argument) const;
    Q_INVOKABLE bool yieldsScreen(const QString &name, const QVariant &argument = QVariant()) const;
};
