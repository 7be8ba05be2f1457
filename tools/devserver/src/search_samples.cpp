/*
 * Supplies the names of the catalogue's search cases and spoils a list answer for tests of a
 * client's reading. Which generated title gets which names follows from its id by arithmetic
 * alone, over a constant table, so the same id gives the same names on every call and no order of
 * calls matters. The spoiling part is independent of the table: it takes a finished JSON answer
 * and gives back a changed copy.
 */
#include "search_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace devserver::SearchSamples {

namespace {

// Holds plain pointers to literals; namesFor decodes them as UTF-8 when it builds its result.
struct Case
{
    const char *title;
    const char *persian;
    const char *original;
};

// title, Persian title, original title
const Case kCases[] = {
    {"Batman Begins", "بتمن آغاز می‌کند", "Batman Begins"},
    {"The Batman", "بتمن", "The Batman"},
    {"Spider-Man: Homecoming", "مرد عنکبوتی: بازگشت به خانه", "Spider-Man: Homecoming"},
    {"Spider-Man 2", "مرد عنکبوتی ۲", "Spider-Man 2"},
    {"Rocky II", "راکی ۲", "Rocky II"},
    {"كتاب علي", "كتاب علي", "Ali's Book"},  // Arabic kaf and yeh, as some servers still write them
    {"مسافران ۱۴۰۰", "مسافران ۱۴۰۰", "Travellers 1400"},
    {"خانه‌ی دوست کجاست؟", "خانه‌ی دوست کجاست؟", "Where Is the Friend's House?"},
    {"انگل", "انگل", "Gisaengchung"},
    {"Interstellar", "میان‌ستاره‌ای", "Interstellar"},
    {"Saw X", "اره ۱۰", "Saw X"},
    {"X-Men", "مردان ایکس", "X-Men"},
    {"هزار و یک شب ٣", "هزار و یک شب ۳", "Thousand and One Nights 3"},
    {"Rocky IV", "راکی ۴", "Rocky IV"},
    {"Inception", "تلقین", "Inception"},
    {"The Matrix", "ماتریکس", "The Matrix"},
    {"The Godfather Part II", "پدرخوانده ۲", "The Godfather Part II"},
    {"Mission: Impossible", "ماموریت غیرممکن", "Mission: Impossible"},
    {"Harry Potter and the Chamber of Secrets", "هری پاتر و تالار اسرار", "Harry Potter and the Chamber of Secrets"},
    {"The Lord of the Rings", "ارباب حلقه‌ها", "The Lord of the Rings"},
    {"Dune: Part Two", "تلماسه: قسمت دوم", "Dune: Part Two"},
    {"Oppenheimer", "اوپنهایمر", "Oppenheimer"},
    {"Frozen II", "یخ‌زده ۲", "Frozen II"},
    {"Avatar", "آواتار", "Avatar"},
    {"Terminator 2: Judgment Day", "نابودگر ۲: روز داوری", "Terminator 2: Judgment Day"},
    {"Mad Max: Fury Road", "مد مکس: جاده خشم", "Mad Max: Fury Road"},
    {"John Wick: Chapter 4", "جان ویک: قسمت ۴", "John Wick: Chapter 4"},
    {"درباره الی", "درباره الی", "About Elly"},
    {"جدایی نادر از سیمین", "جدایی نادر از سیمین", "A Separation"},
    {"Attack on Titan", "حمله به تایتان", "Shingeki no Kyojin"},
    {"Naruto", "ناروتو", "Naruto"},
    {"شهر اشباح", "شهر اشباح", "Spirited Away"},
    {"Death Note", "دفترچه مرگ", "Death Note"},
    {"Breaking Bad", "بریکینگ بد", "Breaking Bad"},
    {"Game of Thrones", "بازی تاج و تخت", "Game of Thrones"},
    {"Money Heist", "سرقت پول", "La Casa de Papel"},
    {"Squid Game", "بازی مرکب", "Ojingeo Geim"},
    {"Stranger Things", "چیزهای عجیب", "Stranger Things"},
    {"Friends", "دوستان", "Friends"},
    {"Fast & Furious 7", "سریع و خشمگین ۷", "Furious 7"},
    {"Top Gun: Maverick", "تاپ گان: ماوریک", "Top Gun: Maverick"},
    {"Gladiator II", "گلادیاتور ۲", "Gladiator II"},
    {"Alien: Romulus", "بیگانه: رومولوس", "Alien: Romulus"},
    {"The Lion King", "شیر شاه", "The Lion King"},
    {"Coco", "کوکو", "Coco"},
    {"Titanic", "تایتانیک", "Titanic"},
    {"Joker: Folie à Deux", "جوکر: جنون مشترک", "Joker: Folie à Deux"},
    {"Deadpool & Wolverine", "ددپول و ولورین", "Deadpool & Wolverine"},
    {"Pokémon Detective Pikachu", "پوکمون کارآگاه پیکاچو", "Pokémon Detective Pikachu"},
    {"Star Wars: Episode VI", "جنگ ستارگان: قسمت ۶", "Star Wars: Episode VI - Return of the Jedi"},
};

// Taken from the table, so a new row needs no other edit, but it moves the start of every later
// round. With 50 rows the first round covers ids 121 to 2081, and 2121 begins the second.
constexpr int kCount = int(sizeof(kCases) / sizeof(kCases[0]));
// Beyond the default catalogue; one title in every kStride is a matching case.
constexpr qint64 kFirst = 121;
constexpr qint64 kStride = 40;

} // namespace

int caseCount()
{
    return kCount;
}

std::optional<Names> namesFor(qint64 id)
{
    // The lower bound has to be tested as well as the stride: id 81 also lies a whole stride from
    // 121, and would give n = -1 and an index before the table. Ids that pass are 121, 161, 201
    // and so on.
    if (id < kFirst || (id - kFirst) % kStride != 0)
        return std::nullopt;
    const qint64 n = (id - kFirst) / kStride;
    const Case &c = kCases[n % kCount];
    // From the second round on, the id keeps repeated names apart. Id 161 has n = 1 and is plain
    // "The Batman"; id 2121 has n = 50, wraps to row 0 and becomes "Batman Begins 2121". All three
    // names get the same suffix.
    const QString suffix = n < kCount ? QString() : QStringLiteral(" %1").arg(id);
    return Names{QString::fromUtf8(c.title) + suffix, QString::fromUtf8(c.persian) + suffix, QString::fromUtf8(c.original) + suffix};
}

QByteArray withUnreadableTitle(const QByteArray &envelope)
{
    // Bytes that are not a JSON object parse to an empty one, so the list check below fails and
    // the input goes back untouched.
    QJsonObject env = QJsonDocument::fromJson(envelope).object();
    QJsonObject data = env.value(QStringLiteral("data")).toObject();
    const QJsonValue movies = data.value(QStringLiteral("movies"));
    if (!movies.isArray())
        return envelope;
    QJsonArray list = movies.toArray();
    const QJsonObject broken{{QStringLiteral("id"), QStringLiteral("not-a-number")}, {QStringLiteral("title"), 404}};
    // The middle puts readable entries on both sides once the list has two or more: with 20
    // entries the broken one lands at index 10. An empty list gets it as its sole entry.
    list.insert(list.size() / 2, broken);
    // The Qt JSON values are copies, so the list must be put back into "data" and then "data" into
    // the envelope; without either step the change would be lost.
    data.insert(QStringLiteral("movies"), list);
    env.insert(QStringLiteral("data"), data);
    return QJsonDocument(env).toJson(QJsonDocument::Compact);
}

} // namespace devserver::SearchSamples
