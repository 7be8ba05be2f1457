/*
 * Turns a catalogue record in JSON into a Movie and back. Movie::fromJson() reads each key through
 * a helper that sets how wrong input is met: the strict ones throw MovieFormatError, the lenient
 * ones fall back to zero, false or no value, and the text-form ones turn a value of another type
 * into text. Movie::toJson() writes the fields under the keys that fromJson() reads, with null for
 * an optional field that has no value. The remaining methods derive display values from the fields
 * already read.
 */
#include "movie.h"

#include "data/api/server_config.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QJsonDocument>

#include <cmath>

// The message is built for the base class, for example: Movie.fromJson: "id" is not an integer.
// The key is also kept by itself, so the field at fault can be known without parsing that message.
MovieFormatError::MovieFormatError(const QString &key, const QString &expected)
    : std::runtime_error(QStringLiteral("Movie.fromJson: \"%1\" is not %2").arg(key, expected).toStdString())
    , m_key(key)
{
}

namespace
{

// JSON numbers are all doubles here, so an integral double counts as an integer: the reader
// cannot tell 95 from 95.0 apart.
// Integers a JSON number carries exactly: the record is written back as JSON numbers, so one
// read from text beyond them would come back another value (or none).
constexpr qint64 kLargestExactInteger = 9007199254740992; // 2^53

// The bound is exclusive because 2^53 + 1 rounds to 2^53 as a double, so a value equal to the
// limit may stand for another integer. Staying below it also keeps the later cast to qint64 in
// range.
bool isIntegral(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < double(kLargestExactInteger);
}

// Absent and null both read as 0, so a caller cannot tell them from a real 0. A number in quotes
// such as "95" throws, and so does 95.5.
qint64 strictInt(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!isIntegral(v))
        throw MovieFormatError(QString(key), QStringLiteral("an integer"));
    return static_cast<qint64>(v.toDouble());
}

// Only absence and null are forgiven; a number or a list throws and ends the reading of the whole
// record.
QString strictText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw MovieFormatError(QString(key), QStringLiteral("a text"));
    return v.toString();
}

// Keeps a missing value apart from an empty text: null gives nullopt, "" gives an engaged optional
// holding "". toJson() preserves that difference.
std::optional<QString> strictOptionalText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw MovieFormatError(QString(key), QStringLiteral("a text"));
    return v.toString();
}

// Nested lists and objects become compact JSON, so their content survives as text instead of being
// dropped. Null and undefined give an empty text, which both list readers below skip.
QString textFormOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // An integral value keeps no ".0": the reader has already lost that distinction.
        return JsonRead::numberText(v.toDouble());
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Does not throw on any type, which suits keys whose value may come as a number in one record and
// as a text in another.
std::optional<QString> textForm(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return textFormOf(v);
}

// A number in quotes is not parsed here: "7.5" gives 0.0, unlike the integers read by
// lenientIntOpt().
double number(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
}

// Takes integral numbers and decimal text: 42 and " 42 " both give 42, while 42.5, "42.5" and
// "12abc" give no value.
std::optional<qint64> lenientIntOpt(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (isIntegral(v))
        return static_cast<qint64>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        // Text can hold integers that a double cannot, so parsed values get the same exclusive
        // bounds as isIntegral().
        if (ok && n > -kLargestExactInteger && n < kLargestExactInteger)
            return n;
    }
    return std::nullopt;
}

qint64 lenientInt(const QJsonObject &json, QLatin1StringView key)
{
    return lenientIntOpt(json, key).value_or(0);
}

// Only true and the number 1 count as set; 2, "true" and "1" all read as false.
bool flag(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1.0;
    return false;
}

// Null or absent stays nullopt, whereas [] gives an engaged, empty list; toJson() writes these as
// null and [] again.
std::optional<QStringList> optionalList(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return Movie::parseStringList(v);
}

