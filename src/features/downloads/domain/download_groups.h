#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// One card of the downloads list: a single title, or the episodes of one series.
struct DownloadGroup
{
    // "movie|<id>" for a title, "movie|episode:<id>" for an episode whose title does not read
    // as one, "series|<name>" or "series|id:<id>" for a series.
    QString key;
    QString title;
    QString posterUrl;
    QString backdropUrl;
    bool isSeries = false;
    // For a series, by season then episode.
    QList<QVariantMap> rows;

    // The mean of the rows' progress, each held to 0..1; 0 without rows.
    [[nodiscard]] double avgProgress() const;
    [[nodiscard]] int countOf(const QString &status) const;

    bool operator==(const DownloadGroup &) const = default;
};

// Ranks texts against a query: the indices of the texts that answer it, best first, equal
// answers in their given order; empty when none does.
using DownloadTextRanker = std::function<QList<int>(const QString &query, const QStringList &texts)>;

namespace DownloadGrouping {

enum Tab { InProgress = 0, Completed = 1, All = 2 };

// The engine's key of a row as text ("title:12", "episode:12"): a title and an episode may
// share a number, so the kind is always part of it.
QString rowKey(const QVariantMap &row);
// True for a row whose title reads as an episode ("<series> فصل <n> قسمت <m>").
bool isEpisodeTitle(const QVariantMap &row);
// True for an episode download, by the engine's kind or by its title.
bool isEpisodeRow(const QVariantMap &row);
// Lower case, without zero-width non-joiners, white space folded to one blank, trimmed.
QString normalizedName(const QString &name);

// The ranking used until the catalogue search's ranker is connected: texts that contain the
// query, ignoring case, zero-width non-joiners and white space, in their given order.
QList<int> plainRank(const QString &query, const QStringList &texts);

// The rows of a tab (newest first as given), ranked by the trimmed query when it is not empty;
// a query that answers nothing leaves the tab's rows as they are.
QList<QVariantMap> tabRows(const QList<QVariantMap> &rows, int tab, const QString &query,
                           const DownloadTextRanker &rank = {});

// The cards of the rows, in the order their first rows appear. `backdropOf` gives a title id's
// backdrop from the artwork already fetched (empty when unknown).
QList<DownloadGroup> groups(const QList<QVariantMap> &rows, const std::function<QString(qint64)> &backdropOf = {});

// The line under the tab bar, from every row.
struct Toolbar
{
    // Tab 1: the completed rows' count and total size.
    bool showSummary = false;
    int completedCount = 0;
    qint64 completedBytes = 0;
    // Tabs 0 and 2.
    bool startAll = false;
    bool stopAll = false;
};
Toolbar toolbar(const QList<QVariantMap> &rows, int tab);
// "<n> عنوان دانلودشده · <size>" in Persian digits.
QString summaryText(const Toolbar &toolbar);

// The series card's summary: "<n> در حال دانلود · <n> متوقف · <n> ناموفق · <n> کامل", the
// parts with a count only; "در صف" when none.
QString groupSummary(const DownloadGroup &group);

} // namespace DownloadGrouping
