/*
 * Sorts the links of a JSON answer into labelled groups and holds which group and which link in it
 * are chosen. LinkSelection::apply() filters by mode through linksForMode(), then labels each link
 * with categoryOfLink() and rebuilds the groups. The select methods change the stored choice;
 * currentLinks(), effectiveIndex() and selectedLink() derive their results from it at each call.
 */
#include "link_rules.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace LinkRules {

QString detectLinkCategory(const QString &text)
{
    struct Rule
    {
        std::initializer_list<const char *> keywords;
        const char *label;
    };
    // Order decides when several rules match: "Movie.BluRay.SoftSub" is labelled "SoftSub" because
    // that rule stands before "BluRay". Keywords must be lower case, as they are searched in
    // lower-cased text.
    static const Rule rules[] = {
        {{"dubbed", "dub", "فارسی", "دوبله", "persian"}, "دوبله فارسی"},
        {{"original"}, "زبان اصلی"},
        {{"softsub", "soft-sub", "soft_sub", "نرم"}, "SoftSub"},
        {{"hardsub", "hard-sub", "hard_sub", "چسبیده", "hard"}, "زیرنویس چسبیده"},
        {{"remux"}, "Remux"},
        {{"bluray", "blu-ray", "bd50", "bd25", "bdrip"}, "BluRay"},
        {{"web-dl", "webdl", "web_dl", "webrip", "web-rip"}, "WEB-DL"},
        {{"hdtv", "hd-tv"}, "HDTV"},
        {{"hdrip", "dvdrip", "dvd-rip"}, "HDRip"},
        {{"cam", "telesync", "ts ", "telecine", "tc "}, "کیفیت کم"},
    };
    const QString lower = text.toLower();
    for (const Rule &rule : rules) {
        for (const char *k : rule.keywords) {
            if (lower.contains(QString::fromUtf8(k)))
                return QString::fromUtf8(rule.label);
        }
    }
    return QStringLiteral("سایر");
}

QString linkText(const QJsonObject &link, const QString &key)
{
    const QJsonValue v = link.value(key);
    if (v.isString())
        return v.toString();
    // Up to 15 significant digits, so 1080 becomes "1080". Arrays and objects fall through to the
    // empty text.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString categoryOfLink(const QJsonObject &link)
{
    // The blank keeps the end of the URL and the start of the quality from forming a keyword
    // together, as "web" and "-dl" would.
    return detectLinkCategory(linkText(link, QStringLiteral("url")).toLower() + QLatin1Char(' ')
                              + linkText(link, QStringLiteral("quality")).toLower());
}

int qualityScore(const QString &quality)
{
    // Digits win over the words tested below: "4K 1080p" scores 1080, while "4K" alone scores
    // 2160.
    static const QRegularExpression numbers(QStringLiteral("4320|2160|1440|1080|720|480|360"));
    const QString q = quality.toLower();
    const QRegularExpressionMatch m = numbers.match(q);
    if (m.hasMatch())
        return m.captured(0).toInt();
    if (q.contains(QLatin1String("4k")) || q.contains(QLatin1String("uhd")))
        return 2160;
    if (q.contains(QLatin1String("remux")) || q.contains(QLatin1String("bluray")) || q.contains(QLatin1String("blu-ray")))
        return 1080;
    if (q.contains(QLatin1String("web")) || q.contains(QLatin1String("hdtv")))
        return 720;
    return 0;
}

bool isUsableAnswer(const QJsonObject &answer)
{
    const QJsonValue links = answer.value(QStringLiteral("links"));
    if (links.isUndefined() || links.isNull())
        return true;
    if (!links.isArray())
        return false;
    // An empty list passes too, since all_of is true on no elements; one entry that is not an
    // object refuses the whole answer.
    const QJsonArray list = links.toArray();
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
}

QList<QJsonObject> linksForMode(const QJsonObject &answer, bool download)
{
    QList<QJsonObject> out;
    const QJsonArray list = answer.value(QStringLiteral("links")).toArray();
    const QString dropped = download ? QStringLiteral("watch") : QStringLiteral("download");
    for (const QJsonValue &v : list) {
        if (!v.isObject())
            continue;
        const QJsonObject link = v.toObject();
        if (linkText(link, QStringLiteral("type")).toLower() == dropped)
            continue;
        out.append(link);
    }
    return out;
}

void LinkSelection::apply(const QJsonObject &answer, bool download, bool preserveSelection)
{
    // Taken before the lists are cleared, and by label, since the same category may get another
    // index in the new answer.
    const std::optional<QString> keptCategory = m_categories.isEmpty()
        ? std::nullopt
        : std::optional<QString>(m_categories.value(m_selectedCategory));
    const int keptIndex = m_selectedIndex;

    m_links = linksForMode(answer, download);
    m_categories.clear();
    m_byCategory.clear();
    for (const QJsonObject &link : std::as_const(m_links)) {
        const QString label = categoryOfLink(link);
        // Both lists grow together, so one index serves m_categories and m_byCategory; categories
        // stand in the order of their first link.
        qsizetype at = m_categories.indexOf(label);
        if (at < 0) {
            m_categories.append(label);
            m_byCategory.append(QList<QJsonObject>());
            at = m_categories.size() - 1;
        }
        m_byCategory[at].append(link);
    }
    m_selectedCategory = 0;
    m_selectedIndex = 0;

    // The old link index counts only if the label is found again: index 4 in a group that now has
    // 3 links becomes 2.
    if (preserveSelection && keptCategory) {
        const qsizetype at = m_categories.indexOf(*keptCategory);
        if (at >= 0) {
            m_selectedCategory = int(at);
            const qsizetype count = m_byCategory.at(at).size();
            if (count > 0)
                m_selectedIndex = std::clamp(keptIndex, 0, int(count - 1));
        }
    }
}

QList<QJsonObject> LinkSelection::currentLinks() const
{
    // A single group holds the same links in the same order as m_links.
    if (m_categories.size() < 2)
        return m_links;
    return m_byCategory.value(m_selectedCategory);
}

int LinkSelection::effectiveIndex() const
{
    const qsizetype count = currentLinks().size();
    if (count == 0)
        return -1;
    return std::clamp(m_selectedIndex, 0, int(count - 1));
}

std::optional<QJsonObject> LinkSelection::selectedLink() const
{
    const QList<QJsonObject> current = currentLinks();
    if (current.isEmpty())
        return std::nullopt;
    return current.at(effectiveIndex());
}

void LinkSelection::selectCategory(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    m_selectedCategory = index;
    m_selectedIndex = 0;
}

void LinkSelection::selectLink(int index)
{
    // The range is that of the chosen category, so the category has to be selected before the
    // link.
    if (index < 0 || index >= currentLinks().size())
        return;
    m_selectedIndex = index;
}

} // namespace LinkRules
