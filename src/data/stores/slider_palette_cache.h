#pragma once

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class Clock;
class QNetworkAccessManager;
class QNetworkReply;

// One vivid colour per image URL, from a 14-pixel-wide decode of the image, kept for the life
// of the process (the hero slider's colour fog, the poster glow ring). Requests for a URL
// whose colour is being computed share that computation: one download and decode per URL.
class SliderPaletteCache : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kTimeLimitMs = 7000;
    static constexpr int kDecodeWidth = 14;
    static constexpr int kWarmLimit = 30;

    // `network`: the image loader's access manager (with its disk cache); null: an own one.
    explicit SliderPaletteCache(Clock *clock, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~SliderPaletteCache() override;

    // The colour of the image, or none when it cannot be had (nothing is remembered then, so
    // a later call tries again). Never throws.
    QCoro::Task<std::optional<QColor>> resolve(const QString &url);
    [[nodiscard]] std::optional<QColor> cached(const QString &url) const;
    // Resolves the first 30 non-empty URLs at once and waits for all of them.
    QCoro::Task<> warm(const QStringList &urls);

    // The colour of already decoded pixels: the average of up to ~512 sampled pixels whose
    // alpha is at least 24, made more vivid. None when no pixel counts.
    static std::optional<QColor> colorOfImage(const QImage &image);
    // Saturation * 1.5 + 0.12 and value * 0.62 + 0.38 (clamped), hue kept.
    static QColor enrich(const QColor &average);

    // Downloads started so far (for tests and diagnostics).
    [[nodiscard]] int downloadsStarted() const { return m_downloadsStarted; }
    [[nodiscard]] int inFlight() const { return int(m_inFlight.size()); }

private:
    struct Pending;
    QCoro::Task<std::optional<QColor>> extract(QString url);
    QCoro::Task<> runExtraction(QString url, std::shared_ptr<Pending> pending);

    Clock *m_clock;
    QPointer<QNetworkAccessManager> m_network;
    bool m_ownsNetwork = false;
    QHash<QString, QColor> m_colors;
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
    int m_downloadsStarted = 0;
    // Downloads under way; the destructor aborts them. Set there: nothing new starts.
    QList<QPointer<QNetworkReply>> m_downloads;
    bool m_closing = false;
};
