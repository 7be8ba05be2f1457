/*
 * Decides what the home page lists: the titles of each poster row, the completed slider entries,
 * and a fixed sequence of sections of which some are shown or hidden. The HomeSectionsModel
 * constructor lays out the sections and creates one HomeTitleRowModel per poster row, stored under
 * its seeAll key. update() then works out today's picks, fills the rows, shows or hides each row
 * with its header, and prepares the sliders. A row model keeps a map for each title beside the
 * rows of its base class, and the two must match index for index.
 */
#include "home_sections.h"

#include "data/stores/daily_picks.h"
#include "foundation/json_read.h"

namespace home_sections {

// Titles lacking a poster or backdrop are left out. Today's picks go to the end and only fill
// places the others leave free: if kRowTitles were 10, 8 other titles and 4 picks would give the 8
// followed by 2 picks. Order within each group is kept.
QList<Movie> sectionRow(const QList<Movie> &titles, const QSet<qint64> &todaysPicks)
{
    QList<Movie> others;
    QList<Movie> picks;
    for (const Movie &m : titles) {
        if (m.posterUrl.isEmpty() || m.backdropUrl.isEmpty())
            continue;
        (todaysPicks.contains(m.id) ? picks : others).append(m);
    }
    QList<Movie> out = others.mid(0, kRowTitles);
    for (const Movie &m : picks) {
        if (out.size() >= kRowTitles)
            break;
        out.append(m);
    }
    return out;
}

// Collects the picks of all three kinds into one set, so a title picked for two kinds counts once.
// Each call passes the longer-named "More" list as the pool and the row's own list as the
// fallback.
QSet<qint64> todaysPickIds(const home_rows::HomeRows &rows, DailyPicks &picks)
{
    QSet<qint64> ids;
    const auto add = [&](const QList<Movie> &pool, const QList<Movie> &fallback, int kind) {
        for (const Movie &m : picks.picksForGuaranteed(pool, fallback, kind))
            ids.insert(m.id);
    };
    add(rows.bestRecentMoviesMore, rows.bestRecentMovies, DailyPicks::Movies);
    add(rows.bestRecentSeriesMore, rows.bestRecentSeries, DailyPicks::Series);
    add(rows.animeMore, rows.animeRow, DailyPicks::Anime);
    return ids;
}

namespace {

QString textOf(const QJsonObject &o, const QString &key)
{
    return JsonRead::text(o.value(key));
}

// A null movie_id counts as none. Other values, even an empty string, count as present and lead to
// a lookup.
bool hasMovieId(const QJsonObject &entry)
{
    return entry.contains(QStringLiteral("movie_id")) && !entry.value(QStringLiteral("movie_id")).isNull();
}

} // namespace

// Ids are compared as trimmed text, against the decimal form of m.id, and the first match wins.
// Without a match a default Movie comes back, which prepareSliders recognises by its id of 0.
Movie resolveSliderMovie(const QJsonObject &entry, const QList<Movie> &all)
{
    if (!hasMovieId(entry))
        return {};
    const QString wanted = JsonRead::textOrJson(entry.value(QStringLiteral("movie_id"))).trimmed();
    for (const Movie &m : all) {
        if (QString::number(m.id) == wanted)
            return m;
    }
    return {};
}

// Returns one entry per input entry, in the same order. An entry with a movie_id is completed in a
// copy, and one without it passes through unchanged.
QList<QJsonObject> prepareSliders(const QList<QJsonObject> &sliders, const QList<Movie> &all)
{
    QList<QJsonObject> out;
    for (const QJsonObject &entry : sliders) {
        if (!hasMovieId(entry)) {
            out.append(entry);
            continue;
        }
        const Movie title = resolveSliderMovie(entry, all);
        QJsonObject e = entry;
        // The texts are read from the untouched `entry`, so what is inserted into `e` below cannot
        // influence a later fallback.
        const QString poster = textOf(entry, QStringLiteral("poster_url"));
        const QString moviePoster = textOf(entry, QStringLiteral("movie_poster"));
        const QString backdrop = textOf(entry, QStringLiteral("backdrop_url"));
        const QString image = textOf(entry, QStringLiteral("image_url"));
        if (title.id != 0) {
            // The entry's own poster comes first, then its movie_poster, then the matched title's.
            // The backdrop follows the same order with image_url in the middle.
            e.insert(QStringLiteral("poster_url"), !poster.isEmpty() ? poster : (!moviePoster.isEmpty() ? moviePoster : title.posterUrl));
            e.insert(QStringLiteral("backdrop_url"), !backdrop.isEmpty() ? backdrop : (!image.isEmpty() ? image : title.backdropUrl));
            const QString original = title.originalTitle.value_or(QString());
            // This replaces the original_title the entry came with: the matched title's is used,
            // or else the entry's title. hero_slider::titleText reads this key before title.
            e.insert(QStringLiteral("original_title"), !original.isEmpty() ? original : textOf(entry, QStringLiteral("title")));
            const QString quality = title.quality.value_or(QString());
            if (textOf(entry, QStringLiteral("quality")).isEmpty() && !quality.isEmpty())
                e.insert(QStringLiteral("quality"), quality);
        } else {
            // With no matched title only the entry's own second key can help, and nothing is
            // written when that is empty too.
            if (poster.isEmpty() && !moviePoster.isEmpty())
                e.insert(QStringLiteral("poster_url"), moviePoster);
            if (backdrop.isEmpty() && !image.isEmpty())
                e.insert(QStringLiteral("backdrop_url"), image);
        }
        out.append(e);
    }
    return out;
}

} // namespace home_sections

