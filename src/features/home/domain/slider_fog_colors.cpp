/*
 * Finds the fog colours for the centre slide that slider_fog derives from a position, and
 * announces them with colorsChanged. extract() turns the centre into palette and region URLs,
 * takes the colours straight from the cache when it knows them all, and otherwise awaits them
 * before calling apply(). One extraction runs at a time: a request made meanwhile, or for the same
 * centre as last time, does nothing. setEntries() forgets that centre.
 */
#include "slider_fog_colors.h"

#include "features/home/domain/hero_slider.h"
#include "data/stores/slider_palette_cache.h"

#include <array>
#include <optional>
#include <vector>

SliderFogColors::SliderFogColors(SliderPaletteCache *cache, UrlMapper abs, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_abs(std::move(abs))
{
}

void SliderFogColors::setEntries(const QList<QJsonObject> &entries)
{
    m_entries = entries;
    // New entries may put another title at the same centre index.
    m_lastCentre = -1;
}

// An empty string stands for an index out of range or an entry without a path; extract() skips it.
QString SliderFogColors::urlOf(int entry) const
{
    if (entry < 0 || entry >= m_entries.size())
        return {};
    const QString path = hero_slider::fogPath(m_entries.at(entry));
    if (path.isEmpty())
        return {};
    return m_abs ? m_abs(path) : path;
}

void SliderFogColors::request(double position)
{
    QCoro::connect(extract(position), this, [] {});
}

QCoro::Task<> SliderFogColors::extract(double position)
{
    const int n = entryCount();
    if (m_busy || n == 0)
        co_return;
    const int centre = slider_fog::centreOf(position, n);
    if (centre == m_lastCentre)
        co_return;
    m_busy = true;
    m_lastCentre = centre;

    QStringList paletteUrls;
    for (int i : slider_fog::paletteIndexes(centre, n)) {
        const QString url = urlOf(i);
        if (!url.isEmpty())
            paletteUrls.append(url);
    }
    if (paletteUrls.isEmpty() || !m_cache) {
        m_busy = false;
        co_return;
    }
    const auto regionIdx = slider_fog::regionIndexes(centre, n);
    const std::array<QString, 3> regionUrls{urlOf(regionIdx[0]), urlOf(regionIdx[1]), urlOf(regionIdx[2])};

    // Known colours are shown without a frame of waiting.
    bool allKnown = true;
    QList<QColor> known;
    for (const QString &url : paletteUrls) {
        const auto c = m_cache->cached(url);
        allKnown = allKnown && c.has_value();
        if (c)
            known.append(*c);
    }
    std::array<std::optional<QColor>, 3> knownRegions;
    for (int i = 0; i < 3; ++i) {
        // A region without a URL also clears allKnown, so its colour is left to
        // slider_fog::regions() on the awaited path.
        knownRegions[i] = regionUrls[i].isEmpty() ? std::nullopt : m_cache->cached(regionUrls[i]);
        allKnown = allKnown && knownRegions[i].has_value();
    }
    if (allKnown) {
        // Released before apply(), so a slot that answers its signals with request() is not turned
        // away.
        m_busy = false;
        apply(slider_fog::dedupe(known), {*knownRegions[0], *knownRegions[1], *knownRegions[2]}, true);
        co_return;
    }

    // Either object may be destroyed while a task is awaited; these pointers turn null when that
    // happens.
    QPointer<SliderFogColors> self(this);
    QPointer<SliderPaletteCache> cache = m_cache;
    // Started together (the cache shares a download between equal URLs), awaited in order.
    std::vector<QCoro::Task<std::optional<QColor>>> pending;
    pending.reserve(size_t(paletteUrls.size()));
    for (const QString &url : paletteUrls)
        pending.push_back(cache->resolve(url));
    QList<QColor> found;
    for (auto &task : pending) {
        const std::optional<QColor> c = co_await std::move(task);
        if (c)
            found.append(*c);
    }
    // With only the cache gone, the busy flag must still be released, or later requests would be
    // ignored.
    if (!self || !cache) {
        if (self)
            m_busy = false;
        co_return;
    }
    const QList<QColor> palette = slider_fog::dedupe(found);

    std::array<std::optional<QColor>, 3> regionColors;
    std::vector<int> regionSlots;
    std::vector<QCoro::Task<std::optional<QColor>>> regionTasks;
    for (int i = 0; i < 3; ++i) {
        if (!regionUrls[size_t(i)].isEmpty()) {
            regionSlots.push_back(i);
            regionTasks.push_back(cache->resolve(regionUrls[size_t(i)]));
        }
    }
    // The slots lead each result back to its region: with the middle URL empty they are 0 and 2,
    // so the second task fills region 2.
    for (size_t k = 0; k < regionTasks.size(); ++k) {
        std::optional<QColor> c = co_await std::move(regionTasks[k]);
        regionColors[size_t(regionSlots[k])] = c;
    }
    if (!self)
        co_return;
    apply(palette, slider_fog::regions(regionColors, palette), false);
    m_busy = false;
}

void SliderFogColors::apply(const QList<QColor> &palette, const QList<QColor> &regions, bool instant)
{
    if (!palette.isEmpty() || !regions.isEmpty()) {
        // An empty list does not count as a change, and the old colours stay in place for it.
        const bool changed = (!palette.isEmpty() && palette != m_colors) || (!regions.isEmpty() && regions != m_regions);
        if (changed) {
            m_previous = m_colors;
            m_previousRegions = m_regions;
        }
        if (!palette.isEmpty())
            m_colors = palette;
        if (!regions.isEmpty())
            m_regions = regions;
        // A first palette taken from the cache sends false, as there is no earlier one; a change
        // that had to be awaited sends true.
        Q_EMIT colorsChanged(changed && (!instant || !m_previous.isEmpty()));
    }
    // Requested once per object, even when both lists are empty.
    if (!m_introStarted) {
        m_introStarted = true;
        Q_EMIT introRequested(instant);
    }
}