QJsonValue optText(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue optInt(const std::optional<qint64> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue optList(const std::optional<QStringList> &v)
{
    return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Tries the keys in the given order, and a blank text or a list without usable entries passes the
// turn to the next key. Numbers, booleans and objects are passed over without an error. A text is
// returned trimmed.
std::optional<QString> Movie::pickFirstNonEmpty(const QJsonObject &json, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue v = json.value(key);
        if (v.isString()) {
            const QString t = v.toString().trimmed();
            if (!t.isEmpty())
                return t;
        } else if (v.isArray()) {
            const QJsonArray array = v.toArray();
            QStringList parts;
            parts.reserve(array.size());
            for (const QJsonValue &e : array) {
                const QString t = textFormOf(e);
                // Trimming serves only the blank test; the entry itself is kept as it came.
                // ["USA", "", "France"] gives "USA, France".
                if (!t.trimmed().isEmpty())
                    parts.append(t);
            }
            const QString joined = parts.join(QStringLiteral(", "));
            if (!joined.isEmpty())
                return joined;
        }
    }
    return std::nullopt;
}

// Accepts a JSON list or one text with separators. The fallback is returned for other types and
// for an empty text, but not for an empty list or a text of separators alone, which both give an
// empty list.
QStringList Movie::parseStringList(const QJsonValue &value, const QStringList &fallback)
{
    if (value.isArray()) {
        // Walked through a const list: a temporary one would be copied whole before the walk.
        const QJsonArray array = value.toArray();
        QStringList out;
        out.reserve(array.size());
        for (const QJsonValue &e : array) {
            QString t = textFormOf(e);
            // Only empty entries are dropped here; one made of blanks stays, unlike the trimmed
            // pieces of a text below.
            if (!t.isEmpty())
                out.append(std::move(t));
        }
        return out;
    }
    if (value.isString() && !value.toString().isEmpty()) {
        QStringList out;
        QString part;
        const QString text = value.toString();
        for (QChar c : text) {
            // Splits at the Latin comma and at U+060C, the Arabic comma used in Persian text.
            // "Drama, ,Crime" gives "Drama" and "Crime", since the blank piece between them is
            // skipped.
            if (c == QLatin1Char(',') || c == QChar(0x060C)) {
                if (!part.trimmed().isEmpty())
                    out.append(part.trimmed());
                part.clear();
            } else {
                part.append(c);
            }
        }
        // The last piece has no separator after it, so the loop has not stored it yet.
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
        return out;
    }
    return fallback;
}

// Throws MovieFormatError at the first strict key of a wrong type, so the caller gets a complete
// Movie or none. Callers that read lists of records have to decide whether one bad record ends the
// list.
Movie Movie::fromJson(const QJsonObject &json, const ServerConfig &server)
{
    Movie m;
    m.id = strictInt(json, QLatin1StringView("id"));
    m.title = strictText(json, QLatin1StringView("title"));
    m.description = strictText(json, QLatin1StringView("description"));
    // toJson() writes the resulting address under the same key, so a record read back from its own
    // output passes through absoluteMediaUrl() a second time.
    m.posterUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("poster_url")));
    m.backdropUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("backdrop_url")));
    m.rating = number(json, QLatin1StringView("rating"));
    m.releaseDate = strictText(json, QLatin1StringView("release_date"));
    m.genre = strictText(json, QLatin1StringView("genre"));
    m.duration = lenientInt(json, QLatin1StringView("duration"));
    m.director = strictText(json, QLatin1StringView("director"));
    m.cast = parseStringList(json.value(QLatin1StringView("cast")));
    m.videoUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("video_url")));
    m.subtitleUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("subtitle_url")));
    m.imdbScore = textForm(json, QLatin1StringView("imdb_score"));
    m.rottenScore = textForm(json, QLatin1StringView("rotten_score"));
    m.genres = optionalList(json, QLatin1StringView("genres"));

    static const QStringList countryKeys{QStringLiteral("country"), QStringLiteral("production_country"),
                                         QStringLiteral("origin_country"), QStringLiteral("countries")};
    // The order of countryKeys is the priority: a usable "country" wins over "countries". With
    // "country" blank and "countries" set to ["Iran", "France"], the result is "Iran, France".
    m.country = pickFirstNonEmpty(json, countryKeys);
    // Reached when no key gave a usable value. A blank "country" text is then kept untrimmed, null
    // or absence leaves the field without a value, and another type such as a number is refused.
    // The same number raises no error when a later key supplies the country.
    if (!m.country) {
        const QJsonValue c = json.value(QLatin1StringView("country"));
        if (c.isString())
            m.country = c.toString();
        else if (!c.isUndefined() && !c.isNull())
            throw MovieFormatError(QStringLiteral("country"), QStringLiteral("a text"));
    }

    m.language = strictOptionalText(json, QLatin1StringView("language"));
    m.writer = strictOptionalText(json, QLatin1StringView("writer"));
    m.productionCompany = strictOptionalText(json, QLatin1StringView("production_company"));
    m.quality = strictOptionalText(json, QLatin1StringView("quality"));
    m.audio = strictOptionalText(json, QLatin1StringView("audio"));
    m.awards = strictOptionalText(json, QLatin1StringView("awards"));
    m.subtitleLanguages = optionalList(json, QLatin1StringView("subtitle_languages"));
    m.moods = optionalList(json, QLatin1StringView("moods"));
    m.aiScore = textForm(json, QLatin1StringView("ai_score"));
    m.summary = textForm(json, QLatin1StringView("summary"));
    m.year = textForm(json, QLatin1StringView("year"));
    m.isSeries = flag(json, QLatin1StringView("is_series"));
    m.isTrending = flag(json, QLatin1StringView("is_trending"));
    m.isNewRelease = flag(json, QLatin1StringView("is_new_release"));
    // Stays without a value when absent or unreadable, so an unknown count differs from 0;
    // views_count below makes no such difference.
    m.totalEpisodes = lenientIntOpt(json, QLatin1StringView("total_episodes"));
    m.isAiring = flag(json, QLatin1StringView("is_airing"));
    m.airingDays = parseStringList(json.value(QLatin1StringView("airing_days")), {});
    m.airingTime = strictText(json, QLatin1StringView("airing_time"));
    m.persianTitle = textForm(json, QLatin1StringView("persian_title"));
    m.originalTitle = textForm(json, QLatin1StringView("original_title"));
    m.viewsCount = lenientInt(json, QLatin1StringView("views_count"));
    m.progress = number(json, QLatin1StringView("progress"));
    m.position = lenientInt(json, QLatin1StringView("position"));
    m.durationSeconds = lenientInt(json, QLatin1StringView("duration_seconds"));
    m.episodeId = lenientIntOpt(json, QLatin1StringView("episode_id"));
    m.seasonNumber = lenientIntOpt(json, QLatin1StringView("season_number"));
    m.episodeNumber = lenientIntOpt(json, QLatin1StringView("episode_number"));
    m.episodeTitle = textForm(json, QLatin1StringView("episode_title"));
    // The same key as `quality`, which has already refused anything but a text.
    m.cwQuality = m.quality;

    // Episodes are kept as raw JSON objects and not checked here. Entries that are not objects are
    // skipped, and a value that is not a list leaves the episodes empty.
    const QJsonValue episodes = json.value(QLatin1StringView("episodes"));
    if (episodes.isArray()) {
        const QJsonArray list = episodes.toArray();
        for (const QJsonValue &e : list) {
            if (e.isObject())
                m.episodes.append(e.toObject());
        }
    }
    return m;
}