// ---- one poster row ----

QHash<int, QByteArray> HomeTitleRowModel::roleNames() const
{
    return {{MovieRole, "movie"}, {MovieIdRole, "movieId"}};
}

QVariant HomeTitleRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case MovieRole:
        // The maps are made when the titles are set, so a view reading this role does not convert
        // the movie to JSON each time.
        return m_maps.at(index.row());
    case MovieIdRole:
        return rowAt(index.row()).id;
    default:
        return {};
    }
}

// Any index may be passed; one outside the list gives an empty map.
QVariantMap HomeTitleRowModel::movieAt(int row) const
{
    return row >= 0 && row < m_maps.size() ? m_maps.at(row) : QVariantMap();
}

// Brings the row to the new list with as few changes as it can and returns false only if nothing
// differs. Three ways lead there: step-by-step edits, an in-place refresh when the ids agree in
// order, and a full replacement.
bool HomeTitleRowModel::setTitles(const QList<Movie> &titles)
{
    if (titles == rows())
        return false;
    // Titles known by their ids on both sides (a reload that sorts them anew, today's picks
    // taking a title out): the row takes out, puts in and moves only what differs, so the views
    // keep the cards (and their still pictures) of the titles that stay.
    QSet<qint64> wanted;
    for (const Movie &m : titles)
        wanted.insert(m.id);
    // A set smaller than its list means a repeated id. The step-by-step edits find rows by id and
    // need them unique, so they are skipped for such a list.
    QSet<qint64> held;
    for (const Movie &m : rows())
        held.insert(m.id);
    // A first load, or a row of other titles altogether, is a new list.
    if (wanted.size() == titles.size() && held.size() == rowCount() && wanted.intersects(held)) {
        // Going backwards, a removal does not shift the rows still to be checked.
        for (int i = rowCount() - 1; i >= 0; --i) {
            if (!wanted.contains(rowAt(i).id)) {
                m_maps.removeAt(i);
                removeRow(i);
            }
        }
        // Before each step rows 0 to to - 1 already match the new list. Going from A B C to C A D,
        // B is gone by now; C moves from 1 to 0, A is in place, and D is not found and is inserted
        // at 2.
        for (int to = 0; to < titles.size(); ++to) {
            int from = to;
            while (from < rowCount() && rowAt(from).id != titles.at(to).id)
                ++from;
            if (from == rowCount()) {
                // The map goes in before the row, so data() already finds it when views ask about
                // the new row.
                m_maps.insert(to, titles.at(to).toJson().toVariantMap());
                insertRow(to, titles.at(to));
            } else if (from != to) {
                m_maps.move(from, to);
                moveRow(from, to);
            }
        }
        // `held` has the count from before the edits. As many insertions as removals leave the
        // count as it was and send no signal.
        if (rowCount() != int(held.size()))
            Q_EMIT countChanged();
    }
    // After the edits above the ids agree, so what remains is to refresh titles whose other fields
    // changed. Lists that skipped the edits but have the same ids in the same order also come this
    // way.
    bool sameIds = titles.size() == rowCount();
    for (int i = 0; sameIds && i < titles.size(); ++i)
        sameIds = titles.at(i).id == rowAt(i).id;
    if (sameIds) {
        for (int i = 0; i < titles.size(); ++i) {
            if (titles.at(i) == rowAt(i))
                continue;
            m_maps[i] = titles.at(i).toJson().toVariantMap();
            // The id is unchanged here, so only MovieRole is reported.
            setRow(i, titles.at(i), {MovieRole});
        }
        return true;
    }
    QList<QVariantMap> maps;
    maps.reserve(titles.size());
    for (const Movie &m : titles)
        maps.append(m.toJson().toVariantMap());
    // Stored before replaceRows, so that views reading the new rows get the new maps.
    m_maps = std::move(maps);
    const int before = rowCount();
    replaceRows(titles);
    if (before != rowCount())
        Q_EMIT countChanged();
    return true;
}

