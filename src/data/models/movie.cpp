#include "movie.h"

#include "core/services/app_services.h"
#include "core/services/server_config.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>

#include <cmath>

MovieFormatError::MovieFormatError(const QString &key, const QString &expected)
    : std::runtime_error(QStringLiteral("Movie.fromJson: \"%1\" is not %2").arg(key, expected).toStdString())
    , m_key(key)
{
}

namespace
{

// JSON numbers are all doubles here, so an integral double counts as an integer: the reader
// cannot tell 95 from 95.0 apart.
bool isIntegral(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15;
}

qint64 strictInt(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!isIntegral(v))
        throw MovieFormatError(key, QStringLiteral("an integer"));
    return static_cast<qint64>(v.toDouble());
}

QString strictText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw MovieFormatError(key, QStringLiteral("a text"));
    return v.toString();
}

std::optional<QString> strictOptionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw MovieFormatError(key, QStringLiteral("a text"));
    return v.toString();
}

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

std::optional<QString> textForm(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return textFormOf(v);
}

double number(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
}

std::optional<qint64> lenientIntOpt(const QJsonObject &json, const QString &key)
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

qint64 lenientInt(const QJsonObject &json, const QString &key)
{
    return lenientIntOpt(json, key).value_or(0);
}

bool flag(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1.0;
    return false;
}

std::optional<QStringList> optionalList(const QJsonObject &json, const QString &key)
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

QString faDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return out;
}

} // namespace

std::optional<QString> Movie::pickFirstNonEmpty(const QJsonObject &json, const QStringList &keys)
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

QStringList Movie::parseStringList(const QJsonValue &value, const QStringList &fallback)
{
    if (value.isArray()) {
        QStringList out;
        for (const QJsonValue &e : value.toArray()) {
            const QString t = textFormOf(e);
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
            if (c == QLatin1Char(',') || c == QChar(0x060C)) {
                if (!part.trimmed().isEmpty())
                    out.append(part.trimmed());
                part.clear();
            } else {
                part.append(c);
            }
        }
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
        return out;
    }
    return fallback;
}

Movie Movie::fromJson(const QJsonObject &json)
{
    if (const AppServices *services = AppServices::instance())
        return fromJson(json, services->server());
    return fromJson(json, ServerConfig::fromEnvironment());
}

