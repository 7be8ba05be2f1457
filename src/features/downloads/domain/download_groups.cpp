/*
 * Filters, ranks and groups download rows into the cards of the list, and derives the toolbar and
 * summary texts from the same rows. Rows usually pass through tabRows first and its result goes to
 * groups, while toolbar needs the unfiltered rows. Parsed titles decide which rows form a series,
 * and normalizedName makes differently typed series names meet. Nothing is kept between calls;
 * status strings are the shared vocabulary of the tab filter, the toolbar and the counts.
 */
#include "download_groups.h"

#include "download_format.h"
#include "episode_title.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QHash>

#include <algorithm>
#include <optional>

using DownloadFormat::intOf;
using DownloadFormat::textOf;

double DownloadGroup::avgProgress() const
{
    if (rows.isEmpty())
        return 0;
    double sum = 0;
    // Clamping happens per row, so one overfull row cannot hide another's lag: 1.4 and 0.5 average
    // to 0.75. A row without progress adds 0 but still counts in the divisor.
    for (const QVariantMap &row : rows)
        sum += DownloadFormat::clampProgress(DownloadFormat::realOf(row, "progress"));
    return sum / double(rows.size());
}

int DownloadGroup::countOf(const QString &status) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [&](const QVariantMap &row) { return textOf(row, "status") == status; }));
}

namespace DownloadGrouping {

namespace {

// Statuses are compared exactly, case included. A status outside these five appears only in the
// All tab and in no count of groupSummary.
const QString kDownloading = QStringLiteral("downloading");
const QString kPaused = QStringLiteral("paused");
const QString kFailed = QStringLiteral("failed");
const QString kPending = QStringLiteral("pending");
const QString kCompleted = QStringLiteral("completed");

bool inTab(const QVariantMap &row, int tab)
{
    const QString status = textOf(row, "status");
    switch (tab) {
    case InProgress:
        return status == kDownloading || status == kPaused || status == kFailed || status == kPending;
    case Completed:
        return status == kCompleted;
    default:
        return true;
    }
}

// Case, zero-width non-joiners and every white space ignored.
QString folded(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(0x200C) || c.isSpace())
            continue;
        out.append(c.toLower());
    }
    return out;
}

} // namespace

QString rowKey(const QVariantMap &row)
{
    // Any kind other than "episode", a missing one included, is keyed as a title.
    const QString kind = textOf(row, "kind") == QLatin1String("episode") ? QStringLiteral("episode")
                                                                        : QStringLiteral("title");
    return kind + u':' + QString::number(intOf(row, "movie_id"));
}

bool isEpisodeTitle(const QVariantMap &row)
{
    return DownloadsEpisodes::parseEpisodeTitle(textOf(row, "title")).has_value();
}

bool isEpisodeRow(const QVariantMap &row)
{
    return textOf(row, "kind") == QLatin1String("episode") || isEpisodeTitle(row);
}

QString normalizedName(const QString &name)
{
    return DownloadedMedia::normTitle(name);
}

QList<int> plainRank(const QString &query, const QStringList &texts)
{
    QList<int> out;
    const QString q = folded(query);
    // An empty text is contained in every title, so a query made up of blanks or zero-width
    // non-joiners must stop here instead of matching everything.
    if (q.isEmpty())
        return out;
    for (int i = 0; i < texts.size(); ++i) {
        if (folded(texts.at(i)).contains(q))
            out.append(i);
    }
    return out;
}