// ---- the page's sections ----

namespace {

// One poster row with its header. seeAll doubles as the key under which the row's model is found;
// the keys are read as Latin-1, title and subtitle as UTF-8.
struct RowDef
{
    const char *headerKey;
    const char *rowKey;
    const char *todayKey; // nullptr: no today's pick after it
    const char *title;
    const char *subtitle;
    const char *seeAll;
};

// The order must match `sources` in HomeSectionsModel::update, which pairs the two by index and
// loops over exactly five. A new row needs a change in both places.
const RowDef kRows[] = {
    {"home_best_movies_header", "home_best_movies_row", "home_today_movies", "بهترین فیلم‌های اخیر", "بهترین‌های ۲ سال اخیر", "best-recent-movies"},
    {"home_best_series_header", "home_best_series_row", "home_today_series", "بهترین سریال‌های اخیر", "بهترین‌های ۲ سال اخیر", "best-recent-series"},
    {"home_anime_header", "home_anime_row", "home_today_anime", "انیمه و انیمیشن‌ها", "بهترین‌های ۲ سال اخیر", "anime"},
    {"home_new_header", "home_new_row", nullptr, "تازه‌ها", "جدیدترین‌های منتشرشده", "new-releases"},
    {"home_updated_header", "home_updated_row", nullptr, "بروزرسانی‌شده‌ها", "آخرین تغییرات دیتابیس", "updated"},
};

HomeSection band(const QString &key, double height)
{
    HomeSection s;
    s.key = key;
    s.kind = QStringLiteral("band");
    s.bandHeight = height;
    return s;
}

HomeSection placeholder(const QString &key)
{
    HomeSection s;
    s.key = key;
    s.kind = QStringLiteral("placeholder");
    return s;
}

} // namespace

// Lays out all sections in page order. Later updates change only the shown flag and the contents
// of the row models, so the position of a key stays the same.
HomeSectionsModel::HomeSectionsModel(QObject *parent)
    : ListModel<HomeSection>(parent)
{
    QList<HomeSection> sections;
    sections.append(band(QStringLiteral("home_top_band"), 110));
    // The hero slider, today's picks, the lucky draw and the chips keep their places here as
    // empty boxes until they are built.
    sections.append(placeholder(QStringLiteral("home_slider")));
    HomeSection cwHeader;
    cwHeader.key = QStringLiteral("home_cw_header");
    cwHeader.kind = QStringLiteral("header");
    cwHeader.title = QStringLiteral("ادامه تماشا");
    // The three continue-watching sections start hidden until setContinueWatchingShown turns them
    // on.
    cwHeader.shown = false;
    sections.append(cwHeader);
    HomeSection cwRow;
    cwRow.key = QStringLiteral("home_cw_row");
    cwRow.kind = QStringLiteral("cwRow");
    cwRow.shown = false;
    sections.append(cwRow);
    HomeSection cwGap = band(QStringLiteral("home_cw_gap"), 8);
    cwGap.shown = false;
    sections.append(cwGap);
    for (const RowDef &def : kRows) {
        // The section model is the parent and deletes the row models with itself; m_rows and the
        // sections only point to them.
        auto *model = new HomeTitleRowModel(this);
        const QString seeAll = QString::fromLatin1(def.seeAll);
        m_rows.insert(seeAll, model);
        HomeSection header;
        header.key = QString::fromLatin1(def.headerKey);
        header.kind = QStringLiteral("header");
        header.title = QString::fromUtf8(def.title);
        header.subtitle = QString::fromUtf8(def.subtitle);
        header.seeAllKey = seeAll;
        // Header and row stay hidden until update() has titles for them, so no heading stands over
        // an empty row.
        header.shown = false;
        sections.append(header);
        HomeSection row;
        row.key = QString::fromLatin1(def.rowKey);
        row.kind = QStringLiteral("posterRow");
        row.seeAllKey = seeAll;
        row.row = model;
        row.shown = false;
        sections.append(row);
        if (def.todayKey)
            sections.append(placeholder(QString::fromLatin1(def.todayKey)));
    }
    sections.append(placeholder(QStringLiteral("home_lucky_draw")));
    HomeSection actorsHeader;
    actorsHeader.key = QStringLiteral("home_actors_header");
    actorsHeader.kind = QStringLiteral("header");
    actorsHeader.title = QStringLiteral("بازیگرها");
    sections.append(actorsHeader);
    HomeSection actors;
    actors.key = QStringLiteral("home_actors_row");
    actors.kind = QStringLiteral("actorsRow");
    sections.append(actors);
    sections.append(placeholder(QStringLiteral("home_genre_country_chips")));
    sections.append(band(QStringLiteral("home_spacer1"), 24));
    HomeSection social;
    social.key = QStringLiteral("home_social_cards");
    social.kind = QStringLiteral("socialCards");
    sections.append(social);
    sections.append(band(QStringLiteral("home_spacer2"), 14));
    sections.append(band(QStringLiteral("home_bottom_spacer"), 120));
    replaceRows(std::move(sections));
}

