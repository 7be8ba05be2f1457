#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class ServerConfig;

// Raised by Movie::fromJson when a key the record reads strictly holds a value of the wrong
// JSON type. It is not an ApiException: a list action that meets it fails as a whole.
class MovieFormatError : public std::runtime_error
{
public:
    explicit MovieFormatError(const QString &key, const QString &expected);
    [[nodiscard]] QString key() const { return m_key; }

private:
    QString m_key;
};

// The catalogue record: a movie, series or anime title; also a continue-watching row (progress,
// position, episode) and the carrier of a series' episode list. A value: variants are built
// by copying and changing fields.
//
// Reading is stricter than for other server maps: `id` and the texts must have the right
// JSON type (else MovieFormatError), `rating` and `progress` only take numbers, flags only
// true or the number 1. Counts may come as numbers or numeric texts.
struct Movie {
    qint64 id = 0;
    QString title;
    QString description;
    QString posterUrl;
    QString backdropUrl;
    double rating = 0.0;
    QString releaseDate;
    QString genre;
    qint64 duration = 0; // minutes
    QString director;
    QStringList cast;
    QString videoUrl;
    QString subtitleUrl;
    std::optional<QString> imdbScore;
    std::optional<QString> rottenScore;
    std::optional<QStringList> genres;
    std::optional<QString> country;
    std::optional<QString> language;
    std::optional<QString> writer;
    std::optional<QString> productionCompany;
    std::optional<QString> quality;
    std::optional<QString> audio;
    std::optional<QString> awards;
    std::optional<QStringList> subtitleLanguages;
    std::optional<QStringList> moods;
    std::optional<QString> aiScore;
    std::optional<QString> summary;
    std::optional<QString> year;
    bool isSeries = false;
    bool isTrending = false;
    bool isNewRelease = false;
    std::optional<qint64> totalEpisodes;
    bool isAiring = false;
    QStringList airingDays;
    QString airingTime;
    std::optional<QString> persianTitle;
    std::optional<QString> originalTitle;
    qint64 viewsCount = 0;
    double progress = 0.0; // percent, 0..100
    qint64 position = 0; // seconds
    qint64 durationSeconds = 0;
    std::optional<qint64> episodeId;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    std::optional<QString> episodeTitle;
    std::optional<QString> cwQuality;
    QList<QJsonObject> episodes;

    // Builds a record from a server map; media paths are made absolute against `server`.
    // Throws MovieFormatError.
    static Movie fromJson(const QJsonObject &json, const ServerConfig &server);

    // The form written to the preference caches (43 keys; see the .cpp for what is left out).
    [[nodiscard]] QJsonObject toJson() const;

    // A video URL, an episode list or at least one announced episode.
    [[nodiscard]] bool hasLinks() const;
    // `year`, else the first four characters of the release date, else empty.
    [[nodiscard]] QString displayYear() const;
    // The running time in Persian ("۲ ساعت و ۱۵ دقیقه").
    [[nodiscard]] QString formattedRuntime() const;

    // The first usable text among `keys`: a trimmed non-blank text, or the non-blank text
    // forms of a list joined by ", ".
    static std::optional<QString> pickFirstNonEmpty(const QJsonObject &json, const QStringList &keys);
    // A list of texts from a JSON list or from a text separated by "," or "،".
    static QStringList parseStringList(const QJsonValue &value, const QStringList &fallback = {});

    friend bool operator==(const Movie &, const Movie &) = default;
};

Q_DECLARE_METATYPE(Movie)
