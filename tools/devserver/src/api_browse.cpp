// Sample shapes for the list screens: the saved-titles list as the product's server sends it
// at times, rows of two shapes and repeated rows.
#include "api.h"

#include <QJsonArray>

namespace devserver {

void ApiHandler::registerBrowseActions()
{
    const auto it = m_actions.constFind(QStringLiteral("get_favorites"));
    if (it == m_actions.constEnd())
        return;
    const Action plain = *it;
    add(QStringLiteral("get_favorites"), plain.kind, plain.needsUser, [run = plain.run](ApiCall &c) -> QJsonValue {
        QJsonValue answer = run(c);
        // The switch: NIVRA_DEVSERVER_FAVORITE_SHAPES=mixed. Only the full list (with a limit)
        // changes; the ids-only read keeps its plain rows.
        if (qEnvironmentVariable("NIVRA_DEVSERVER_FAVORITE_SHAPES") != QLatin1String("mixed")
            || c.optInteger(QStringLiteral("limit"), 0) <= 0 || !answer.isArray())
            return answer;
        const QJsonArray rows = answer.toArray();
        QJsonArray out;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonObject title = rows.at(i).toObject();
            if (i % 3 == 0) {
                out.append(QJsonObject{{QStringLiteral("movie"), title},
                                       {QStringLiteral("added_at"), title.value(QStringLiteral("added_at"))}});
            } else if (i % 3 == 1) {
                title.remove(QStringLiteral("id")); // only `movie_id` names the title
                out.append(title);
            } else {
                out.append(title);
            }
        }
        if (rows.size() >= 2)
            out.append(rows.at(0)); // the first title once more, at the end
        return out;
    }, plain.successMessage);
}

} // namespace devserver