QList<QVariantMap> tabRows(const QList<QVariantMap> &rows, int tab, const QString &query, const DownloadTextRanker &rank)
{
    QList<QVariantMap> kept;
    // The tab filter runs before ranking, so the ranker's indices refer to kept and not to rows.
    for (const QVariantMap &row : rows) {
        if (inTab(row, tab))
            kept.append(row);
    }
    const QString q = query.trimmed();
    if (q.isEmpty() || kept.isEmpty())
        return kept;
    QStringList texts;
    texts.reserve(kept.size());
    for (const QVariantMap &row : kept)
        texts.append(textOf(row, "title"));
    const QList<int> order = rank ? rank(q, texts) : plainRank(q, texts);
    QList<QVariantMap> ranked;
    QList<bool> taken(kept.size(), false);
    for (const int i : order) {
        // A ranker's answer is not trusted blindly: an index outside the list or given twice
        // would show a card twice or crash the view.
        if (i < 0 || i >= kept.size() || taken[i])
            continue;
        taken[i] = true;
        ranked.append(kept.at(i));
    }
    // An empty result covers both a ranker that found nothing and one whose indices were all
    // rejected above.
    return ranked.isEmpty() ? kept : ranked;
}

// Works in three steps: read each title and collect the ids per series name, assign rows to cards,
// then sort the episodes. The first step must finish before any key is built, because a later row
// can reveal a second series with the same name and so change the key of an earlier one.
QList<DownloadGroup> groups(const QList<QVariantMap> &rows, const std::function<QString(qint64)> &backdropOf)
{
    const auto backdrop = [&](qint64 id) { return backdropOf && id > 0 ? backdropOf(id) : QString(); };

    struct Read
    {
        std::optional<ParsedEpisodeTitle> episode;
        QString name;
        qint64 seriesId = 0;
    };
    QList<Read> read;
    read.reserve(rows.size());
    // Each normalised series name with its distinct series ids, in the order first seen.
    QHash<QString, QList<qint64>> idsByName;
    for (const QVariantMap &row : rows) {
        Read r;
        r.episode = DownloadsEpisodes::parseEpisodeTitle(textOf(row, "title"));
        r.seriesId = intOf(row, "series_id");
        if (r.episode) {
            r.name = normalizedName(r.episode->seriesTitle);
            // The entry is created even when the row has no series id, so the name is known with
            // an empty id list.
            QList<qint64> &ids = idsByName[r.name];
            if (r.seriesId > 0 && !ids.contains(r.seriesId))
                ids.append(r.seriesId);
        }
        read.append(r);
    }

    QList<DownloadGroup> out;
    QHash<QString, int> indexOfKey;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        const Read &r = read.at(i);
        QString key;
        if (!r.episode) {
            // An episode and a title may share a number, so 12 becomes "movie|episode:12" for one
            // and "movie|12" for the other.
            const bool episodeKind = textOf(row, "kind") == QLatin1String("episode");
            key = (episodeKind ? QStringLiteral("movie|episode:") : QStringLiteral("movie|"))
                  + QString::number(intOf(row, "movie_id"));
        } else {
            // Rows of one name with ids 0 and 5 share a name key, since a single id leaves no
            // doubt. With ids 0, 5 and 9 the name stands for two series: 5 and 9 get separate
            // cards, and the row without an id joins 5, the first seen.
            const QList<qint64> ids = idsByName.value(r.name);
            if (ids.size() <= 1)
                key = QStringLiteral("series|") + r.name;
            else
                key = QStringLiteral("series|id:") + QString::number(r.seriesId > 0 ? r.seriesId : ids.first());
        }
        const auto found = indexOfKey.constFind(key);
        // The map holds positions in out, not references, so they stay valid while out grows.
        // Title, poster and backdrop come from the card's first row; later rows add only
        // themselves.
        if (found != indexOfKey.cend()) {
            out[*found].rows.append(row);
            continue;
        }
        DownloadGroup g;
        g.key = key;
        g.isSeries = r.episode.has_value();
        if (g.isSeries) {
            g.title = r.episode->seriesTitle;
            // An episode row's own id is the episode's: asking the title details for it would put
            // an unrelated title's picture on the card, so a series without its id has no backdrop.
            g.backdropUrl = backdrop(r.seriesId);
        } else {
            g.title = textOf(row, "title");
            g.backdropUrl = isEpisodeRow(row) ? backdrop(r.seriesId) : backdrop(intOf(row, "movie_id"));
        }
        const QString poster = textOf(row, "poster_url");
        g.posterUrl = poster.isEmpty() ? g.backdropUrl : poster;
        g.rows.append(row);
        // Must run before the append: the current size is the position the new card is about to
        // take.
        indexOfKey.insert(key, int(out.size()));
        out.append(g);
    }

    // Episodes by season, then episode. Each title is read once, not at every comparison: the
    // screen groups all its rows on every reload while files stream in.
    for (DownloadGroup &g : out) {
        if (!g.isSeries || g.rows.size() < 2)
            continue;
        struct Place
        {
            int season = 0;
            int episode = 0;
            qsizetype row = 0;
        };
        QList<Place> places;
        places.reserve(g.rows.size());
        for (qsizetype i = 0; i < g.rows.size(); ++i) {
            const auto parsed = DownloadsEpisodes::parseEpisodeTitle(textOf(g.rows.at(i), "title"));
            places.append({parsed ? parsed->seasonNumber : 0, parsed ? parsed->episodeNumber : 0, i});
        }
        // Numbers are compared, not text, so episode 10 follows episode 2. The stable sort keeps
        // rows with the same season and episode in their given order.
        std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
            return a.season != b.season ? a.season < b.season : a.episode < b.episode;
        });
        QList<QVariantMap> sorted;
        sorted.reserve(g.rows.size());
        // Places refer to positions in the unsorted rows, so g.rows may be replaced only after
        // this copy is complete.
        for (const Place &p : std::as_const(places))
            sorted.append(g.rows.at(p.row));
        g.rows = std::move(sorted);
    }
    return out;
}