// Leaves out summary, is_trending, is_new_release and the continue-watching quality: the
// caches that store this form never needed them. The Persian and original titles, the year and
// the view count are written: a title read back from a cache is searched and ranked by them.
// Cache entries written before they were carry none of the four and read as before.
QJsonObject Movie::toJson() const
{
    QJsonArray eps;
    for (const QJsonObject &e : episodes)
        eps.append(e);
    // A key added here must match the one fromJson() reads, or the value is lost on the way back.
    // Optional fields go through optText(), optInt() and optList(), which write an explicit null
    // that reads back as no value.
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("description"), description);
    o.insert(QStringLiteral("poster_url"), posterUrl);
    o.insert(QStringLiteral("backdrop_url"), backdropUrl);
    o.insert(QStringLiteral("rating"), rating);
    o.insert(QStringLiteral("release_date"), releaseDate);
    o.insert(QStringLiteral("genre"), genre);
    o.insert(QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("director"), director);
    o.insert(QStringLiteral("cast"), QJsonArray::fromStringList(cast));
    o.insert(QStringLiteral("video_url"), videoUrl);
    o.insert(QStringLiteral("subtitle_url"), subtitleUrl);
    o.insert(QStringLiteral("imdb_score"), optText(imdbScore));
    o.insert(QStringLiteral("rotten_score"), optText(rottenScore));
    o.insert(QStringLiteral("genres"), optList(genres));
    o.insert(QStringLiteral("country"), optText(country));
    o.insert(QStringLiteral("language"), optText(language));
    o.insert(QStringLiteral("writer"), optText(writer));
    o.insert(QStringLiteral("production_company"), optText(productionCompany));
    o.insert(QStringLiteral("quality"), optText(quality));
    o.insert(QStringLiteral("audio"), optText(audio));
    o.insert(QStringLiteral("awards"), optText(awards));
    o.insert(QStringLiteral("subtitle_languages"), optList(subtitleLanguages));
    o.insert(QStringLiteral("moods"), optList(moods));
    o.insert(QStringLiteral("ai_score"), optText(aiScore));
    o.insert(QStringLiteral("is_series"), isSeries);
    o.insert(QStringLiteral("total_episodes"), optInt(totalEpisodes));
    o.insert(QStringLiteral("is_airing"), isAiring);
    o.insert(QStringLiteral("airing_days"), QJsonArray::fromStringList(airingDays));
    o.insert(QStringLiteral("airing_time"), airingTime);
    o.insert(QStringLiteral("progress"), progress);
    o.insert(QStringLiteral("position"), position);
    o.insert(QStringLiteral("duration_seconds"), durationSeconds);
    o.insert(QStringLiteral("episode_id"), optInt(episodeId));
    o.insert(QStringLiteral("season_number"), optInt(seasonNumber));
    o.insert(QStringLiteral("episode_number"), optInt(episodeNumber));
    o.insert(QStringLiteral("episode_title"), optText(episodeTitle));
    o.insert(QStringLiteral("episodes"), eps);
    o.insert(QStringLiteral("persian_title"), optText(persianTitle));
    o.insert(QStringLiteral("original_title"), optText(originalTitle));
    o.insert(QStringLiteral("year"), optText(year));
    o.insert(QStringLiteral("views_count"), viewsCount);
    return o;
}

// An announced episode count is enough: a series with total_episodes 12 and an empty episode list
// still counts as having links. A missing count is taken as 0.
bool Movie::hasLinks() const
{
    return !videoUrl.isEmpty() || !episodes.isEmpty() || totalEpisodes.value_or(0) >= 1;
}

// The year text wins as it stands, without a check that it is a number. Otherwise the first four
// characters of the release date serve, so "2019-05-01" gives "2019"; a shorter date gives an
// empty text.
QString Movie::displayYear() const
{
    if (year && !year->isEmpty())
        return *year;
    if (releaseDate.size() >= 4)
        return releaseDate.left(4);
    return {};
}

// Formats the catalogue's duration field, not durationSeconds, and passes 0 on when the duration
// was missing or unreadable.
QString Movie::formattedRuntime() const
{
    return PersianUtils::formatRuntime(duration);
}
