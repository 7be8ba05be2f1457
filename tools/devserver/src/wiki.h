#pragma once

#include <QJsonObject>
#include <QStringList>

namespace devserver {

class Database;

// Answers a MediaWiki "action=query&prop=pageimages|description&titles=..." look-up from the
// sample actors. Which page an actor has depends on the actor's id, so every kind of answer
// occurs: a page with a portrait, a redirect to "Name (actor)", a page of someone who is not
// an actor, a missing page, a page without a picture; lower-case first letters are normalised.
QJsonObject wikiLookup(Database &db, const QString &language, const QStringList &titles, const QString &origin);

} // namespace devserver
