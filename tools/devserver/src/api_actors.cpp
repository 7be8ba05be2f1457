// The actor screens' sample variety: the catalogue's actor records given ages as numbers, as
// text or not at all, works counts under either key (and once as text), backdrops, a long
// biography and records without a country or gender. Laid over the actor actions' answers so
// every action that returns actors shows the same person the same way.

#include "api.h"

#include <QDate>
#include <QJsonArray>

namespace devserver {

namespace {

constexpr qint64 kMapMoviesActor = 39;

// Whole years from `birth` (yyyy-MM-dd) to today; -1 when it is not a date.
int yearsSince(const QString &birth)
{
    const QDate born = QDate::fromString(birth, Qt::ISODate);
    const QDate today = QDate::currentDate();
    if (!born.isValid() || born > today)
        return -1;
    int years = today.year() - born.year();
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --years;
    return years;
}

QJsonObject enriched(QJsonObject o)
{
    const qint64 id = o.value(QStringLiteral("id")).toInteger();
    if (id <= 0)
        return o;
    // The age agrees with the birth date the record carries.
    const int age = yearsSince(o.value(QStringLiteral("birth_date")).toString());
    switch (id % 5) {
    case 1:
        if (age >= 0)
            o.insert(QStringLiteral("age"), age);
        break;
    case 2:
        if (age >= 0)
            o.insert(QStringLiteral("age"), QString::number(age));
        break;
    case 3:
        o.insert(QStringLiteral("age"), QStringLiteral("-"));
        break;
    default:
        break; // 0 and 4: no age
    }
    const QJsonValue works = o.value(QStringLiteral("works_count"));
    if (id % 2 == 0) {
        o.remove(QStringLiteral("works_count"));
        o.insert(QStringLiteral("worksCount"), works);
    } else if (id % 7 == 3) {
        o.insert(QStringLiteral("works_count"), QString::number(works.toInteger()));
    }
    if (id % 3 != 2)
        o.insert(QStringLiteral("backdrop"), QStringLiteral("/images/backdrop/%1.jpg").arg(1 + id % 20));
    if (id % 4 == 1) {
        const QString persian = QString::fromUtf8("بازیگر سینما و تلویزیون که کار خود را با تئاتر آغاز کرد و پس از چند سال در فیلم‌های "
                                                  "کوتاه دانشجویی، نخستین نقش جدی خود را در یک درام خانوادگی بازی کرد. او در سال‌های "
                                                  "بعد با کارگردانان گوناگون همکاری کرد و برای نقش‌آفرینی در چند فیلم نامزد جایزه شد. "
                                                  "در کنار بازیگری، در کارگاه‌های بازیگری به هنرجویان جوان درس می‌دهد و گاه در "
                                                  "نمایش‌های صحنه‌ای نیز حضور دارد.");
        o.insert(QStringLiteral("bio"), persian);
    }
    if (id % 10 == 7) {
        o.insert(QStringLiteral("country"), QString());
        o.insert(QStringLiteral("gender"), QString());
    }
    return o;
}

QJsonValue enrichedValue(const QJsonValue &v)
{
    if (v.isObject())
        return enriched(v.toObject());
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue &e : v.toArray())
            out.append(e.isObject() ? QJsonValue(enriched(e.toObject())) : e);
        return out;
    }
    return v;
}

} // namespace

void ApiHandler::registerActorActions()
{
    for (const char *name : {"get_actor", "get_actors", "search_actors", "get_actor_favorites"}) {
        const QString action = QString::fromLatin1(name);
        auto it = m_actions.find(action);
        if (it == m_actions.end())
            continue;
        auto inner = it->run;
        it->run = [inner](ApiCall &c) -> QJsonValue { return enrichedValue(inner(c)); };
    }
    // One person whose titles answer is a map rather than a list: the client shows no titles.
    auto movies = m_actions.find(QStringLiteral("get_actor_movies"));
    if (movies != m_actions.end()) {
        auto inner = movies->run;
        movies->run = [inner](ApiCall &c) -> QJsonValue {
            const QJsonValue answer = inner(c);
            if (c.integer(QStringLiteral("actor_id")) == kMapMoviesActor)
                return QJsonObject{{QStringLiteral("movies"), answer}};
            return answer;
        };
    }
}

} // namespace devserver
