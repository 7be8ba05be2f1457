#pragma once

#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The rules of the screens where users post, edit and manage their own reels.
namespace OwnReelRules {

// Titles of the wizard's title list per page ("نمایش بیشتر" adds as many).
constexpr int kTitlesPerPage = 20;

// A video's length as whole minutes, ":" and two-digit seconds ("0:07", "75:03"); minutes are
// never folded into hours. A negative length counts as 0.
QString durationText(qint64 durationMs);

// The id the edit route is pushed with: an integer, or a text holding one; anything else 0.
qint64 editId(const QJsonObject &reel);

// The three totals over the manage list (unpublished reels count too): reels, the likes
// (`likes_count`, else `likes`) and the views (`views_count`, else `views`).
struct Totals
{
    qint64 reels = 0;
    qint64 likes = 0;
    qint64 views = 0;
};
Totals totals(const QList<QJsonObject> &reels);

// The titles of one tab in their order: series for tab 1, the rest for tab 0.
QList<Movie> ofTab(const QList<Movie> &titles, int tab);

// How many of `total` titles show with `page` extra pages.
int visibleCount(int total, int page);

} // namespace OwnReelRules
