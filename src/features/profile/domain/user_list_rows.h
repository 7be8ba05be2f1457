#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The rows of the user lists that lead to a public profile: the friend search's results and the
// followers and following sheets. The server's user maps are read leniently; every key may be
// missing, and the id may come as a number or as text.
namespace UserListRows {

// Turns an image path of the server into an address (the image-path rule).
using UrlMapper = std::function<QString(const QString &)>;

struct Row
{
    // None when the map has no id that names a user (missing, not a number, 0 or below).
    std::optional<qint64> id;
    QString name;
    QString username;
    QString initial;
    QString imageUrl;
    bool verified = false;
};

// How a list reads its maps: the keys tried in turn for the name and for the initial, and the
// letter shown when none of the initial keys holds one. An empty default letter falls back to
// the first character of the name.
struct Reading
{
    QStringList nameKeys;
    QStringList initialKeys;
    QString defaultInitial;
};

// The results of a friend search: "display_name" only; the initial from "avatar_initial", else
// the name's first character, else "?".
Reading searchResults();
// A follow list: "display_name", else "name" (and "username" where `withUsername`); the initial
// from "avatar_initial", else "initial", else "?".
Reading followList(bool withUsername = false);

// A user id as the route to a public profile takes it: an integer, or a text of one; nothing
// for anything else or a value of 0 or below.
std::optional<qint64> userId(const QJsonValue &value);

// What the friend search looks for: blanks around the text and then one leading "@" removed
// (what follows it is not trimmed again). None when the text is blank.
std::optional<QString> searchQuery(const QString &text);

// The first user whose username equals the query in any letter case, or -1.
qsizetype exactMatch(const QList<QJsonObject> &users, const QString &query);

Row row(const QJsonObject &user, const Reading &reading, const UrlMapper &imageUrl);

} // namespace UserListRows
