#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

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
// Nothing for a name that is not in the table.
std::optional<RouteScreen> build(const QString &name, const QVariant &argument);
// True when the name is in the table (the narrow shell keeps its bar for any other name).
bool yieldsScreen(const QString &name, const QVariant &argument = {});
} // namespace RouteTable

// QML face of the table: `RouteTable.build(name, argument)` gives
// {"known": bool, "source": url, "properties": map}.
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
