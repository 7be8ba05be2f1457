#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The seasons and episodes of the watch page as the server sends them, read leniently, and the
// texts the page and its cards show.
namespace WatchSeasons {

// "seasons" of a get_movie_episodes answer (absent or not a list: none), each a map.
QList<QJsonObject> parseSeasons(const QJsonObject &answer);
// "season_number", else "season", as text ("" when neither).
QString seasonNumberText(const QJsonObject &season);
// "فصل ۲", or "فصل ?" without a number.
QString seasonLabel(const QJsonObject &season);
QList<QJsonObject> episodesOf(const QJsonObject &season);
// "id" as an integer or a text holding one; 0 otherwise.
qint64 episodeId(const QJsonObject &episode);
// "episode_number", else "number", as text ("" when neither).
QString episodeNumberText(const QJsonObject &episode);
// The integer in a number text; 0 when it holds none.
int numberOf(const QString &text);
// The selection kept within a list of `count` seasons.
int clampSeason(int selected, int count);

// The card's texts: the number ("?" without one) and the title ("قسمت " + number when empty)
// with Persian digits, and the runtime line ("" without a whole positive duration).
struct EpisodeTexts
{
    QString number;
    QString title;
    QString runtime;
};
EpisodeTexts episodeTexts(const QJsonObject &episode);

// What the link picker is opened with for an episode.
struct EpisodePick
{
    qint64 episodeId = 0;
    int seasonNumber = 0;
    int episodeNumber = 0;
    // "<title> فصل <s> قسمت <e>[ - <episode title>]": the episode's name in downloads and the player.
    QString label;
    // The same words as a line of the picker: right to left, the names isolated.
    QString line;
};
EpisodePick pickFor(const QString &titleName, const std::optional<QJsonObject> &season, const QJsonObject &episode);

// The season lists fetched in this process, by title id (shown at once on a reopen).
QHash<qint64, QList<QJsonObject>> &episodesCache();

} // namespace WatchSeasons

// The season download-all: the episodes with downloadable links, the versions they come in and
// the qualities of a version, and the link each episode gets for a chosen version and quality.
namespace SeasonDownload {

struct Entry
{
    qint64 episodeId = 0;
    int episodeNumber = 0;
    QString episodeNumberText;
    // Links whose type is not "watch", in the answer's order.
    QList<QJsonObject> links;
};
struct QualityOption
{
    QString quality;
    int count = 0;
};
struct Choice
{
    const Entry *entry = nullptr;
    QJsonObject link;
    bool exact = false;
};

// The entries of a season from its episodes and their link answers (episode id -> answer),
// sorted by episode number; episodes without an answer or a downloadable link are left out.
QList<Entry> entries(const QList<QJsonObject> &episodes, const QHash<qint64, QJsonObject> &answers);
// The version of a link: its category over its URL and quality.
QString categoryOf(const QJsonObject &link);
QStringList categories(const QList<Entry> &entries);
QList<QualityOption> qualitiesOf(const QList<Entry> &entries, const QString &category);
// One link per entry that has one of the category with a URL: the chosen quality, else the
// nearest (highest-scoring) one. In entry order.
QList<Choice> choose(const QList<Entry> &entries, const QString &category, const QString &quality);
// "<series> فصل <s> قسمت <e>"
QString downloadTitle(const QString &seriesTitle, const QString &seasonNumberText, const Entry &entry);
// The toast after starting: "دانلود ۸ قسمت از این فصل شروع شد" with the nearest-quality note
// when some started downloads were not of the chosen quality.
QString startedText(int started, int exact);

} // namespace SeasonDownload
