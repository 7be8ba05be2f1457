/*
 * Fills a JSON array with made-up playlists drawn from a seeded generator. Key names and value
 * types change with the index, so one list holds several shapes of the same field.
 */
#include "dev_seed.h"

#include <QRandomGenerator>

namespace devserver {

QJsonArray DevSeed::generatedPlaylists(int count, quint32 seed)
{
    static const char *const kWords[] = {"بهترین", "فیلم", "سریال", "انیمه", "کلاسیک", "شب", "زمستان", "خانواده", "اکشن", "کمدی",
                                         "مستند", "ترسناک", "علمی-تخیلی", "عاشقانه", "جنایی", "Weekend", "Hidden", "gems", "picks", "noir"};
    constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));
    // The draws come one after another from this generator, so adding, removing or moving one
    // changes the values after it for the same seed.
    QRandomGenerator rng(seed);
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QStringList name;
        // bounded(3) gives 0 to 2, so two to four words. The number appended after them keeps
        // names distinct when the same words are drawn again.
        const int words = 2 + int(rng.bounded(3));
        for (int w = 0; w < words; ++w)
            name.append(QString::fromUtf8(kWords[rng.bounded(kWordCount)]));
        name.append(QString::number(i + 1));
        const qint64 id = i + 1;
        // Small ranges, so that many playlists tie on the likes and go on to the next key.
        const int likes = int(rng.bounded(40));
        const int views = int(rng.bounded(200));
        const int watched = int(rng.bounded(20));
        QJsonObject p{{QStringLiteral("id"), i % 7 == 0 ? QJsonValue(QString::number(id)) : QJsonValue(id)},
                      {QStringLiteral("name"), name.join(QLatin1Char(' '))},
                      {QStringLiteral("cover"), i % 3 == 0 ? QString() : QStringLiteral("/images/playlist/%1.jpg").arg(id)},
                      {QStringLiteral("movies_count"), int(rng.bounded(30))}};
        // Even i writes likes_count and odd i writes likes, while multiples of 5 send the number
        // as text: i = 5 gives likes as a string, i = 10 likes_count as a string.
        p.insert(i % 2 ? QStringLiteral("likes") : QStringLiteral("likes_count"), i % 5 == 0 ? QJsonValue(QString::number(likes)) : QJsonValue(likes));
        p.insert(i % 3 ? QStringLiteral("views") : QStringLiteral("views_count"), views);
        p.insert(i % 4 ? QStringLiteral("watched_count") : QStringLiteral("movies_watched"), watched);
        out.append(p);
    }
    return out;
}

} // namespace devserver
