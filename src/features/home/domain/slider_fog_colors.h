#pragma once

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class SliderPaletteCache;

// Chooses the fog's colours for the slider's centre entry: a palette of up to four distinct
// poster colours around the centre and three region colours (next, centre, previous). The
// slider asks on every frame of its movement; a pass runs only when the centre changed and no
// other pass is running, and colours already known are taken at once.
class SliderFogColors : public QObject
{
    Q_OBJECT

public:
    // `abs` turns an entry's media path into a URL.
    using UrlMapper = std::function<QString(const QString &)>;

    SliderFogColors(SliderPaletteCache *cache, UrlMapper abs, QObject *parent = nullptr);

    void setEntries(const QList<QJsonObject> &entries);
    [[nodiscard]] int entryCount() const { return int(m_entries.size()); }

    // One colour pass for the centre at `position`; returns at once when there is nothing to do.
    QCoro::Task<> extract(double position);
    // The same, not awaited.
    void request(double position);

    [[nodiscard]] QList<QColor> colors() const { return m_colors; }
    [[nodiscard]] QList<QColor> regionColors() const { return m_regions; }
    [[nodiscard]] QList<QColor> previousColors() const { return m_previous; }
    [[nodiscard]] QList<QColor> previousRegionColors() const { return m_previousRegions; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool introStarted() const { return m_introStarted; }
    // The fog's URL of each entry (poster, else backdrop; through the mapper).
    [[nodiscard]] QString urlOf(int entry) const;

Q_SIGNALS:
    // New current colours; `changed`: they differ, a cross-fade from the previous ones starts.
    void colorsChanged(bool changed);
    // The first pass ended: fade in (`instant` false) or show at once.
    void introRequested(bool instant);

private:
    void apply(const QList<QColor> &palette, const QList<QColor> &regions, bool instant);

    QPointer<SliderPaletteCache> m_cache;
    UrlMapper m_abs;
    QList<QJsonObject> m_entries;
    QList<QColor> m_colors;
    QList<QColor> m_regions;
    QList<QColor> m_previous;
    QList<QColor> m_previousRegions;
    bool m_busy = false;
    int m_lastCentre = -1;
    bool m_introStarted = false;
};