QHash<int, QByteArray> HomeSectionsModel::roleNames() const
{
    return {{KeyRole, "key"},         {KindRole, "kind"},         {ShownRole, "shown"},
            {TitleRole, "title"},     {SubtitleRole, "subtitle"}, {SeeAllKeyRole, "seeAllKey"},
            {BandHeightRole, "bandHeight"}, {RowRole, "rowModel"}};
}

QVariant HomeSectionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HomeSection &s = rowAt(index.row());
    switch (role) {
    case KeyRole:
        return s.key;
    case KindRole:
        return s.kind;
    case ShownRole:
        return s.shown;
    case TitleRole:
        return s.title;
    case SubtitleRole:
        return s.subtitle;
    case SeeAllKeyRole:
        return s.seeAllKey;
    case BandHeightRole:
        return s.bandHeight;
    case RowRole:
        // Handed out as a plain QObject pointer, a type QVariant already knows, so the row's class
        // needs no registration of its own.
        return QVariant::fromValue<QObject *>(s.row);
    default:
        return {};
    }
}

// Returns -1 for an unknown key, which setShown treats as nothing to do.
int HomeSectionsModel::indexOf(const QString &key) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).key == key)
            return i;
    }
    return -1;
}

// An unknown key gives a null pointer.
HomeTitleRowModel *HomeSectionsModel::rowModel(const QString &seeAllKey) const
{
    return m_rows.value(seeAllKey);
}

void HomeSectionsModel::setShown(const QString &key, bool shown)
{
    const int i = indexOf(key);
    // Setting the value a section already has sends no notice, so update() can call this for every
    // row each time.
    if (i < 0 || rowAt(i).shown == shown)
        return;
    HomeSection s = rowAt(i);
    s.shown = shown;
    setRow(i, s, {ShownRole});
}

// The gap goes with the header and the row, or its 8 px would remain when both are hidden.
void HomeSectionsModel::setContinueWatchingShown(bool shown)
{
    setShown(QStringLiteral("home_cw_header"), shown);
    setShown(QStringLiteral("home_cw_row"), shown);
    setShown(QStringLiteral("home_cw_gap"), shown);
}

// Today's picks must be known before the rows are cut, since sectionRow moves them to the end.
// Without a DailyPicks the set is empty and the titles keep their order.
void HomeSectionsModel::update(const home_rows::HomeRows &rows, DailyPicks *picks, bool hasContinueWatching)
{
    m_todaysPicks = picks ? home_sections::todaysPickIds(rows, *picks) : QSet<qint64>();
    // Same order as kRows. The last row shows the recently updated titles, or the updated series
    // when there are none.
    const QList<Movie> *sources[] = {&rows.bestRecentMovies, &rows.bestRecentSeries, &rows.animeRow, &rows.newReleases,
                                     rows.recentlyUpdated.isEmpty() ? &rows.updatedSeries : &rows.recentlyUpdated};
    // Gathers today's picks and every title placed in a row below, including titles of rows cut
    // short by the limit only as far as they are shown.
    m_luckyExclusion = m_todaysPicks;
    for (int i = 0; i < 5; ++i) {
        const QList<Movie> titles = home_sections::sectionRow(*sources[i], m_todaysPicks);
        for (const Movie &m : titles)
            m_luckyExclusion.insert(m.id);
        // The constructor stored a model for every seeAll key in kRows, so the lookup finds one.
        // The row is filled before it is shown.
        m_rows.value(QString::fromLatin1(kRows[i].seeAll))->setTitles(titles);
        setShown(QString::fromLatin1(kRows[i].headerKey), !titles.isEmpty());
        setShown(QString::fromLatin1(kRows[i].rowKey), !titles.isEmpty());
    }
    m_sliders = home_sections::prepareSliders(rows.sliders, rows.allMovies);
    setContinueWatchingShown(hasContinueWatching);
}
