/*
 * Turns a Movie record and the raw cast maps of an answer into the texts a title page shows. The
 * functions keep no state and can be called in any order; they differ mainly in what they do with
 * a missing value: a dash, another field, a fixed text, or no entry at all. informationOf() builds
 * its rows as label and value first, then gets each icon by looking for keywords in the label.
 */
#include "title_info.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QJsonValue>

namespace TitleInfo {

namespace {

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // Fifteen significant digits write 7 as "7" and 7.5 as "7.5". Longer whole numbers turn into
    // exponent form, so ids must not depend on this path.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, absent, array and object values all end as an empty text.
    return {};
}

QString orDash(const std::optional<QString> &v)
{
    return v && !v->isEmpty() ? *v : QStringLiteral("—");
}

} // namespace

QList<CastMember> castFromAnswer(const QList<QJsonObject> &maps)
{
    QList<CastMember> out;
    for (const QJsonObject &m : maps) {
        CastMember c;
        c.name = textOf(m.value(QStringLiteral("name")));
        const QJsonValue role = m.value(QStringLiteral("role"));
        // The character field is used only when role is absent or null; a role that is present but
        // empty stays empty.
        c.role = (role.isUndefined() || role.isNull()) ? textOf(m.value(QStringLiteral("character"))) : textOf(role);
        const QJsonValue initial = m.value(QStringLiteral("initial"));
        if (!initial.isUndefined() && !initial.isNull())
            c.initial = textOf(initial);
        else if (!c.name.isEmpty())
            c.initial = c.name.left(1);
        else
            c.initial = QStringLiteral("ن");
        // One entry per map, even without a name, which keeps positions aligned with
        // castIdsFromAnswer() for the same maps.
        out.append(c);
    }
    return out;
}

QList<qint64> castIdsFromAnswer(const QList<QJsonObject> &maps)
{
    QList<qint64> out;
    for (const QJsonObject &m : maps) {
        const QJsonValue id = m.value(QStringLiteral("id"));
        qint64 value = 0;
        // A numeric id is read exactly first, because the text form would lose digits of a large
        // one. Other values go through text: "42" gives 42, and what does not parse gives 0, which
        // is still appended to hold its place.
        if (const std::optional<qint64> exact = id.isDouble() ? JsonRead::exactInteger(id) : std::nullopt)
            value = *exact;
        else
            value = textOf(id).trimmed().toLongLong();
        out.append(value);
    }
    return out;
}

int iconFor(const QString &label)
{
    static const std::pair<const char *, int> table[] = {
        {"کارگردان", 0xE45B}, {"نویسنده", 0xE6C5}, {"کشور", 0xE8CC}, {"زبان", 0xF30F},
        {"ژانر", 0xE8F6},     {"IMDb", 0xF1A9},    {"راتن", 0xF347}, {"تاریخ", 0xE30C},
        {"جوایز", 0xF347},    {"قسمت", 0xE45C},    {"وضعیت پخش", 0xE46F},
    };
    // The first keyword found anywhere in the label wins, so table order matters and longer labels
    // match their stem. Rewording a label in informationOf() can drop its row to the default icon.
    for (const auto &[keyword, glyph] : table) {
        if (label.contains(QString::fromUtf8(keyword)))
            return glyph;
    }
    return 0xEA4F;
}