Movie Movie::fromJson(const QJsonObject &json, const ServerConfig &server)
{
    Movie m;
    m.id = strictInt(json, QStringLiteral("id"));
    m.title = strictText(json, QStringLiteral("title"));
    m.description = strictText(json, QStringLiteral("description"));
    m.posterUrl = server.absoluteMediaUrl(strictText(json, QStringLiteral("poster_url")));
    m.backdropUrl = server.absoluteMediaUrl(strictText(json, QStringLiteral("backdrop_url")));
    m.rating = number(json, QStringLiteral("rating"));
    m.releaseDate = strictText(json, QStringLiteral("release_date"));
    m.genre = strictText(json, QStringLiteral("genre"));
    m.duration = lenientInt(json, QStringLiteral("duration"));
    m.director = strictText(json, QStringLiteral("director"));
    m.cast = parseStringList(json.value(QStringLiteral("cast")));
    m.videoUrl = server.absoluteMediaUrl(strictText(json, QStringLiteral("video_url")));
    m.subtitleUrl = server.absoluteMediaUrl(strictText(json, QStringLiteral("subtitle_url")));
    m.imdbScore = textForm(json, QStringLiteral("imdb_score"));
    m.rottenScore = textForm(json, QStringLiteral("rotten_score"));
    m.genres = optionalList(json, QStringLiteral("genres"));

    m.country = pickFirstNonEmpty(json,
                                  {QStringLiteral("country"), QStringLiteral("production_country"),
                                   QStringLiteral("origin_country"), QStringLiteral("countries")});
    if (!m.country) {
        const QJsonValue c = json.value(QStringLiteral("country"));
        if (c.isString())
            m.country = c.toString();
        else if (!c.isUndefined() && !c.isNull())
            throw MovieFormatError(QStringLiteral("country"), QStringLiteral("a text"));
    }

    m.language = strictOptionalText(json, QStringLiteral("language"));
    m.writer = strictOptionalText(json, QStringLiteral("writer"));
    m.productionCompany = strictOptionalText(json, QStringLiteral("production_company"));
    m.quality = strictOptionalText(json, QStringLiteral("quality"));
    m.audio = strictOptionalText(json, QStringLiteral("audio"));
    m.awards = strictOptionalText(json, QStringLiteral("awards"));
    m.subtitleLanguages = optionalList(json, QStringLiteral("subtitle_languages"));
    m.moods = optionalList(json, QStringLiteral("moods"));
    m.aiScore = textForm(json, QStringLiteral("ai_score"));
    m.summary = textForm(json, QStringLiteral("summary"));
    m.year = textForm(json, QStringLiteral("year"));
    m.isSeries = flag(json, QStringLiteral("is_series"));
    m.isTrending = flag(json, QStringLiteral("is_trending"));
    m.isNewRelease = flag(json, QStringLiteral("is_new_release"));
    m.totalEpisodes = lenientIntOpt(json, QStringLiteral("total_episodes"));
    m.isAiring = flag(json, QStringLiteral("is_airing"));
    m.airingDays = parseStringList(json.value(QStringLiteral("airing_days")), {});
    m.airingTime = strictText(json, QStringLiteral("airing_time"));
    m.persianTitle = textForm(json, QStringLiteral("persian_title"));
    m.originalTitle = textForm(json, QStringLiteral("original_title"));
    m.viewsCount = lenientInt(json, QStringLiteral("views_count"));
    m.progress = number(json, QStringLiteral("progress"));
    m.position = lenientInt(json, QStringLiteral("position"));
    m.durationSeconds = lenientInt(json, QStringLiteral("duration_seconds"));
    m.episodeId = lenientIntOpt(json, QStringLiteral("episode_id"));
    m.seasonNumber = lenientIntOpt(json, QStringLiteral("season_number"));
    m.episodeNumber = lenientIntOpt(json, QStringLiteral("episode_number"));
    m.episodeTitle = textForm(json, QStringLiteral("episode_title"));
    m.cwQuality = textForm(json, QStringLiteral("quality"));

    const QJsonValue episodes = json.value(QStringLiteral("episodes"));
    if (episodes.isArray()) {
        for (const QJsonValue &e : episodes.toArray()) {
            if (e.isObject())
                m.episodes.append(e.toObject());
        }
    }
    return m;
}

// Leaves out summary, year, is_trending, is_new_release, persian_title, original_title,
// views_count and the continue-watching quality: the caches that store this form never
// needed them, and a record read back keeps the same shape as before.
QJsonObject Movie::toJson() const
{
    QJsonArray eps;
    for (const QJsonObject &e : episodes)
        eps.append(e);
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
    return o;
}

bool Movie::hasLinks() const
{
    return !videoUrl.isEmpty() || !episodes.isEmpty() || totalEpisodes.value_or(0) >= 1;
}

QString Movie::displayYear() const
{
    if (year && !year->isEmpty())
        return *year;
    if (releaseDate.size() >= 4)
        return releaseDate.left(4);
    return {};
}

QString Movie::formattedRuntime() const
{
    if (duration < 1)
        return QStringLiteral("۰ دقیقه");
    const qint64 hours = duration / 60;
    const qint64 rest = duration % 60;
    if (hours == 0)
        return faDigits(QString::number(rest)) + QStringLiteral(" دقیقه");
    if (rest == 0)
        return faDigits(QString::number(hours)) + QStringLiteral(" ساعت");
    return faDigits(QString::number(hours)) + QStringLiteral(" ساعت و ") + faDigits(QString::number(rest))
        + QStringLiteral(" دقیقه");
}
