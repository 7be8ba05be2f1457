/*
 * Builds the JSON of a MediaWiki page query out of actor rows. Each title is normalised, looked up
 * in the database and given one of five kinds of answer by the actor's id, so the same actor gets
 * the same kind every time. Normalisations, redirects and pages are gathered separately over all
 * titles and joined at the end.
 */
#include "wiki.h"

#include "database.h"

#include <QJsonArray>

namespace devserver {

QJsonObject wikiLookup(Database &db, const QString &language, const QStringList &titles, const QString &origin)
{
    // Any language other than "fa" is answered in English.
    const bool english = language != QLatin1String("fa");
    QJsonArray normalized;
    QJsonArray redirects;
    QJsonObject pages;
    int missing = 0;
    QStringList done;
    for (const QString &asked : titles) {
        QString title = asked;
        // MediaWiki writes a title with an upper-case first letter and spaces for underscores.
        QString norm = title;
        norm.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!norm.isEmpty() && norm.at(0).isLower())
            norm[0] = norm.at(0).toUpper();
        if (norm != title) {
            normalized.append(QJsonObject{{QStringLiteral("from"), title}, {QStringLiteral("to"), norm}});
            title = norm;
        }
        const QJsonObject actor = db.row(english ? QStringLiteral("SELECT id, name, name_en FROM actors WHERE name_en = ? COLLATE NOCASE OR name = ? COLLATE NOCASE LIMIT 1")
                                                 : QStringLiteral("SELECT id, name, name_en FROM actors WHERE name = ? LIMIT 1"),
                                         english ? QVariantList{title, title} : QVariantList{title});
        const qint64 id = actor.value(QStringLiteral("id")).toInteger();
        // The remainder picks the answer: id 10 gives a plain page, 11 a redirect, 12 a page
        // without a picture, 13 the footballer, 14 a missing page. An id of 0, as an absent value
        // reads, is missing too.
        const int variant = id > 0 ? int(id % 5) : 4;
        if (variant == 4) {
            if (!done.contains(title)) {
                // Missing pages get the keys -1, -2 and so on, which cannot meet the positive ids
                // of found pages.
                --missing;
                pages.insert(QString::number(missing), QJsonObject{{QStringLiteral("ns"), 0}, {QStringLiteral("title"), title}, {QStringLiteral("missing"), QString()}});
                done << title;
            }
            continue;
        }
        QString pageTitle = title;
        if (variant == 1) {
            pageTitle = title + (english ? QStringLiteral(" (actor)") : QStringLiteral(" (بازیگر)"));
            redirects.append(QJsonObject{{QStringLiteral("from"), title}, {QStringLiteral("to"), pageTitle}});
        }
        // Comes after the redirect is noted, so a title asked twice repeats its redirect entry but
        // not its page.
        if (done.contains(pageTitle))
            continue;
        done << pageTitle;
        // The offset keeps the two languages' page ids apart: actor 12 is page 500012 in English
        // and 100012 in Persian.
        const qint64 pageId = id + (english ? 500000 : 100000);
        QJsonObject page{{QStringLiteral("pageid"), pageId}, {QStringLiteral("ns"), 0}, {QStringLiteral("title"), pageTitle}};
        if (variant == 3) {
            page.insert(QStringLiteral("description"), english ? QStringLiteral("Iranian footballer") : QStringLiteral("فوتبالیست ایرانی"));
        } else {
            page.insert(QStringLiteral("description"), english ? QStringLiteral("American actor (born 1980)") : QStringLiteral("بازیگر ایرانی"));
        }
        if (variant != 2) {
            page.insert(QStringLiteral("thumbnail"), QJsonObject{{QStringLiteral("source"), origin + QStringLiteral("/images/actor/%1.jpg").arg(id)},
                                                                 {QStringLiteral("width"), 375},
                                                                 {QStringLiteral("height"), 500}});
            page.insert(QStringLiteral("pageimage"), QStringLiteral("Actor_%1.jpg").arg(id));
        }
        pages.insert(QString::number(pageId), page);
    }
    // The two lists appear only when they have entries; "pages" is there even when empty.
    QJsonObject query;
    if (!normalized.isEmpty())
        query.insert(QStringLiteral("normalized"), normalized);
    if (!redirects.isEmpty())
        query.insert(QStringLiteral("redirects"), redirects);
    query.insert(QStringLiteral("pages"), pages);
    return QJsonObject{{QStringLiteral("batchcomplete"), QString()}, {QStringLiteral("query"), query}};
}

} // namespace devserver