QList<InfoEntry> informationOf(const Movie &m)
{
    // The rows up to IMDb are always present, whereas the later ones appear only when they apply
    // to the title.
    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("کارگردان"), m.director.isEmpty() ? QStringLiteral("—") : m.director});
    rows.append({QStringLiteral("نویسنده"), orDash(m.writer)});
    rows.append({QStringLiteral("کشور"), orDash(m.country)});
    rows.append({QStringLiteral("زبان"), orDash(m.language)});
    QStringList genres;
    // An empty genre list falls back to the single genre here, while genreChipsOf() falls back
    // only when the list is not set.
    for (const QString &g : m.genres && !m.genres->isEmpty() ? *m.genres : QStringList{m.genre}) {
        if (!g.isEmpty())
            genres.append(g);
    }
    rows.append({QStringLiteral("ژانرها"), genres.join(QStringLiteral(" · "))});
    rows.append({QStringLiteral("IMDb"), m.imdbScore && !m.imdbScore->isEmpty() ? *m.imdbScore + QStringLiteral(" / ۱۰")
                                                                                 : QStringLiteral("—")});
    if (m.rottenScore && !m.rottenScore->isEmpty())
        rows.append({QStringLiteral("راتن تومیتوز"), *m.rottenScore});
    if (!m.releaseDate.isEmpty())
        rows.append({QStringLiteral("تاریخ انتشار"), m.releaseDate});
    if (m.awards && !m.awards->isEmpty())
        rows.append({QStringLiteral("جوایز"), *m.awards});
    // A known count of 0 still gets a row; desktopFactsOf() leaves it out.
    if (m.isSeries && m.totalEpisodes)
        rows.append({QStringLiteral("تعداد قسمت‌ها"), PersianUtils::toFaDigits(QString::number(*m.totalEpisodes))});
    if (m.isSeries)
        rows.append({QStringLiteral("وضعیت پخش"), m.isAiring ? QStringLiteral("در حال پخش") : QStringLiteral("پایان پخش")});
    QList<InfoEntry> out;
    for (const auto &[label, value] : rows)
        out.append(InfoEntry{label, value, iconFor(label)});
    return out;
}

QString summaryOf(const Movie &m)
{
    const QString d = m.description.trimmed();
    // The test follows trimming, so a description of spaces alone gives way to the summary.
    if (!d.isEmpty())
        return d;
    return m.summary ? m.summary->trimmed() : QString();
}

QString secondTitleOf(const Movie &m)
{
    // An original title that is set wins even when empty; the Persian one serves only when it is
    // unset.
    if (m.originalTitle)
        return *m.originalTitle;
    if (m.persianTitle)
        return *m.persianTitle;
    return {};
}

QStringList genreChipsOf(const Movie &m)
{
    QStringList out;
    for (const QString &g : m.genres ? *m.genres : QStringList{m.genre}) {
        if (!g.isEmpty())
            out.append(g);
    }
    return out;
}

QStringList desktopFactsOf(const Movie &m)
{
    QStringList facts;
    // The kind is the one fact always present, so the list is never empty; the order of the
    // appends is the order of the facts.
    facts.append(m.isSeries ? QStringLiteral("سریال") : QStringLiteral("فیلم"));
    const QString year = m.displayYear();
    if (!year.isEmpty())
        facts.append(PersianUtils::toFaDigits(year));
    if (m.isAiring)
        facts.append(QStringLiteral("در حال پخش"));
    if (m.isSeries && m.totalEpisodes && *m.totalEpisodes > 0)
        facts.append(PersianUtils::toFaDigits(QString::number(*m.totalEpisodes)) + QStringLiteral(" قسمت"));
    if (m.duration > 0)
        facts.append(PersianUtils::formatRuntime(m.duration));
    if (m.country && !m.country->isEmpty())
        facts.append(*m.country);
    return facts;
}

QString desktopImdbOf(const Movie &m)
{
    if (m.imdbScore)
        return *m.imdbScore;
    // One fixed decimal, so a rating of 7 reads "7.0". A rating of 0 counts as unknown.
    if (m.rating > 0)
        return QString::number(m.rating, 'f', 1);
    return QStringLiteral("8.0");
}

QString stackedImdbOf(const Movie &m)
{
    return m.imdbScore ? *m.imdbScore : QStringLiteral("8.4");
}

QString backdropSourceOf(const Movie &m)
{
    return m.backdropUrl.isEmpty() ? m.posterUrl : m.backdropUrl;
}

} // namespace TitleInfo
