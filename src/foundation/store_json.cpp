/*
 * Stores a JSON object as the text of one preference and reads it back without losing the order of
 * its members. Reading parses the text twice: Qt's parser checks it and supplies the values, then
 * a small scanner collects the top-level names in text order. A caller that wants to keep that
 * order hands the returned name list back when writing. Both ordered output and single literals go
 * through one helper, so Qt does all the escaping. No state is kept between calls.
 */
#include "store_json.h"

#include "preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

Q_LOGGING_CATEGORY(lcStores, "nivra.stores")

namespace StoreJson {

namespace {

QByteArray compactValue(const QJsonValue &v)
{
    // QJsonDocument holds only objects and arrays; wrap the value and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

ReadResult readObject(const Preferences *prefs, const QString &key)
{
    ReadResult result;
    // A missing key leaves broken false, so the caller can tell nothing stored from something
    // unreadable. Blank text further down is treated the same way.
    if (!prefs || !prefs->contains(key))
        return result;
    const std::optional<QString> text = prefs->getString(key);
    if (!text) {
        // Preferences already logged the type mismatch.
        result.broken = true;
        return result;
    }
    if (text->trimmed().isEmpty())
        return result;
    const QByteArray bytes = text->toUtf8();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStores) << "Stores: the value of" << key << "is not a JSON object - read as empty";
        result.broken = true;
        return result;
    }
    result.object = doc.object();
    // The scanner does no validation of its own, so it runs only after the parser has accepted
    // these same bytes as an object.
    result.order = topLevelKeys(bytes);
    return result;
}

void writeObject(Preferences *prefs, const QString &key, const QJsonObject &object)
{
    if (!prefs)
        return;
    prefs->setString(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// With order b, x, a, b and an object holding a=1, b=2, c=3 the result is {"b":2,"a":1,"c":3}: x
// is unknown, the second b is already written, and c follows from the second loop.
QByteArray orderedText(const QStringList &order, const QJsonObject &object)
{
    QByteArray out("{");
    QSet<QString> written;
    auto emitMember = [&](const QString &name) {
        if (written.contains(name) || !object.contains(name))
            return;
        written.insert(name);
        // The opening brace is already in the buffer, so a size above 1 means a member precedes
        // this one.
        if (out.size() > 1)
            out.append(',');
        out.append(compactValue(QJsonValue(name)));
        out.append(':');
        out.append(compactValue(object.value(name)));
    };
    for (const QString &name : order)
        emitMember(name);
    for (auto it = object.begin(); it != object.end(); ++it)
        emitMember(it.key());
    out.append('}');
    return out;
}

void writeOrderedObject(Preferences *prefs, const QString &key, const QStringList &order, const QJsonObject &object)
{
    if (!prefs)
        return;
    prefs->setString(key, QString::fromUtf8(orderedText(order, object)));
}

QByteArray quoted(const QString &text)
{
    return compactValue(QJsonValue(text));
}

QStringList topLevelKeys(const QByteArray &text)
{
    // A small scanner: the text is known to be valid JSON (or is rejected), so it only has to
    // follow strings and nesting to find the names at depth one.
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '"') {
            const int start = i;
            ++i;
            while (i < n && text.at(i) != '"') {
                // Steps over the escaped character too, so an escaped quote does not end the
                // string.
                if (text.at(i) == '\\')
                    ++i;
                ++i;
            }
            if (depth == 1 && expectKey) {
                // Parsing the literal inside an array decodes its escapes, so the name matches the
                // key QJsonObject holds.
                const auto parsed = QJsonDocument::fromJson("[" + text.mid(start, i - start + 1) + "]");
                keys << parsed.array().at(0).toString();
                expectKey = false;
            }
            continue;
        }
        switch (c) {
        case '{':
            ++depth;
            if (depth == 1)
                expectKey = true;
            break;
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            // In {"a":[1,{"b":2}],"c":3} the comma inside the array is at depth 2 and is ignored;
            // the one after the array is at depth 1, so c is taken as a name and b is not.
            if (depth == 1)
                expectKey = true;
            break;
        default:
            break;
        }
    }
    return keys;
}

} // namespace StoreJson
