/*
 * Reads server user maps into display rows and prepares the friend search. A Reading from
 * searchResults or followList tells row() which keys to try, so both kinds of list share one path;
 * userId, searchQuery and exactMatch serve the steps around it.
 */
#include "user_list_rows.h"

#include "foundation/json_read.h"

namespace UserListRows {

namespace {

const QString kUnknownInitial = QStringLiteral("?");

// A value that is not text reads as empty, so a null or a number is passed over like a missing
// key.
QString firstPresent(const QJsonObject &user, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = user.value(key).toString();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Only the boolean true or the number 1 marks a verified user; the text "1" does not.
bool verifiedFlag(const QJsonValue &value)
{
    return value.isBool() ? value.toBool() : (value.isDouble() && value.toDouble() == 1.0);
}

} // namespace

Reading searchResults()
{
    return {{QStringLiteral("display_name")}, {QStringLiteral("avatar_initial")}, QString()};
}

Reading followList(bool withUsername)
{
    QStringList names{QStringLiteral("display_name"), QStringLiteral("name")};
    if (withUsername)
        names.append(QStringLiteral("username"));
    return {names, {QStringLiteral("avatar_initial"), QStringLiteral("initial")}, kUnknownInitial};
}

std::optional<qint64> userId(const QJsonValue &value)
{
    const std::optional<qint64> id = JsonRead::exactInteger(value);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

std::optional<QString> searchQuery(const QString &text)
{
    QString query = text.trimmed();
    if (query.isEmpty())
        return std::nullopt;
    // Emptiness is tested before this, so a lone "@" gives an empty query rather than none.
    if (query.startsWith(QLatin1Char('@')))
        query.remove(0, 1);
    return query;
}

qsizetype exactMatch(const QList<QJsonObject> &users, const QString &query)
{
    const QString wanted = query.toLower();
    for (qsizetype i = 0; i < users.size(); ++i) {
        if (users.at(i).value(QStringLiteral("username")).toString().toLower() == wanted)
            return i;
    }
    return -1;
}

Row row(const QJsonObject &user, const Reading &reading, const UrlMapper &imageUrl)
{
    Row r;
    r.id = userId(user.value(QStringLiteral("id")));
    r.name = firstPresent(user, reading.nameKeys);
    r.username = user.value(QStringLiteral("username")).toString();
    r.initial = firstPresent(user, reading.initialKeys);
    if (r.initial.isEmpty())
        r.initial = reading.defaultInitial;
    // Reached only when the reading has no default letter, as with searchResults. A character
    // outside the basic plane, such as an emoji, takes two UTF-16 units, and cutting after one
    // would leave half of it.
    if (r.initial.isEmpty())
        r.initial = r.name.isEmpty() ? kUnknownInitial : r.name.left(r.name.at(0).isHighSurrogate() ? 2 : 1);
    const QString path = user.value(QStringLiteral("avatar")).toString();
    // The mapper may be an empty function; the row then has no image.
    r.imageUrl = path.isEmpty() || !imageUrl ? QString() : imageUrl(path);
    r.verified = verifiedFlag(user.value(QStringLiteral("is_verified")));
    return r;
}

} // namespace UserListRows
