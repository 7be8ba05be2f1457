/*
 * Fills a dev server database with seeded sample data and answers a few look-ups on it. generate()
 * opens one transaction, writes users and actors, describes titles in memory as TitleSpec values
 * and turns these into title, episode, link and cast rows, then adds comments, follows, watch
 * progress, playlists, reels, notifications and sliders that refer to the earlier rows by id.
 * Variety comes from modular arithmetic on ids and from one seeded generator. Bulk rows go through
 * BatchInsert, which speaks to SQLite directly, while rows whose new id is needed go through
 * Prepared. The version written just before the commit is what versionOf() reads back.
 */
#include "sample_data.h"

#include "api.h"
#include "database.h"
#include "search_samples.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <QSqlDriver>

#include <sqlite3.h>

#include <mutex>

namespace devserver {

namespace {

// Decodes a literal as UTF-8, which the Persian tables need: a Latin-1 conversion would turn each
// byte into a character of its own.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Gives compact text for the json columns. An empty object becomes "{}" rather than an empty
// string, which is what a notification without data stores.
QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// English genre keys and their Persian names (the client translates the English ones).
struct Genre
{
    const char *en;
    const char *fa;
};
// Titles refer to these rows by index, through genreA and genreB, so reordering moves titles to
// other genres. A title's `genres` list carries the English key, its single `genre` the Persian
// name.
const Genre kGenres[] = {
    {"Action", "اکشن"}, {"Adventure", "ماجراجویی"}, {"Comedy", "کمدی"}, {"Crime", "جنایی"}, {"Drama", "درام"},
    {"Fantasy", "فانتزی"}, {"Horror", "ترسناک"}, {"Mystery", "معمایی"}, {"Romance", "عاشقانه"}, {"Sci-Fi", "علمی-تخیلی"},
    {"Thriller", "هیجان‌انگیز"}, {"Western", "وسترن"}, {"War", "جنگی"}, {"History", "تاریخی"}, {"Biography", "بیوگرافی"},
    {"Documentary", "مستند"}, {"Music", "موزیکال"}, {"Family", "خانوادگی"}, {"Animation", "انیمیشن"}, {"Sport", "ورزشی"},
};
struct Country
{
    const char *en;
    const char *fa;
};
// Positions matter: title specs name a country by index, with 11 for Iran and 6 for Japan written
// as plain numbers, and the language field tests for 11. In the default catalogue base() uses id *
// 5, which reaches indexes 0, 5, 10 and 15 alone; past it, id * 7 reaches all 20, since 7 and 20
// share no factor.
const Country kCountries[] = {
    {"USA", "آمریکا"}, {"UK", "انگلستان"}, {"France", "فرانسه"}, {"Germany", "آلمان"}, {"Italy", "ایتالیا"},
    {"Spain", "اسپانیا"}, {"Japan", "ژاپن"}, {"South Korea", "کره جنوبی"}, {"China", "چین"}, {"Hong Kong", "هنگ‌کنگ"},
    {"India", "هند"}, {"Iran", "ایران"}, {"Turkey", "ترکیه"}, {"Canada", "کانادا"}, {"Australia", "استرالیا"},
    {"Mexico", "مکزیک"}, {"Brazil", "برزیل"}, {"Denmark", "دانمارک"}, {"Sweden", "سوئد"}, {"Norway", "نروژ"},
};
// Generated titles join a word of the first list to one of the second, 20 by 20 making 400 pairs
// per language. The mixed style splits the result at its space, so a word in these lists must not
// contain a plain space.
const char *const kFaWords1[] = {"سایه‌های", "آخرین", "رازهای", "شب‌های", "جاده", "قصه", "پرواز", "سکوت", "فریاد", "رویای",
                                 "بازگشت", "نبرد", "خانه", "دریای", "کوه‌های", "آتش", "باران", "ستاره", "قلب", "راز"};
const char *const kFaWords2[] = {"شهر", "تهران", "زمستان", "بی‌پایان", "گمشده", "سرخ", "سپید", "طلایی", "خاموش", "ابدی",
                                 "جنوب", "شمال", "دور", "تاریک", "روشن", "پنهان", "آزاد", "وحشی", "کهن", "نو"};
const char *const kEnWords1[] = {"Silent", "Last", "Hidden", "Broken", "Golden", "Dark", "Wild", "Frozen", "Burning", "Lost",
                                 "Secret", "Endless", "Crimson", "Iron", "Shadow", "Distant", "Falling", "Rising", "Quiet", "Electric"};
const char *const kEnWords2[] = {"River", "Kingdom", "Road", "Empire", "Garden", "Signal", "Harbor", "Frontier", "Night", "Mirror",
                                 "Storm", "Island", "Horizon", "Protocol", "Legacy", "Station", "Orchard", "Circuit", "Summit", "Tide"};
const char *const kFirstFa[] = {"علی", "سارا", "رضا", "مریم", "حسین", "نگار", "امیر", "لیلا", "بهرام", "شیرین",
                                "کاوه", "پریسا", "مهدی", "نازنین", "فرهاد", "ترانه", "پیمان", "هانیه", "سینا", "الهام"};
const char *const kLastFa[] = {"رضایی", "احمدی", "کریمی", "حسینی", "محمدی", "نوری", "صادقی", "مرادی", "جعفری", "کاظمی"};
const char *const kFirstEn[] = {"James", "Emma", "Lucas", "Olivia", "Noah", "Mia", "Ethan", "Sofia", "Liam", "Ava",
                                "Mason", "Chloe", "Logan", "Lily", "Henry", "Grace", "Owen", "Zoe", "Jack", "Nora"};
const char *const kLastEn[] = {"Carter", "Hughes", "Bennett", "Foster", "Hayes", "Morgan", "Reed", "Brooks", "Sullivan", "Porter"};
// The people the app's home tab features by id (1 to 10): the catalogue answers for them with the
// same names, so opening one from the home tab shows the person the user tapped.
struct FeaturedActor
{
    const char *fa;
    const char *en;
    // Written as year-month-day, the form that birth_date takes for the computed actors too.
    const char *birth;
    bool female;
    // Stored as it stands; it is not looked up in kCountries and need not appear there.
    const char *country;
};
// Index plus one is the actor id, so the order is part of the data: a row inserted in the middle
// would change who answers to the ids after it.
const FeaturedActor kFeaturedActors[] = {
    {"لئوناردو دی‌کاپریو", "Leonardo DiCaprio", "1974-11-11", false, "آمریکا"},
    {"کیت بلانشت", "Cate Blanchett", "1969-05-14", true, "استرالیا"},
    {"دنزل واشنگتن", "Denzel Washington", "1954-12-28", false, "آمریکا"},
    {"اسکارلت جوهانسون", "Scarlett Johansson", "1984-11-22", true, "آمریکا"},
    {"کیلین مورفی", "Cillian Murphy", "1976-05-25", false, "ایرلند"},
    {"ناتالی پورتمن", "Natalie Portman", "1981-06-09", true, "آمریکا"},
    {"تام هنکس", "Tom Hanks", "1956-07-09", false, "آمریکا"},
    {"مریل استریپ", "Meryl Streep", "1949-06-22", true, "آمریکا"},
    {"کیانو ریوز", "Keanu Reeves", "1964-09-02", false, "کانادا"},
    {"امی آدامز", "Amy Adams", "1974-08-20", true, "آمریکا"},
};
// An airing series takes two of these, id % 7 and (id + 3) % 7. Id 5 gives indexes 5 and 1.
const char *const kDays[] = {"شنبه", "یکشنبه", "دوشنبه", "سه‌شنبه", "چهارشنبه", "پنجشنبه", "جمعه"};
const char *const kMoods[] = {"هیجان‌انگیز", "آرام", "تاریک", "امیدبخش", "خنده‌دار", "احساسی"};
// Index 8 is the spoiler text. generate() sets has_spoiler by comparing the drawn index with 8, so
// inserting a text before it would put the flag on the wrong comment.
const char *const kCommentTexts[] = {
    "فیلم فوق‌العاده‌ای بود، بازی‌ها عالی بودند.", "پایانش را دوست نداشتم ولی در کل خوب بود.", "موسیقی متن بی‌نظیر بود!",
    "یکی از بهترین‌های امسال.", "داستان کمی کند پیش می‌رفت.", "Great cinematography and a strong cast.",
    "فصل دوم از اول بهتر بود.", "حتماً ببینید، پشیمان نمی‌شوید.", "اسپویل: شخصیت اصلی در پایان زنده می‌ماند.",
    "دوبله‌اش خیلی خوب بود.", "کیفیت تصویر عالی بود، ممنون.", "Not my cup of tea, but well made.",
};
const char *const kCaptions[] = {"صحنه محبوب من از این فیلم 🔥", "این دیالوگ را هیچ‌وقت فراموش نمی‌کنم", "پشت صحنه",
                                 "Best scene ever", "کی منتظر فصل بعده؟", "یک لحظه ناب"};

// Length of a built-in array at compile time. A pointer does not match the parameter, so passing
// one fails to compile instead of giving a wrong count.
template<typename T, size_t N>
constexpr size_t countOf(const T (&)[N])
{
    return N;
}

// The source of random choices for titles and comments. A seed yields the same numbers in the same
// order, so an extra call, or one that a condition skips, shifts what the later calls receive.
struct Rng
{
    explicit Rng(quint32 seed)
        : gen(seed)
    {
    }
    // Gives 0 to n - 1. For n of zero or less the result is 0 and no number is consumed, since
    // bounded() is meant for a positive range.
    int below(int n) { return n <= 0 ? 0 : int(gen.bounded(quint32(n))); }
    // Both ends count: between(3, 8) is 3 + below(6), so 3 to 8.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0 to 99, so chance(5) holds for 0 to 4, five values in a hundred. A
    // percentage of 0 never holds and 100 always does.
    bool chance(int percent) { return below(100) < percent; }
    template<typename T, size_t N>
    QString pick(const T (&a)[N])
    {
        return S(a[below(int(N))]);
    }
    QRandomGenerator gen;
};

// The sample users share one salt and hash of their common password; computing one PBKDF2
// hash per user would make every in-process server start slow. Accounts made through
// `register` get their own salt.
struct SharedHash
{
    QByteArray salt;
    QByteArray hash;
};
// Derives salt and hash the first time a password is asked for in this process and hands out the
// stored pair afterwards. generate() calls it once for the demo account and once for the password
// that the other sample users share.
const SharedHash &sharedHash(const QString &password)
{
    static std::mutex mutex;
    static QHash<QString, SharedHash> cache;
    // Held across the hashing too, so two threads that ask for the same password at once do the
    // slow derivation one time.
    std::lock_guard lock(mutex);
    auto it = cache.find(password);
    if (it == cache.end()) {
        SharedHash h;
        // Built from the password alone, with nothing random in it, so separate processes arrive
        // at the same salt.
        h.salt = QByteArray("nivra-sample-") + password.toUtf8().toHex().left(6);
        h.hash = ApiHandler::hashPassword(password, h.salt);
        it = cache.insert(password, h);
    }
    return it.value();
}

// A Qt statement prepared once and run many times, for inserts whose new id is wanted or whose row
// count is small. A failure to prepare or run becomes a SqlError, which generate() does not catch,
// so it ends the build before the commit.
class Prepared
{
public:
    Prepared(Database &db, const QString &sql)
        : m_query(db.handle())
    {
        if (!m_query.prepare(sql))
            throw SqlError(m_query.lastError().text().toStdString());
    }
    // Binds the values by position, so the list must follow the order of the placeholders. The
    // returned row id is what callers use as the parent of a reply or as the playlist or reel that
    // likes and items hang on.
    qint64 run(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, sqlValue(values[i]));
        if (!m_query.exec())
            throw SqlError(m_query.lastError().text().toStdString());
        return m_query.lastInsertId().toLongLong();
    }

private:
    QSqlQuery m_query;
};

// Rows straight through SQLite's own interface: the Qt layer costs tens of microseconds per row,
// which made a catalogue of 66,000 titles take half a minute to build.
class BatchInsert
{
public:
    // `head` is the INSERT up to the end of its column list, and `columns` must equal the number
    // of names in that list. The placeholders are built from it: 3 gives " VALUES (?,?,?)".
    BatchInsert(Database &db, const QString &head, int columns)
        : m_columns(columns)
    {
        const QVariant h = db.handle().driver()->handle();
        // The driver returns its raw handle inside a QVariant. Checking the type name first makes
        // sure that the cast below really reads an sqlite3 pointer.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw SqlError("not an SQLite connection");
        // constData() points at the stored pointer and not at the connection itself, hence the
        // extra dereference. The connection is borrowed from `db`, so this object must be gone
        // before it is closed.
        m_db = *static_cast<sqlite3 *const *>(h.constData());
        const QByteArray sql = (head + QStringLiteral(" VALUES (") + QStringLiteral("?,").repeated(columns - 1) + QStringLiteral("?)")).toUtf8();
        // On an error SQLite leaves m_stmt null, so the throw, which keeps the destructor from
        // running, leaves no statement behind.
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw SqlError(std::string("prepare: ") + sqlite3_errmsg(m_db));
    }
    // The statement belongs to this object. Copying is deleted below because two copies would
    // finalize it twice.
    ~BatchInsert() { sqlite3_finalize(m_stmt); }
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // Binds one row and executes it at once. sqlite3_reset() keeps the earlier bindings, so a row
    // has to supply a value for each column; a shorter one would store the previous row's value
    // again.
    void add(const QVariantList &row)
    {
        Q_ASSERT(row.size() == m_columns);
        // SQLite numbers its parameters from 1, the list starts at 0, hence i + 1 in the calls
        // below.
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row[i];
            int rc = SQLITE_OK;
            // The QVariant's type picks the SQLite storage class. A QVariant without a type
            // becomes NULL, whereas a QString, empty or not, goes through the default branch as
            // text.
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(m_stmt, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
                break;
            default: {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes. That is needed because `text` is
                // destroyed at the end of this case, before sqlite3_step() reads the bindings.
                rc = sqlite3_bind_text(m_stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK)
                throw SqlError(std::string("bind: ") + sqlite3_errmsg(m_db));
        }
        const int rc = sqlite3_step(m_stmt);
        // Resetting straight after the step makes the statement ready for the next row and ends
        // its execution, also when the insert failed. The result is judged from the saved rc,
        // where a finished INSERT gives SQLITE_DONE.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw SqlError(std::string("insert: ") + sqlite3_errmsg(m_db));
    }
    // There is nothing to write out, because add() has already executed its row.
    void flush() {}

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    int m_columns;
};

// What a title should be, before it becomes rows. generate() first collects a list of these, some
// set by hand and the rest drawn, and a second pass writes them, so both sorts go through the same
// row-building code.
struct TitleSpec
{
    qint64 id = 0;
    QString kind;          // movie, series
    bool anime = false;
    QString title;
    QString persianTitle;
    QString originalTitle;
    int year = 2020;
    double rating = 7;
    int seasons = 0;       // series only
    int episodesPerSeason = 0;
    bool airing = false;
    bool trending = false;
    bool isNew = false;
    int views = 0;
    QString poster;        // "" = none
    QString backdrop;
    // Three forms reach the JSON: text such as "7.8", a number, or no key at all. A default-made
    // QJsonValue is null and not undefined, so the key is left out only where Undefined is set
    // explicitly.
    QJsonValue imdb;       // undefined = absent
    QString subtitle;      // subtitle URL
    QString video;
    // False means that no links rows are written for the title or its episodes and that its
    // quality field is empty.
    bool links = true;
    // True makes the second pass overwrite some JSON fields with looser types.
    bool lenient = false;
    // An index into kGenres, as is genreB; `country` is an index into kCountries.
    int genreA = 0;
    int genreB = 1;
    int country = 0;
    // Goes to the updated_seq column. base() sets it to the id, and two series raise it to 100000
    // and 100001.
    int updatedSeq = 0;
};

} // namespace

QString SampleData::demoUsername()
{
    return QStringLiteral("demo");
}

QString SampleData::demoPassword()
{
    // A setting with the documented default, so a shared demo machine can change it.
    const QString env = qEnvironmentVariable("NIVRA_DEVSERVER_DEMO_PASSWORD");
    // An empty variable counts as unset. generate() stores the hash of the value it finds when it
    // runs, so setting the variable afterwards does not by itself change the stored hash.
    return env.isEmpty() ? QStringLiteral("nivra-demo-2024") : env;
}

QString SampleData::samplePassword()
{
    return QStringLiteral("nivra-sample-2024");
}

// Finds the name that belongs to a sample picture. Titles and episodes keep theirs inside the
// stored JSON, users and actors in a column of their own. An unknown kind gives an empty string,
// and so does a database error, because SqlError is swallowed and control falls through to the
// last return.
QString SampleData::imageLabel(Database &db, const QString &kind, qint64 id)
{
    try {
        if (kind == QLatin1String("poster") || kind == QLatin1String("backdrop") || kind == QLatin1String("slider")) {
            const QJsonObject t = QJsonDocument::fromJson(db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {id}).toString().toUtf8()).object();
            return t.value(QStringLiteral("title")).toString();
        }
        if (kind == QLatin1String("avatar"))
            return db.value(QStringLiteral("SELECT display_name FROM users WHERE id = ?"), {id}).toString();
        if (kind == QLatin1String("actor"))
            return db.value(QStringLiteral("SELECT name FROM actors WHERE id = ?"), {id}).toString();
        if (kind == QLatin1String("episode"))
            return QJsonDocument::fromJson(db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {id}).toString().toUtf8())
                .object().value(QStringLiteral("title")).toString();
    } catch (const SqlError &) {
    }
    return {};
}