Toolbar toolbar(const QList<QVariantMap> &rows, int tab)
{
    Toolbar t;
    for (const QVariantMap &row : rows) {
        const QString status = textOf(row, "status");
        if (status == kCompleted) {
            ++t.completedCount;
            // A missing or negative file size adds 0, so it cannot shrink the total, though the
            // row is still counted.
            t.completedBytes = JsonRead::saturatingAdd(t.completedBytes, qMax<qint64>(0, intOf(row, "file_size")));
        } else if (status == kPaused || status == kFailed) {
            // One paused or failed row is enough to offer starting, and one downloading row to
            // offer stopping; both can be set together. Pending rows affect neither.
            t.startAll = true;
        } else if (status == kDownloading) {
            t.stopAll = true;
        }
    }
    // The loop sees the rows of all tabs, so the flags it set have to be cleared for the completed
    // tab. The count and bytes are filled in for every tab, but showSummary is set only here.
    if (tab == Completed) {
        t.showSummary = t.completedCount > 0;
        t.startAll = t.stopAll = false;
    }
    return t;
}

QString summaryText(const Toolbar &toolbar)
{
    return PersianUtils::toFaDigits(QString::number(toolbar.completedCount)) + QStringLiteral(" عنوان دانلودشده · ")
           + DownloadFormat::formatBytesFa(toolbar.completedBytes);
}

QString groupSummary(const DownloadGroup &group)
{
    const int d = group.countOf(kDownloading);
    const int p = group.countOf(kPaused);
    const int f = group.countOf(kFailed);
    const int c = group.countOf(kCompleted);
    QStringList parts;
    const auto add = [&](int n, const char *word) {
        if (n > 0)
            parts << PersianUtils::toFaDigits(QString::number(n)) + QString::fromUtf8(word);
    };
    // The order of these calls is the order of the parts. Three downloading rows and one failed
    // give "۳ در حال دانلود · ۱ ناموفق". Pending rows add no part, so a card with nothing else
    // falls back to the queue text.
    add(d, " در حال دانلود");
    add(p, " متوقف");
    add(f, " ناموفق");
    add(c, " کامل");
    return parts.isEmpty() ? QStringLiteral("در صف") : parts.join(QStringLiteral(" · "));
}

} // namespace DownloadGrouping
