#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the link picker reads a links answer: which links each mode lists, their version
// categories and the quality score that the season download shares.
namespace LinkRules {

// The version label of a link from its URL and quality text (matched lower-cased, first rule
// wins): "دوبله فارسی", "زبان اصلی", "SoftSub", "زیرنویس چسبیده", "Remux", "BluRay", "WEB-DL",
// "HDTV", "HDRip", "کیفیت کم", else "سایر".
QString detectLinkCategory(const QString &text);
// The category of one link object: its URL and quality, joined by a blank.
QString categoryOfLink(const QJsonObject &link);

// A comparable score of a quality text: the leftmost of 4320/2160/1440/1080/720/480/360, else
// 2160 for 4k/uhd, 1080 for remux/bluray, 720 for web/hdtv, else 0.
int qualityScore(const QString &quality);

// A member of a link as text ("" when absent or null; numbers written out).
QString linkText(const QJsonObject &link, const QString &key);

// True when the answer can be used and kept: "links" absent, null, or a list of objects.
bool isUsableAnswer(const QJsonObject &answer);

// The links of an answer that the mode lists: watching drops type "download", downloading
// drops type "watch" (compared case-insensitively); other types and none stay in both.
QList<QJsonObject> linksForMode(const QJsonObject &answer, bool download);

// The grouped links the picker shows, with its choice of category and link.
class LinkSelection
{
public:
    // Replaces the links with those of `answer` for the mode. With `preserveSelection` the
    // chosen category is kept when it still exists, and the chosen link index clamped to its
    // list; otherwise the first category and its first link are chosen.
    void apply(const QJsonObject &answer, bool download, bool preserveSelection = false);

    [[nodiscard]] const QList<QJsonObject> &links() const { return m_links; }
    [[nodiscard]] const QStringList &categories() const { return m_categories; }
    [[nodiscard]] int selectedCategory() const { return m_selectedCategory; }
    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    // The strip of category pills shows with two categories or more.
    [[nodiscard]] bool showsCategories() const { return m_categories.size() >= 2; }
    // With fewer than two categories every link; else those of the chosen category.
    [[nodiscard]] QList<QJsonObject> currentLinks() const;
    // The chosen link, clamped into the current list; nothing when it is empty.
    [[nodiscard]] std::optional<QJsonObject> selectedLink() const;
    // The index the chosen link has in currentLinks() after clamping (-1 when empty).
    [[nodiscard]] int effectiveIndex() const;

    // Selecting a category resets the link choice to its first link.
    void selectCategory(int index);
    void selectLink(int index);

private:
    QList<QJsonObject> m_links;
    QStringList m_categories;
    QList<QList<QJsonObject>> m_byCategory;
    int m_selectedCategory = 0;
    int m_selectedIndex = 0;
};

} // namespace LinkRules
