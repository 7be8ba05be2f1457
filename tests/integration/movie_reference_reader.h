/*
 * Turns one title's JSON map into a Movie, key by key, through small readers that differ in how
 * they take a wrong type. The strict ones throw MovieFormatError, the lenient ones fall back to
 * zero, false or no value, and the text-form ones turn a value of any type into text. fromJson
 * decides which key gets which treatment, so changing a reader there changes which answers are
 * refused. The first refused key ends the whole read and no partly filled Movie comes back.
 */
#pragma once

// The title reader as it was before it was tuned for large catalogue answers, kept word for
// word: the tests read the same maps through both and compare every field.

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "foundation/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace reference_reader {

// Declared ahead because optionalList calls it before its definition; the default for the fallback
// may be given only once, so it stands here.
QStringList parseStringList(const QJsonValue &value, const QStringList &fallback = {});


// JSON numbers are all doubles here, so an integral double counts as an integer: the reader
// cannot tell 95 from 95.0 apart.
bool isIntegral(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The bound is 2^53, from where doubles no longer tell neighbouring integers apart: 2^53 + 1
    // would read as 2^53. It also keeps the callers' casts to qint64 in range.
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15;
}

// A missing key and a null both give 0, but a present value must be a whole number: 12.5 and the
// text "12" both throw.
qint64 strictInt(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!isIntegral(v))
        throw MovieFormatError(QString(key), QStringLiteral("an integer"));
    return static_cast<qint64>(v.toDouble());
}

QString strictText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw MovieFormatError(QString(key), QStringLiteral("a text"));
    return v.toString();
}

// Unlike strictText, keeps a missing or null key apart from an empty text: "" comes back as a
// present, empty value.
std::optional<QString> strictOptionalText(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw MovieFormatError(QString(key), QStringLiteral("a text"));
    return v.toString();
}

// Never throws: lists and maps become compact JSON, so [1, "a"] gives [1,"a"] as text, while null
// and undefined give an empty text.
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

std::optional<QString> textForm(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return textFormOf(v);
}

// Takes numbers only: a text such as "7.5" gives 0.0, unlike lenientInt, which does parse texts.
double number(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
}

// Accepts a whole number or a text holding one: 42 and " 42 " both give 42. The number 12.5, the
// text "12.5" and digits too large for 64 bits give no value, which keeps "unreadable" apart from
// a real 0.
std::optional<qint64> lenientIntOpt(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (isIntegral(v))
        return static_cast<qint64>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

qint64 lenientInt(const QJsonObject &json, QLatin1StringView key)
{
    return lenientIntOpt(json, key).value_or(0);
}

// Only true and the number 1 count as set; 2, "1" and "true" all read as false.
bool flag(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1.0;
    return false;
}

// Only a missing or null key gives no value. A present value of an unfit type, such as 5, gives a
// present but empty list through the empty fallback.
std::optional<QStringList> optionalList(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return parseStringList(v, {});
}

// The order of the keys is their priority. Blank texts, lists with nothing to show and values of
// other types are passed over: with "country" blank and "countries" holding ["IR", "US"], the
// result is "IR, US".
std::optional<QString> pickFirstNonEmpty(const QJsonObject &json, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue v = json.value(key);
        if (v.isString()) {
            const QString t = v.toString().trimmed();
            if (!t.isEmpty())
                return t;
        } else if (v.isArray()) {
            QStringList parts;
            for (const QJsonValue &e : v.toArray()) {
                const QString t = textFormOf(e);
                // The trim only decides whether an element counts; what is joined keeps its own
                // spaces, whereas a plain text above is returned trimmed.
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

// The fallback is used only for an empty text or a value that is neither text nor list; an empty
// list, or a text of nothing but commas, gives an empty result instead.
QStringList parseStringList(const QJsonValue &value, const QStringList &fallback)
{
    if (value.isArray()) {
        QStringList out;
        for (const QJsonValue &e : value.toArray()) {
            const QString t = textFormOf(e);
            // Drops only empty elements, null among them; an element of spaces stays, unlike a
            // blank part of a comma-separated text.
            if (!t.isEmpty())
                out.append(t);
        }
        return out;
    }
    if (value.isString() && !value.toString().isEmpty()) {
        QStringList out;
        QString part;
        const QString text = value.toString();
        for (QChar c : text) {
            // Splits at the Latin comma and at the Arabic one (U+060C). "Drama, ,Crime" gives
            // "Drama" and "Crime", as the blank part between is dropped.
            if (c == QLatin1Char(',') || c == QChar(0x060C)) {
                if (!part.trimmed().isEmpty())
                    out.append(part.trimmed());
                part.clear();
            } else {
                part.append(c);
            }
        }
        // The last part has no comma after it to push it out, so it is added here.
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
        return out;
    }
    return fallback;
}

// The order of the reads decides which key the error names when several are bad: with both "id"
// and "title" of a wrong type, it is "id".
Movie fromJson(const QJsonObject &json, const ServerConfig &server)
{
    Movie m;
    m.id = strictInt(json, QLatin1StringView("id"));
    m.title = strictText(json, QLatin1StringView("title"));
    m.description = strictText(json, QLatin1StringView("description"));
    m.posterUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("poster_url")));
    m.backdropUrl = server.absoluteMediaUrl(strictText(json, QLatin1StringView("backdrop_url")));
    m.rating = number(json, QLatin1StringView("rating"));
    m.releaseDate = strictText(json, QLatin1StringView("release_date"));
    m.genre = strictText(json, QLatin1StringView("genre"));
    // A text works here too: "95" gives 95, but "95 min" gives 0 rather than an error.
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
    m.country = pickFirstNonEmpty(json, countryKeys);
    if (!m.country) {
        // Reached when none of the four keys gave anything to show. A blank "country" is then kept
        // as it came, untrimmed, and a missing or null one leaves the field without a value. Any
        // other type throws, an empty list included, though a number under "country" is let
        // through when a later key such as "origin_country" has a text.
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
    // Kept optional so that an unknown count differs from 0; viewsCount and position below make no
    // such difference.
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

    // Episodes stay raw JSON objects in the order they came. Entries that are no objects are
    // skipped, and an "episodes" that is no list adds nothing; neither is an error.
    const QJsonValue episodes = json.value(QLatin1StringView("episodes"));
    if (episodes.isArray()) {
        for (const QJsonValue &e : episodes.toArray()) {
            if (e.isObject())
                m.episodes.append(e.toObject());
        }
    }
    return m;
}

} // namespace reference_reader
