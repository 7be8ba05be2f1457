#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class Preferences;

Q_DECLARE_LOGGING_CATEGORY(lcStores)

// Helpers for the stores that keep one JSON object as the text of a preference.
namespace StoreJson {

// The outcome of reading a JSON-object preference.
struct ReadResult
{
    // The object; empty when the key is absent or unreadable.
    QJsonObject object;
    // The member names in the order they stand in the stored text (QJsonObject sorts them).
    QStringList order;
    // True when the key holds something that is not a JSON object text (already logged).
    bool broken = false;
};

// Reads the preference `key` as a JSON object. An absent key reads as an empty object; a value
// of another preference type or a text that is not a JSON object reads as empty and `broken`,
// and the problem is logged (without the stored text).
ReadResult readObject(const Preferences *prefs, const QString &key);

// Writes `object` as compact JSON text under `key`.
void writeObject(Preferences *prefs, const QString &key, const QJsonObject &object);

// Writes the members in the given order. Members of `object` missing from `order` follow in
// QJsonObject order; names in `order` that `object` lacks are skipped.
void writeOrderedObject(Preferences *prefs, const QString &key, const QStringList &order, const QJsonObject &object);

// Compact JSON text of an object whose members are written in the given order.
QByteArray orderedText(const QStringList &order, const QJsonObject &object);

// A text as a JSON string literal, quotes included.
QByteArray quoted(const QString &text);

// The names of the top-level members of a JSON object text, in the order they appear.
// Empty when the text is not a JSON object.
QStringList topLevelKeys(const QByteArray &text);

} // namespace StoreJson