// Reads the version that generate() stored in meta. Text that is not a number converts to 0.
int SampleData::versionOf(Database &db)
{
    return db.value(QStringLiteral("SELECT value FROM meta WHERE key = 'sample_version'")).toInt();
}

// Expects empty tables: users, actors and titles go in with fixed ids counted from 1, and later
// sections name rows by those numbers. The sections must keep their order, since comments,
// progress and playlists refer to titles and users written before them.
void SampleData::generate(Database &db, const Options &options)
{
    // A size of zero or less selects the default. The floor of 12 leaves room for the 11 hand-made
    // titles and one generated one, so asking for 5 gives 12.
    const int titleCount = qBound(12, options.titles > 0 ? options.titles : kDefaultTitles, kMaxTitles);
    Rng rng(options.seed);
    // One reference time for the whole method. Ages are seconds subtracted from it, so their order
    // does not depend on how long the build takes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // Everything up to commit() shares this transaction. Without it SQLite would commit after each
    // statement, which is far too slow for a large catalogue, and an error half-way would leave
    // part of the data in place. BatchInsert is covered as well because it uses the same
    // connection.
    db.begin();

    // --- Users -----------------------------------------------------------------------------
    struct UserSpec
    {
        const char *username;
        const char *display;
        bool verified;
        bool isPrivate;
        const char *bio;
        // Keys of the user's own get_profile answer written over the plain record: the flag as
        // true or as the text "1" (which a client must not take for verified), no username.
        const char *profilePatch;
    };
    // Row order gives the ids: demo is 1, sara 2, ali 3, kaveh 8. Follows, playlists and
    // notifications below use these numbers, so inserting a user in the middle would hand their
    // rows to somebody else. The length becomes userCount, the modulus that picks authors and
    // owners.
    const UserSpec users[] = {
        {"demo", "کاربر نمایشی", true, false, "حساب نمایشی نیورا", ""},
        {"sara", "سارا رضایی", true, false, "عاشق فیلم‌های علمی-تخیلی", R"({"is_verified":true})"},
        {"ali", "علی محمدی", false, true, "فقط سریال می‌بینم", ""},
        {"neda", "ندا کریمی", true, true, "منتقد سینما", R"({"is_verified":"1"})"},
        {"reza_film", "رضا فیلم‌باز", false, false, "", ""},
        {"mina", "مینا نوری", false, false, "انیمه 💜\nبیشتر شب‌ها ژاپنی می‌بینم\nپیشنهاد دارید بفرستید", ""},
        {"john", "John Carter", true, false, "Film buff from London", ""},
        {"kaveh", "کاوه", false, false, "", R"({"username":null})"},
        {"parisa", "پریسا صادقی", false, false, "مستند و تاریخ", ""},
        {"sina", "سینا", false, true, "", ""},
        {"hanieh", "هانیه", false, false, "کمدی‌های قدیمی", ""},
        {"amir.k", "امیر کاظمی", true, false, "کارگردان فیلم کوتاه", R"({"is_verified":true})"},
    };
    const SharedHash &demoHash = sharedHash(demoPassword());
    const SharedHash &otherHash = sharedHash(samplePassword());
    {
        Prepared ins(db, QStringLiteral("INSERT INTO users (id, username, display_name, contact, password_salt, password_hash, bio, avatar, is_verified, is_private, created_at,"
                                        " profile_patch) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        qint64 id = 1;
        for (const UserSpec &u : users) {
            const bool demo = id == 1;
            // Some users have a picture, some have none (the client shows their initial).
            const QString avatar = (id % 3 == 0) ? QString() : QStringLiteral("/images/avatar/%1.png").arg(id);
            // Accounts get younger as the id grows: demo dates from (400 - 10) * 86400 seconds
            // ago, which is 390 days, and user 12 from 280 days ago.
            ins.run({id, S(u.username), S(u.display), QStringLiteral("%1@example.com").arg(S(u.username)),
                     demo ? demoHash.salt : otherHash.salt, demo ? demoHash.hash : otherHash.hash, S(u.bio), avatar,
                     u.verified ? 1 : 0, u.isPrivate ? 1 : 0, now - (400 - id * 10) * 86400, S(u.profilePatch)});
            ++id;
        }
    }
    const int userCount = int(countOf(users));

    // --- Actors ------------------------------------------------------------------------------
    const int actorCount = qBound(40, titleCount / 2, 3000);
    // The empty entry at 0 lets this list be indexed by actor id.
    QStringList actorNames{QString()};
    {
        Prepared ins(db, QStringLiteral("INSERT INTO actors (id, name, name_en, json) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= actorCount; ++i) {
            // Ids 1 to 10 take their values from the featured table. Past its end the pointer is
            // null and the values are computed from the id.
            const FeaturedActor *featured = i <= int(countOf(kFeaturedActors)) ? &kFeaturedActors[i - 1] : nullptr;
            // Featured people and odd ids go by their Persian name, the even ids from 12 on by the
            // English one. The name, the initial, the bio and the country follow this flag.
            const bool persian = featured || i % 2 == 1;
            // Stepping 20 first names by 7 and 10 last names by 3 repeats the pair after 20 ids,
            // so actors 12 and 32 share one. Past id 200 the id is appended, which keeps the later
            // names apart.
            const QString fa = featured ? S(featured->fa)
                                        : S(kFirstFa[(i * 7) % countOf(kFirstFa)]) + QLatin1Char(' ') + S(kLastFa[(i * 3) % countOf(kLastFa)])
                    + (i > 200 ? QStringLiteral(" %1").arg(i) : QString());
            const QString en = featured ? S(featured->en)
                                        : S(kFirstEn[(i * 7) % countOf(kFirstEn)]) + QLatin1Char(' ') + S(kLastEn[(i * 3) % countOf(kLastEn)])
                    + (i > 200 ? QStringLiteral(" %1").arg(i) : QString());
            // Featured people always carry their English name too.
            const QString nameEn = persian && !featured && i % 6 == 1 ? QString() : en;
            // Days stop at 28 so that the date exists in every month. Id 61 gives 1950 + 11, month
            // 2 and day 6, written 1961-02-06.
            const QString birth = featured ? S(featured->birth)
                                           : QStringLiteral("%1-%2-%3")
                                                 .arg(1950 + i % 50)
                                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            const bool female = featured ? featured->female : i % 3 == 0;
            const QString country = featured ? S(featured->country) : persian ? S("ایران") : QStringLiteral("USA");
            // Every fourth actor has no portrait: the client looks those up in the wiki.
            const QString avatar = i % 4 == 0 ? QString() : QStringLiteral("/images/actor/%1.jpg").arg(i);
            const QJsonObject a{
                {QStringLiteral("name"), persian ? fa : en},
                {QStringLiteral("name_en"), nameEn},
                {QStringLiteral("avatar"), avatar},
                {QStringLiteral("avatar_initial"), (persian ? fa : en).left(1)},
                {QStringLiteral("bio"), persian ? S("بازیگر سینما و تلویزیون") : QStringLiteral("Film and television actor")},
                {QStringLiteral("birth_date"), birth},
                {QStringLiteral("gender"), female ? QStringLiteral("female") : QStringLiteral("male")},
                {QStringLiteral("country"), country},
            };
            ins.run({i, persian ? fa : en, nameEn, json(a)});
            actorNames << (persian ? fa : en);
        }
    }

    // --- Titles --------------------------------------------------------------------------------
    QList<TitleSpec> specs;
    // Computes a title's starting values from its id without touching the generator, so they do
    // not depend on the seed. For id 12 the year is 2000 + 84 % 25 = 2009 and the rating 5.0 + 39
    // / 10 = 8.9. Hand-made and generated titles both start here and override what they need.
    auto base = [&](qint64 id) {
        TitleSpec t;
        t.id = id;
        t.kind = QStringLiteral("movie");
        t.year = 2000 + int((id * 7) % 25);
        t.rating = 5.0 + double((id * 37) % 45) / 10.0;
        t.poster = QStringLiteral("/images/poster/%1.jpg").arg(id);
        t.backdrop = QStringLiteral("/images/backdrop/%1.jpg").arg(id);
        // Text with one decimal; the generated titles later replace some of these with a number or
        // drop them.
        t.imdb = QString::number(5.0 + double((id * 13) % 45) / 10.0, 'f', 1);
        t.video = QStringLiteral("/media/feature.mp4");
        t.subtitle = id % 3 == 0 ? QStringLiteral("/subtitles/movie-%1.srt").arg(id) : QString();
        // 7919 and 50000 share no factor, so 50,000 consecutive ids all get different view counts.
        t.views = int((id * 7919) % 50000);
        // Id 7 gives genres 7 and (21 + 1) % 20 = 2. With 20 genres the two indexes cannot meet:
        // that would need 2 * id + 1 to be a multiple of 20, and it is odd.
        t.genreA = int(id % countOf(kGenres));
        t.genreB = int((id * 3 + 1) % countOf(kGenres));
        // Past the default catalogue every country of the table turns up, so that the home
        // feed's country scan finds some beyond its fixed list; the default data keeps its own.
        t.country = id > kDefaultTitles ? int((id * 7) % countOf(kCountries)) : int((id * 5) % countOf(kCountries));
        t.updatedSeq = int(id);
        return t;
    };
    {
        // Eleven hand-made titles start here, one block each. Their constants have to cover the
        // ids 1 to 11 without a gap, because the loop after them continues at specs.size() + 1.
        TitleSpec t = base(LatinMovie);
        t.title = QStringLiteral("Silent River");
        t.persianTitle = S("رود خاموش");
        t.originalTitle = QStringLiteral("Silent River");
        t.year = 2024;
        t.rating = 8.4;
        t.imdb = QStringLiteral("7.8");
        t.subtitle = QStringLiteral("/subtitles/movie-1.srt");
        t.trending = t.isNew = true;
        specs << t;
    }
    {
        TitleSpec t = base(PersianNoPoster);
        t.title = S("سایه‌های شب");
        t.persianTitle = t.title;
        t.originalTitle = S("سایه‌های شب");
        t.poster.clear();
        t.country = 11; // Iran
        t.year = 2023;
        t.trending = true;
        specs << t;
    }
    {
        TitleSpec t = base(MixedNoBackdrop);
        t.title = S("Project آرمان");
        t.persianTitle = S("پروژه آرمان");
        t.originalTitle = QStringLiteral("Project Arman");
        t.backdrop.clear();
        // Undefined keeps imdb_score out of the record altogether; null would still write the key.
        t.imdb = QJsonValue(QJsonValue::Undefined);
        t.year = 2022;
        specs << t;
    }
    {
        TitleSpec t = base(MultiSeason);
        t.kind = QStringLiteral("series");
        t.title = QStringLiteral("The Frozen Kingdom");
        t.persianTitle = S("پادشاهی یخ‌زده");
        t.originalTitle = t.title;
        t.seasons = 3;
        t.episodesPerSeason = 5;
        t.year = 2024;
        t.trending = true;
        // Other titles store their id here, so 100000 ranks this series as updated later than any
        // title with a smaller id. The airing series below follows it by one.
        t.updatedSeq = 100000;
        specs << t;
    }
    {
        TitleSpec t = base(AiringSeries);
        t.kind = QStringLiteral("series");
        t.title = S("قصه‌های تهران");
        t.persianTitle = t.title;
        t.originalTitle = QStringLiteral("Tehran Tales");
        t.seasons = 1;
        t.episodesPerSeason = 6;
        t.airing = true;
        t.year = 2025;
        t.isNew = true;
        t.country = 11;
        t.updatedSeq = 100001;
        specs << t;
    }
    {
        TitleSpec t = base(AnimeSeries);
        t.kind = QStringLiteral("series");
        t.anime = true;
        t.title = QStringLiteral("Sky Blade");
        t.persianTitle = S("تیغ آسمان");
        t.originalTitle = QStringLiteral("Sora no Ken");
        t.seasons = 2;
        t.episodesPerSeason = 4;
        t.country = 6; // Japan
        t.year = 2023;
        specs << t;
    }
    {
        TitleSpec t = base(AnimeMovie);
        t.anime = true;
        t.title = S("شهر ارواح");
        t.persianTitle = t.title;
        t.originalTitle = QStringLiteral("Spirit Town");
        t.country = 6;
        t.year = 2021;
        specs << t;
    }
    {
        TitleSpec t = base(AbsolutePaths);
        t.title = QStringLiteral("Golden Harbor");
        t.persianTitle = S("بندر طلایی");
        t.originalTitle = t.title;
        // Three address forms meet in this title: an {origin} placeholder, a relative path without
        // a leading slash for the backdrop, and a path from the root for the subtitle.
        t.poster = QStringLiteral("{origin}/images/poster/8.jpg");
        t.backdrop = QStringLiteral("images/backdrop/8.jpg");
        t.subtitle = QStringLiteral("/subtitles/movie-8.vtt");
        specs << t;
    }
    {
        TitleSpec t = base(ShortClip);
        t.title = S("کوتاه: باران");
        t.persianTitle = t.title;
        t.originalTitle = QStringLiteral("Rain (short)");
        t.video = QStringLiteral("/media/short.mp4");
        // A third subtitle format, next to the .srt of the first hand-made title and the .vtt of
        // the one before this.
        t.subtitle = QStringLiteral("/subtitles/movie-9.ass");
        specs << t;
    }
    {
        TitleSpec t = base(LenientKeys);
        t.title = QStringLiteral("Electric Summit");
        t.persianTitle = S("قله برقی");
        t.originalTitle = t.title;
        t.lenient = true;
        specs << t;
    }
    {
        TitleSpec t = base(NoLinks);
        t.title = S("به‌زودی: سفر دور");
        t.persianTitle = t.title;
        t.originalTitle = QStringLiteral("The Distant Journey");
        t.video.clear();
        // With the video and subtitle addresses cleared as well, the title has nothing to play.
        // Its year lies beyond 2024, the latest that base() can produce.
        t.links = false;
        t.subtitle.clear();
        t.year = 2026;
        t.isNew = true;
        specs << t;
    }
    // Fills the catalogue up to titleCount. The draws in this body form one sequence across all
    // titles, so a draw added here alters the titles after it, and the comments too, even with the
    // seed unchanged.
    for (qint64 id = specs.size() + 1; id <= titleCount; ++id) {
        TitleSpec t = base(id);
        // 0 to 59 makes a film, 60 to 84 a plain series and 85 to 99 an anime series. No anime
        // film comes out of this loop.
        const int roll = rng.below(100);
        t.kind = roll < 60 ? QStringLiteral("movie") : QStringLiteral("series");
        t.anime = roll >= 85;
        const int style = rng.below(10);
        // Both languages are drawn whatever the style, so the style has no effect on how many
        // numbers are used up.
        const QString fa = rng.pick(kFaWords1) + QLatin1Char(' ') + rng.pick(kFaWords2);
        const QString en = rng.pick(kEnWords1) + QLatin1Char(' ') + rng.pick(kEnWords2);
        // Up to id 400 two titles may draw the same name. After that the id in the suffix keeps
        // drawn names apart.
        const QString suffix = id > 400 ? QStringLiteral(" %1").arg(id) : QString();
        if (style < 5) { // Persian title
            t.title = fa + suffix;
            t.persianTitle = t.title;
            t.originalTitle = en + suffix;
        } else if (style < 9) { // Latin title
            t.title = en + suffix;
            t.persianTitle = fa + suffix;
            t.originalTitle = t.title;
        } else { // mixed
            // Takes the first English word and everything after the first Persian one, giving a
            // title that mixes two writing directions.
            t.title = en.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + fa.section(QLatin1Char(' '), 1) + suffix;
            t.persianTitle = fa + suffix;
            t.originalTitle = en + suffix;
        }
        // Some ids get set names for the search samples. Replacing the names after the draws,
        // instead of skipping the draws, leaves the sequence for later titles as it was.
        if (const auto named = SearchSamples::namesFor(id)) {
            t.title = named->title;
            t.persianTitle = named->persianTitle;
            t.originalTitle = named->originalTitle;
        }
        // One to three seasons of three to eight episodes, so 3 to 24 episodes in total. Videos
        // and subtitles belong to the episodes, hence the title's own addresses are cleared.
        if (t.kind == QLatin1String("series")) {
            t.seasons = rng.between(1, 3);
            t.episodesPerSeason = rng.between(3, 8);
            t.airing = rng.chance(10);
            t.video.clear();
            t.subtitle.clear();
        }
        if (t.anime)
            t.country = 6;
        if (rng.chance(5))
            t.poster.clear();
        if (rng.chance(7))
            t.backdrop.clear();
        // About 12 % end up without a score. Of the rest, 30 %, or some 26 % overall, get a number
        // from 5.0 to 9.5, and the others keep the text from base().
        if (rng.chance(12))
            t.imdb = QJsonValue(QJsonValue::Undefined);
        else if (rng.chance(30))
            t.imdb = rng.between(50, 95) / 10.0; // a number instead of text
        t.trending = rng.chance(12);
        // && skips the draw for titles from before 2023, so the year decides whether a number is
        // consumed here.
        t.isNew = t.year >= 2023 && rng.chance(50);
        t.links = !rng.chance(3);
        specs << t;
    }

    // These four statements stay prepared for the whole second pass. The number after each one
    // must match its column list, 14 names in this case.
    BatchInsert insTitle(db, QStringLiteral("INSERT INTO titles (id, kind, is_series, is_anime, year, views, rating, added_seq, updated_seq, is_trending, is_new, search, genres, json)"), 14);
    BatchInsert insEpisode(db, QStringLiteral("INSERT INTO episodes (id, title_id, season_number, episode_number, json)"), 5);
    BatchInsert insLink(db, QStringLiteral("INSERT INTO links (title_id, episode_id, json)"), 3);
    BatchInsert insCast(db, QStringLiteral("INSERT OR IGNORE INTO title_cast (title_id, actor_id, role, character, position)"), 5);

    // Counts on through the whole catalogue, so the episodes of a title have consecutive ids. The
    // watch progress below relies on that when it takes the first id plus one as the second
    // episode.
    qint64 episodeId = 1;
    for (const TitleSpec &t : std::as_const(specs)) {
        const bool series = t.kind == QLatin1String("series");
        const Genre &ga = kGenres[t.genreA];
        // Should both indexes be equal, the genres column gets the next genre of the table as its
        // second, while the JSON list leaves the second out.
        const Genre &gb = kGenres[t.genreB == t.genreA ? (t.genreA + 1) % countOf(kGenres) : t.genreB];
        const Country &country = kCountries[t.country];
        QJsonArray genres{S(ga.en)};
        if (t.genreB != t.genreA)
            genres.append(S(gb.en));
        if (t.anime)
            genres.append(QStringLiteral("Anime"));

        // Cast: 3 to 6 actors.
        QJsonArray castNames;
        // Three to six by id: title 5 gets 3 + 1 = 4. The loosened record below reads the first
        // three names, so a cast must not be smaller than that.
        const int castSize = 3 + int(t.id % 4);
        for (int k = 0; k < castSize; ++k) {
            // Steps of 17 spread a cast over the actors. With 51 actors, k = 0 and k = 3 land on
            // the same one, as 3 * 17 = 51. The OR IGNORE in insCast tolerates such a repeat,
            // while castNames keeps the name twice.
            const qint64 actor = 1 + (t.id * 11 + k * 17) % actorCount;
            castNames.append(actorNames.value(actor));
            insCast.add({t.id, actor, k < 2 ? S("نقش اصلی") : S("نقش مکمل"), S("شخصیت %1").arg(k + 1), k});
        }
        const QString director = S(kFirstFa[t.id % countOf(kFirstFa)]) + QLatin1Char(' ') + S(kLastFa[(t.id * 3) % countOf(kLastFa)]);
        int totalEpisodes = 0;

        // The record stored as the title's JSON. Gaps are placed by id: titles 17, 34 and so on
        // have an empty description, and a title without links has an empty quality. Flags are
        // written as 1 or 0 and the year as text. The statements that follow add, replace or
        // remove keys, and later ones win.
        QJsonObject o{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("title"), t.title},
            {QStringLiteral("description"), t.id % 17 == 0 ? QString()
                                                           : S("داستان «%1» درباره سفری پر از خطر و امید است؛ جایی که هر انتخاب بهایی دارد.").arg(t.persianTitle)},
            {QStringLiteral("poster_url"), t.poster},
            {QStringLiteral("backdrop_url"), t.backdrop},
            {QStringLiteral("rating"), t.rating},
            {QStringLiteral("release_date"), QStringLiteral("%1-%2-%3").arg(t.year).arg(1 + t.id % 12, 2, 10, QLatin1Char('0')).arg(1 + t.id % 28, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("genre"), S(ga.fa)},
            {QStringLiteral("duration"), series ? 45 : 80 + int(t.id % 70)},
            {QStringLiteral("director"), director},
            {QStringLiteral("cast"), castNames},
            {QStringLiteral("video_url"), t.video},
            {QStringLiteral("subtitle_url"), t.subtitle},
            {QStringLiteral("genres"), genres},
            {QStringLiteral("country"), S(country.en)},
            {QStringLiteral("language"), t.country == 11 ? S("فارسی") : (t.anime ? QStringLiteral("Japanese") : QStringLiteral("English"))},
            {QStringLiteral("writer"), S(kFirstFa[(t.id + 5) % countOf(kFirstFa)]) + QLatin1Char(' ') + S(kLastFa[(t.id + 1) % countOf(kLastFa)])},
            {QStringLiteral("production_company"), QStringLiteral("Nivra Pictures")},
            {QStringLiteral("quality"), t.links ? QStringLiteral("1080p") : QString()},
            {QStringLiteral("audio"), t.id % 4 == 0 ? S("دوبله فارسی") : S("زبان اصلی")},
            {QStringLiteral("subtitle_languages"), QJsonArray{S("فارسی"), QStringLiteral("English")}},
            {QStringLiteral("moods"), QJsonArray{S(kMoods[t.id % countOf(kMoods)]), S(kMoods[(t.id + 2) % countOf(kMoods)])}},
            {QStringLiteral("ai_score"), QString::number(60 + t.id % 40)},
            {QStringLiteral("summary"), S("خلاصه کوتاه «%1»").arg(t.persianTitle)},
            {QStringLiteral("year"), QString::number(t.year)},
            {QStringLiteral("is_series"), series ? 1 : 0},
            {QStringLiteral("is_anime"), t.anime ? 1 : 0},
            {QStringLiteral("is_trending"), t.trending ? 1 : 0},
            {QStringLiteral("is_new_release"), t.isNew ? 1 : 0},
            {QStringLiteral("is_airing"), t.airing ? 1 : 0},
            {QStringLiteral("airing_days"), t.airing ? QJsonArray{S(kDays[t.id % 7]), S(kDays[(t.id + 3) % 7])} : QJsonArray()},
            {QStringLiteral("airing_time"), t.airing ? QStringLiteral("20:30") : QString()},
            {QStringLiteral("persian_title"), t.persianTitle},
            {QStringLiteral("original_title"), t.originalTitle},
            {QStringLiteral("views_count"), t.views},
        };
        if (!t.imdb.isUndefined())
            o.insert(QStringLiteral("imdb_score"), t.imdb);
        // Title 5 gets "65%". The last percent sign has no digit after it, so arg() leaves it in
        // place.
        if (t.id % 5 == 0)
            o.insert(QStringLiteral("rotten_score"), QStringLiteral("%1%").arg(60 + t.id % 40));
        if (t.id % 9 == 0)
            o.insert(QStringLiteral("awards"), S("برنده ۲ جایزه"));
        if (t.id % 7 == 3) // the server sometimes has the Persian name already
            o.insert(QStringLiteral("country"), S(country.fa));
        // The list names the title's own country and the next one in the table, wrapping round at
        // the end.
        if (t.id % 4 == 1) // a country list under another key
            o.insert(QStringLiteral("production_country"), QJsonArray{S(country.en), S(kCountries[(t.country + 1) % countOf(kCountries)].en)});
        if (t.lenient) {
            // What the product's server sends now and then: numbers as text, lists as comma
            // text, flags as true, the country under another key.
            o.insert(QStringLiteral("duration"), QStringLiteral("95"));
            // Mixes the ASCII comma with the Persian one, as the cast below does, so a reader has
            // to split at both.
            o.insert(QStringLiteral("genres"), QStringLiteral("Action, Comedy،Drama"));
            o.insert(QStringLiteral("cast"), castNames.first().toString() + QStringLiteral(" , ") + castNames.at(1).toString() + QStringLiteral("، ") + castNames.at(2).toString());
            o.insert(QStringLiteral("is_trending"), true);
            o.insert(QStringLiteral("views_count"), QStringLiteral("1200"));
            // Comes after the rules above that may have written `country`, so that in this record
            // the country can be found under production_country alone.
            o.remove(QStringLiteral("country"));
            o.insert(QStringLiteral("production_country"), QStringLiteral("USA/France"));
            o.insert(QStringLiteral("year"), t.year);
        }

        if (series) {
            for (int s = 1; s <= t.seasons; ++s) {
                for (int e = 1; e <= t.episodesPerSeason; ++e) {
                    // Episodes with their own subtitle file alternate with episodes without one.
                    const QString sub = e % 2 == 1 ? QStringLiteral("/subtitles/episode-%1.%2").arg(episodeId).arg(e % 3 == 0 ? QStringLiteral("vtt") : QStringLiteral("srt")) : QString();
                    // The month of the air date is season plus episode, capped at 12 so that the
                    // date stays valid: season 2, episode 3 gives May. Every fourth episode of a
                    // season has an empty title, and the odd ones have a subtitle file.
                    const QJsonObject ep{
                        {QStringLiteral("id"), episodeId},
                        {QStringLiteral("movie_id"), t.id},
                        {QStringLiteral("season_number"), s},
                        {QStringLiteral("episode_number"), e},
                        {QStringLiteral("title"), e % 4 == 0 ? QString() : S("قسمت %1").arg(e)},
                        {QStringLiteral("description"), S("فصل %1، قسمت %2 از «%3»").arg(s).arg(e).arg(t.persianTitle)},
                        {QStringLiteral("duration"), 45},
                        {QStringLiteral("duration_seconds"), 600},
                        {QStringLiteral("video_url"), QStringLiteral("/media/episode.mp4?e=%1").arg(episodeId)},
                        {QStringLiteral("subtitle_url"), sub},
                        {QStringLiteral("thumbnail"), QStringLiteral("/images/episode/%1.jpg").arg(episodeId)},
                        {QStringLiteral("air_date"), QStringLiteral("%1-%2-01").arg(t.year).arg(qMin(12, s + e), 2, 10, QLatin1Char('0'))},
                    };
                    QJsonObject stored = ep;
                    if (t.id == AnimeSeries && s == 2) {
                        // An older shape the server still sends for some seasons: "number"
                        // instead of "episode_number" (and the season as "season", in reverse).
                        stored.remove(QStringLiteral("episode_number"));
                        stored.insert(QStringLiteral("number"), e);
                    }
                    // The columns keep the season and episode numbers even where the JSON uses the
                    // older key, so sorting in SQL works for these episodes as well.
                    insEpisode.add({episodeId, t.id, s, e, json(stored)});
                    if (t.links) {
                        // A links row belongs either to an episode or to a title, and the other id
                        // is NULL. These two belong to the episode; the film branch below fills
                        // title_id instead.
                        insLink.add({QVariant(), episodeId, json(QJsonObject{{QStringLiteral("quality"), QStringLiteral("1080p WEB-DL")},
                                                                              {QStringLiteral("url"), QStringLiteral("/media/episode.mp4?e=%1&q=1080").arg(episodeId)},
                                                                              {QStringLiteral("type"), QString()},
                                                                              {QStringLiteral("size"), QStringLiteral("420 MB")}})});
                        insLink.add({QVariant(), episodeId, json(QJsonObject{{QStringLiteral("quality"), QStringLiteral("720p Dubbed")},
                                                                              {QStringLiteral("url"), QStringLiteral("/media/episode.mp4?e=%1&v=dubbed&q=720").arg(episodeId)},
                                                                              {QStringLiteral("type"), QStringLiteral("watch")},
                                                                              {QStringLiteral("size"), QStringLiteral("250 MB")}})});
                    }
                    // Advances for each episode, with or without links, so the ids have no gaps.
                    ++episodeId;
                    ++totalEpisodes;
                }
            }
            o.insert(QStringLiteral("total_episodes"), totalEpisodes);
            o.insert(QStringLiteral("seasons_count"), t.seasons);
        } else if (t.links) {
            // A film with links but no address of its own falls back to the feature clip;
            // otherwise its links would begin with a bare query string.
            const QString video = t.video.isEmpty() ? QStringLiteral("/media/feature.mp4") : t.video;
            // A film gets three sources, told apart by the v and q parameters, and among them the
            // type is empty, "watch" and "download" once each.
            insLink.add({t.id, QVariant(), json(QJsonObject{{QStringLiteral("quality"), QStringLiteral("1080p BluRay")},
                                                             {QStringLiteral("url"), video + QStringLiteral("?t=%1&v=original&q=1080").arg(t.id)},
                                                             {QStringLiteral("type"), QString()},
                                                             {QStringLiteral("size"), QStringLiteral("1.8 GB")}})});
            insLink.add({t.id, QVariant(), json(QJsonObject{{QStringLiteral("quality"), QStringLiteral("720p WEB-DL")},
                                                             {QStringLiteral("url"), video + QStringLiteral("?t=%1&v=dubbed&q=720").arg(t.id)},
                                                             {QStringLiteral("type"), QStringLiteral("watch")},
                                                             {QStringLiteral("size"), QStringLiteral("900 MB")}})});
            insLink.add({t.id, QVariant(), json(QJsonObject{{QStringLiteral("quality"), QStringLiteral("480p SoftSub")},
                                                             {QStringLiteral("url"), video + QStringLiteral("?t=%1&v=softsub&q=480").arg(t.id)},
                                                             {QStringLiteral("type"), QStringLiteral("download")},
                                                             {QStringLiteral("size"), QStringLiteral("350 MB")}})});
        }
        // All three names in lower case, so that one column can match the Persian, the Latin and
        // the original title. Text compared with it case-sensitively has to be lowered too.
        const QString search = (t.title + QLatin1Char(' ') + t.persianTitle + QLatin1Char(' ') + t.originalTitle).toLower();
        // Written after the title's episodes because the JSON includes total_episodes, counted in
        // the loop above. The kind column says anime for films and series alike, so is_series is
        // what tells them apart. The genres column holds English keys joined by a comma: title 20
        // has "Action,Adventure".
        insTitle.add({t.id, t.anime ? QStringLiteral("anime") : t.kind, series ? 1 : 0, t.anime ? 1 : 0, t.year, t.views, t.rating,
                      t.id, t.updatedSeq, t.trending ? 1 : 0, t.isNew ? 1 : 0, search,
                      S(ga.en) + QLatin1Char(',') + S(gb.en), json(o)});
    }

    insTitle.flush();
    insEpisode.flush();
    insLink.flush();
    insCast.flush();
    addTitlePageSamples(db);

    // --- Social state ---------------------------------------------------------------------------
    Prepared insComment(db, QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, rating, has_spoiler, is_pinned, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const int commentedTitles = qMin(titleCount, 40);
    // Title 1 has to come first in a still empty comments table: its first comment then gets id 1
    // and the reply id 2, the pair that the reply notification below names.
    for (int t = 1; t <= commentedTitles; ++t) {
        // The first four titles get four comments without using a draw; the others get none to
        // three.
        const int n = t <= 4 ? 4 : rng.below(4);
        for (int k = 0; k < n; ++k) {
            const qint64 author = 1 + rng.below(userCount);
            const int textIndex = rng.below(int(countOf(kCommentTexts)));
            const bool spoiler = textIndex == 8;
            // Values in braces are evaluated from left to right, so the rating is drawn before the
            // age. Ratings run from 1.0 to 5.0 in halves and ages from one minute to 60 days. The
            // first comment of title 1 is the pinned one.
            const qint64 id = insComment.run({t, author, QVariant(), S(kCommentTexts[textIndex]), double(rng.between(2, 10)) / 2.0,
                                              spoiler ? 1 : 0, (t == 1 && k == 0) ? 1 : 0, now - rng.between(60, 60 * 86400)});
            if (k % 2 == 0) {
                // The comments at k = 0 and 2 get a reply, attached through the id that the insert
                // has just returned.
                const qint64 reply = insComment.run({t, 1 + rng.below(userCount), id, S("موافقم!"), 0.0, 0, 0, now - rng.between(30, 3600)});
                if (t <= 2) // a reply to the reply
                    insComment.run({t, author, reply, S("ممنون از نظرت"), 0.0, 0, 0, now - 20});
            }
            // The limit is drawn anew on each pass, so likes thin out: the first pass happens 3
            // times in 4, a second then 2 in 4, a third 1 in 4, and a fourth cannot, since
            // below(4) never exceeds 3.
            for (int l = 0; l < rng.below(4); ++l)
                db.exec(QStringLiteral("INSERT OR IGNORE INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {id, 1 + rng.below(userCount)});
        }
    }

    // Has to follow the titles, because it counts them to see whether its two exist and skips its
    // inserts otherwise. It also has to follow the loop above, whose first comments need ids 1 and
    // 2.
    addCommentsWatchSamples(db);

    // Follows: demo follows a few, a few follow demo; two requests wait for answers.
    const QList<QPair<int, int>> follows = {{1, 2}, {1, 4}, {1, 6}, {1, 7}, {2, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {2, 6}, {12, 1}, {3, 2}, {4, 2}};
    // The first number follows the second. Demo follows users 2, 4, 6 and 7 and is followed by 2,
    // 5, 6, 7 and 12, so three of these ties run both ways.
    for (const auto &f : follows)
        db.exec(QStringLiteral("INSERT INTO follows (follower_id, following_id, status, created_at) VALUES (?, ?, 'accepted', ?)"), {f.first, f.second, now - 86400 * 5});
    // Users 9 and 10 are waiting for demo's answer, and demo in turn is waiting for ali, user 3,
    // whose account is private.
    db.exec(QStringLiteral("INSERT INTO follows (follower_id, following_id, status, created_at) VALUES (9, 1, 'pending', ?), (10, 1, 'pending', ?), (1, 3, 'pending', ?)"),
            {now - 7200, now - 3600, now - 600});

    // Favourites and watch state of the demo user.
    for (int t : {1, 4, 6, 8})
        db.exec(QStringLiteral("INSERT INTO favorites (user_id, title_id, created_at) VALUES (1, ?, ?)"), {t, now - t * 1000});
    for (int a : {1, 2, 4})
        db.exec(QStringLiteral("INSERT INTO actor_favorites (user_id, actor_id, created_at) VALUES (1, ?, ?)"), {a, now - a * 1000});
    // The smallest id is the first episode of the first season, because the ids were handed out in
    // season and episode order.
    const qint64 firstEpisodeOf4 = db.count(QStringLiteral("SELECT MIN(id) FROM episodes WHERE title_id = 4"));
    const qint64 firstEpisodeOf6 = db.count(QStringLiteral("SELECT MIN(id) FROM episodes WHERE title_id = 6"));
    // An episode_id of 0 marks a film. In title 4 the first episode is finished, 20 of 20, and the
    // second stands at 4 of 20 with a later time, so the series goes on there. Title 9 stands at
    // 19 of 20, which is 95 %. The bound values alternate between episode ids and times, in the
    // order of the placeholders.
    db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at) VALUES"
                           " (1, 1, 0, 72, 180, '1080p BluRay', ?), (1, 4, ?, 4, 20, '1080p WEB-DL', ?), (1, 4, ?, 20, 20, '1080p WEB-DL', ?),"
                           " (1, 6, ?, 8, 20, '720p Dubbed', ?), (1, 9, 0, 19, 20, '1080p BluRay', ?)"),
            {now - 3600, firstEpisodeOf4 + 1, now - 1800, firstEpisodeOf4, now - 7200, firstEpisodeOf6, now - 86400, now - 600});
    // Continue watching of feature length for the home row: three movies part-way (one nearly
    // done, so the row leaves it out) and two series with several episodes each.
    {
        // Ids above 10 keep clear of the titles that already have progress from the insert above.
        // A small catalogue may return fewer rows than asked for, so the loops below stop at what
        // was found.
        const QJsonArray movies = db.rows(QStringLiteral("SELECT id FROM titles WHERE is_series = 0 AND id > 10 ORDER BY id LIMIT 4"));
        const QJsonArray series = db.rows(QStringLiteral("SELECT t.id FROM titles t WHERE t.is_series = 1 AND t.id > 10 AND"
                                                         " (SELECT COUNT(*) FROM episodes e WHERE e.title_id = t.id) >= 3 ORDER BY t.id LIMIT 2"));
        // Position and duration in seconds. The last film has 5800 - 5000 = 800 s left, the one
        // before it 1000 s.
        const qint64 spots[][2] = {{1325, 5400}, {3000, 6000}, {4800, 5800}, {5000, 5800}};
        for (int i = 0; i < movies.size() && i < 4; ++i)
            db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at) VALUES (1, ?, 0, ?, ?, '1080p WEB-DL', ?)"),
                    {movies.at(i).toObject().value(QStringLiteral("id")).toInteger(), spots[i][0], spots[i][1], now - 5400 - i * 9000});
        const qint64 episodeSpots[][2] = {{600, 2700}, {1200, 1500}, {900, 2700}};
        for (int s = 0; s < series.size(); ++s) {
            const qint64 title = series.at(s).toObject().value(QStringLiteral("id")).toInteger();
            // LIMIT 3 matches the three entries of episodeSpots. Raising it alone would let the
            // loop read past the end of the array.
            const QJsonArray eps = db.rows(QStringLiteral("SELECT id FROM episodes WHERE title_id = ? ORDER BY season_number, episode_number LIMIT 3"), {title});
            for (int e = 0; e < eps.size(); ++e)
                db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at) VALUES (1, ?, ?, ?, ?, '720p', ?)"),
                        {title, eps.at(e).toObject().value(QStringLiteral("id")).toInteger(), episodeSpots[e][0], episodeSpots[e][1], now - 2700 - s * 20000 - e * 3000});
        }

        // Older rows that meet each of the client's rules once: a series with three unfinished
        // episodes and a fourth at 95 % (350 s left, so only the percentage ends it), a series
        // whose episodes are all finished although its newest stays under the server's 95 %, a
        // film with exactly 900 s left, a film at 0 of 0 s, and a film part-way.
        QList<qint64> taken;
        for (const QJsonValue &v : series)
            taken << v.toObject().value(QStringLiteral("id")).toInteger();
        // Four episodes are required because each series in laterSpots has four entries. Series in
        // `taken` are passed over, so that no episode receives a second progress row.
        const QJsonArray moreSeries = db.rows(QStringLiteral("SELECT t.id FROM titles t WHERE t.is_series = 1 AND t.id > 10 AND"
                                                             " (SELECT COUNT(*) FROM episodes e WHERE e.title_id = t.id) >= 4 ORDER BY t.id"));
        QList<qint64> picked;
        for (const QJsonValue &v : moreSeries) {
            const qint64 id = v.toObject().value(QStringLiteral("id")).toInteger();
            if (!taken.contains(id) && picked.size() < 2)
                picked << id;
        }
        // In the first series 6650 of 7000 is exactly 95 %. In the second the newest row, 1250 of
        // 1500, is about 83 % with 250 s left, and the older two have 250 s and 100 s left.
        const qint64 laterSpots[][4][2] = {{{1500, 2700}, {700, 2600}, {300, 2400}, {6650, 7000}},
                                           {{1250, 1500}, {2450, 2700}, {2600, 2700}, {0, 0}}};
        for (int s = 0; s < picked.size(); ++s) {
            const QJsonArray eps = db.rows(QStringLiteral("SELECT id FROM episodes WHERE title_id = ? ORDER BY season_number, episode_number LIMIT 4"), {picked.at(s)});
            for (int e = 0; e < eps.size(); ++e) {
                // A duration of 0 in this table means that the episode gets no progress row at
                // all.
                if (laterSpots[s][e][1] == 0)
                    continue;
                db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at) VALUES (1, ?, ?, ?, ?, '1080p WEB-DL', ?)"),
                        {picked.at(s), eps.at(e).toObject().value(QStringLiteral("id")).toInteger(), laterSpots[s][e][0], laterSpots[s][e][1],
                         now - 2 * 86400 - s * 86400 - e * 3600});
            }
        }
        // Same filter and order as the first film query, so OFFSET 4 skips exactly the films that
        // already have a row.
        const QJsonArray moreMovies = db.rows(QStringLiteral("SELECT id FROM titles WHERE is_series = 0 AND id > 10 ORDER BY id LIMIT 3 OFFSET 4"));
        // 5400 - 4500 leaves the 900 s. The {0, 0} film does get a row, unlike such a pair in
        // laterSpots, because this loop has no check for it.
        const qint64 movieSpots[][2] = {{4500, 5400}, {0, 0}, {2000, 6000}};
        for (int i = 0; i < moreMovies.size() && i < 3; ++i)
            db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at)"
                                   " VALUES (1, ?, 0, ?, ?, '720p', ?)"),
                    {moreMovies.at(i).toObject().value(QStringLiteral("id")).toInteger(), movieSpots[i][0], movieSpots[i][1],
                     now - 86400 - i * 7200});
    }

    // Playlists.
    Prepared insPlaylist(db, QStringLiteral("INSERT INTO playlists (user_id, name, bio, cover, created_at) VALUES (?, ?, ?, ?, ?)"));
    const char *const playlistNames[] = {"بهترین‌های علمی-تخیلی", "شب‌های زمستان", "انیمه‌های محبوب", "Weekend picks", "برای دیدن با خانواده", "کلاسیک‌ها", "سریال‌های کوتاه", "پیشنهاد منتقدها"};
    // The first three lists are demo's. From i = 3 on the owner is 1 + (i * 5) % 12, which gives
    // users 4, 9, 2, 7 and 12. A larger i means a newer list.
    for (int i = 0; i < int(countOf(playlistNames)); ++i) {
        const qint64 owner = i < 3 ? 1 : 1 + (i * 5) % userCount;
        const qint64 id = insPlaylist.run({owner, S(playlistNames[i]), i % 2 ? S("فهرستی از عنوان‌های دیدنی") : QString(),
                                           i % 3 == 2 ? QString() : QStringLiteral("/images/playlist/%1.jpg").arg(i + 1), now - (20 - i) * 86400});
        // Three to ten items. With 15 titles, k = 0 and k = 3 pick the same title, since 3 * 5
        // wraps round to 0; the OR IGNORE below is there for such repeats.
        const int items = 3 + (i * 3) % 8;
        for (int k = 0; k < items; ++k)
            db.exec(QStringLiteral("INSERT OR IGNORE INTO playlist_items (playlist_id, title_id, position) VALUES (?, ?, ?)"), {id, 1 + (i * 7 + k * 5) % titleCount, k});
        // Demo likes two lists of other users, the ones at i = 4 and i = 6.
        if (owner != 1 && i % 2 == 0)
            db.exec(QStringLiteral("INSERT INTO playlist_likes (playlist_id, user_id) VALUES (?, 1)"), {id});
        db.exec(QStringLiteral("INSERT OR IGNORE INTO playlist_likes (playlist_id, user_id) VALUES (?, ?)"), {id, 1 + (i + 3) % userCount});
    }

    // More playlists, older than the ones above, so that the profile tabs meet a long list: demo
    // ends with 7, sara with 11 (kaveh, like most users, has none). Their covers come as
    // absolute addresses of this server, as origin-relative paths, or not at all; the first
    // holds no title.
    {
        const char *const extraNames[] = {"اکشن‌های نفس‌گیر", "مستندهای طبیعت", "فیلم‌های دهه ۹۰", "کمدی‌های آخر هفته",
                                          "Space operas", "سفر در زمان", "جنایی و معمایی", "انیمیشن‌های خانوادگی",
                                          "شاهکارهای سیاه و سفید", "سریال‌های یک‌فصلی", "موسیقی و فیلم", "Hidden gems",
                                          "برای شب‌های بی‌خوابی", "ورزشی‌ها"};
        for (int j = 0; j < int(countOf(extraNames)); ++j) {
            const qint64 owner = j < 4 ? 1 : 2;
            // The cover starts out empty because its address contains the row's id, which is known
            // only after the insert; the UPDATE below fills it in.
            const qint64 id = insPlaylist.run({owner, S(extraNames[j]), j % 3 == 1 ? S("فهرستی که هر هفته بزرگ‌تر می‌شود") : QString(),
                                               QString(), now - (30 + j) * 86400});
            QString cover;
            // By j % 4: 0 gives an {origin} address, 1 and 2 a path from the root, and 3 leaves
            // the cover empty.
            if (j % 4 == 0)
                cover = QStringLiteral("{origin}/images/playlist/%1.jpg").arg(id);
            else if (j % 4 != 3)
                cover = QStringLiteral("/images/playlist/%1.jpg").arg(id);
            db.exec(QStringLiteral("UPDATE playlists SET cover = ? WHERE id = ?"), {cover, id});
            // Between 0 and 8 items. j = 9 comes out at 0 just as j = 0 does, 45 being a multiple
            // of 9, so demo and sara have one empty list each.
            const int items = (j * 5) % 9;
            for (int k = 0; k < items; ++k)
                db.exec(QStringLiteral("INSERT OR IGNORE INTO playlist_items (playlist_id, title_id, position) VALUES (?, ?, ?)"), {id, 1 + (j * 11 + k * 3) % titleCount, k});
            for (int l = 0; l < j % 5; ++l) {
                // Owners do not like their own lists. At j = 11 the one candidate is 1 + 13 % 12 =
                // 2, sara herself, so that list gets no like here.
                const qint64 liker = 1 + (j + l * 3 + 2) % userCount;
                if (liker != owner)
                    db.exec(QStringLiteral("INSERT OR IGNORE INTO playlist_likes (playlist_id, user_id) VALUES (?, ?)"), {id, liker});
            }
        }
    }

    // Reels: vertical clips, some tied to a title, one unpublished.
    Prepared insReel(db, QStringLiteral("INSERT INTO reels (user_id, title_id, caption, video_url, thumbnail, duration, is_published, views, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Prepared insReelComment(db, QStringLiteral("INSERT INTO reel_comments (reel_id, user_id, parent_id, text, is_pinned, created_at) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < 14; ++i) {
        const qint64 owner = 1 + (i * 3) % userCount;
        // Reels 4, 8 and 12 have no title, and the fourteenth is the unpublished one. They are
        // three hours apart and the last is three hours old, so a higher id is newer.
        const qint64 id = insReel.run({owner, i % 4 == 3 ? QVariant() : QVariant(1 + (i * 5) % titleCount), S(kCaptions[i % countOf(kCaptions)]),
                                       QStringLiteral("/media/reel-%1.mp4").arg(1 + i % 3), QStringLiteral("/images/reel/%1.jpg").arg(i + 1), QStringLiteral("12"),
                                       i == 13 ? 0 : 1, 100 + i * 37, now - (14 - i) * 3 * 3600});
        // Up to four tries but at most three likes, because steps of 4 come back to the start
        // after three in a group of 12. At i = 4 the users are 5, 9, 1 and 5 again, and OR IGNORE
        // covers the repeat.
        for (int l = 0; l < i % 5; ++l)
            db.exec(QStringLiteral("INSERT OR IGNORE INTO reel_likes (reel_id, user_id) VALUES (?, ?)"), {id, 1 + (l * 4 + i) % userCount});
        if (i % 3 == 0)
            db.exec(QStringLiteral("INSERT INTO reel_saves (reel_id, user_id, created_at) VALUES (?, 1, ?)"), {id, now - i * 60});
        // `c` is kept as the parent of the reply after it. In an empty table the first reel gets
        // comments 1 to 3, with 2 answering 1, as the reel notifications below have it.
        if (i < 6) {
            const qint64 c = insReelComment.run({id, 1 + (i + 1) % userCount, QVariant(), S("خیلی خوب بود 👏"), i == 0 ? 1 : 0, now - 5000});
            insReelComment.run({id, 1 + (i + 2) % userCount, c, S("دقیقاً!"), 0, now - 4000});
            insReelComment.run({id, 1 + (i + 4) % userCount, QVariant(), QStringLiteral("Nice one"), 0, now - 3000});
        }
    }

    // Notifications of the demo user: one of each kind, some read. Their links name the kind
    // and the id in the path ("nivra://open/movie/1"), as the app reads them; a reply names
    // its parent comment (title 1's comment 2 answers its comment 1).
    struct Note
    {
        const char *type;
        // 0 means that no user stands behind the note; it is stored as NULL.
        qint64 actor;
        const char *title;
        const char *message;
        QString link;
        QJsonObject data;
        QString image;
        bool read;
    };
    // A parent comment id appears as text in the reel reply and as a number in the film reply, so
    // a reader has to accept both. The list runs from newest to oldest.
    const QList<Note> notes = {
        {"new_follower", 5, "دنبال‌کننده جدید", "شما را دنبال کرد", QStringLiteral("nivra://open/user/reza_film"), {}, {}, false},
        {"reel_like", 2, "پسندیدن ریل", "ریل شما را پسندید", QStringLiteral("nivra://open/reel/1"), QJsonObject{{QStringLiteral("reel_id"), 1}}, QStringLiteral("/images/reel/1.jpg"), false},
        {"reel_comment", 6, "نظر تازه روی ریل شما", "خیلی خوب بود 👏", QStringLiteral("nivra://open/reel/1"), QJsonObject{{QStringLiteral("reel_id"), 1}, {QStringLiteral("comment_id"), 1}}, QStringLiteral("/images/reel/1.jpg"), false},
        {"reel_comment_reply", 7, "پاسخ به نظر شما", "دقیقاً!", QStringLiteral("nivra://open/reel/1"), QJsonObject{{QStringLiteral("reel_id"), 1}, {QStringLiteral("comment_id"), 2}, {QStringLiteral("parent_comment_id"), QStringLiteral("1")}}, {}, true},
        {"reel_comment_like", 2, "پسندیدن نظر", "نظر شما را پسندید", QStringLiteral("nivra://open/reel/4"), QJsonObject{{QStringLiteral("comment_id"), 4}}, {}, true},
        {"movie_comment_reply", 4, "پاسخ به نظر شما", "موافقم!", QStringLiteral("nivra://open/movie/1"), QJsonObject{{QStringLiteral("comment_id"), 2}, {QStringLiteral("parent_comment_id"), 1}, {QStringLiteral("movie_id"), 1}}, {}, false},
        {"movie_comment_like", 12, "پسندیدن نظر", "نظر شما را پسندید", QStringLiteral("nivra://open/movie/2"), {}, {}, true},
        {"new_episode", 0, "قسمت تازه", "قسمت جدید «قصه‌های تهران» منتشر شد", QStringLiteral("nivra://open/movie/5"), QJsonObject{{QStringLiteral("movie_id"), 5}}, QStringLiteral("/images/poster/5.jpg"), false},
        {"recommendation", 0, "پیشنهاد امروز", "«Silent River» را از دست ندهید", QStringLiteral("nivra://open/movie/1"), {}, QStringLiteral("/images/poster/1.jpg"), false},
        {"system", 0, "به نیورا خوش آمدید", "", QString(), {}, {}, true},
        {"continue", 0, "ادامه تماشا", "«پادشاهی یخ‌زده» را از همان جا ادامه دهید", QStringLiteral("https://nivra.example/movie/4"), {}, {}, true},
    };
    // Ages triple from 60 seconds: the third note is 540 s old and the eleventh 3,542,940 s, about
    // 41 days.
    qint64 age = 60;
    for (const Note &n : notes) {
        db.exec(QStringLiteral("INSERT INTO notifications (user_id, type, title, message, actor_id, deep_link, data, image_url, is_read, created_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {S(n.type), S(n.title), S(n.message), n.actor > 0 ? QVariant(n.actor) : QVariant(), n.link, json(n.data), n.image, n.read ? 1 : 0, now - age});
        age *= 3;
    }

    // Sliders of the home page.
    const int sliderTitles[] = {1, 4, 5, 6, 8, 2};
    for (int i = 0; i < int(countOf(sliderTitles)); ++i) {
        const int t = sliderTitles[i];
        // The slider's texts are copied out of the stored record, so this has to come after the
        // titles were written.
        const QJsonObject title = QJsonDocument::fromJson(db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {t}).toString().toUtf8()).object();
        // The sixth slider gets an empty image address, so one entry has no picture of its own.
        db.exec(QStringLiteral("INSERT INTO sliders (title_id, title, description, image_url, position) VALUES (?, ?, ?, ?, ?)"),
                {t, title.value(QStringLiteral("title")).toString(), title.value(QStringLiteral("summary")).toString(),
                 i == 5 ? QString() : QStringLiteral("/images/slider/%1.jpg").arg(t), i});
    }

    addSocialListSamples(db);
    addPlaylistSamples(db);

    // `titles` records the count after clamping, not the one asked for. Since the version is part
    // of the same transaction, it appears together with the finished data or not at all.
    db.exec(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('seed', ?), ('titles', ?), ('sample_version', ?)"),
            {options.seed, titleCount, kVersion});
    db.commit();
}

} // namespace devserver
