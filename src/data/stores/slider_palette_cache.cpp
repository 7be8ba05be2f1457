#include "slider_palette_cache.h"

#include "foundation/clock.h"
#include "foundation/store_json.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

// The shared outcome of one computation. Every caller for the URL waits on it and is resumed
// directly when it is settled (a queued signal would leave the callers waiting when the cache
// settles it on its way out, with no event loop turn to come).
struct SliderPaletteCache::Pending
{
    std::optional<QColor> result;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiting;

    void settle(std::optional<QColor> color)
    {
        result = color;
        finished = true;
        for (std::coroutine_handle<> caller : std::exchange(waiting, {}))
            caller.resume();
    }

    struct Settled
    {
        Pending *pending;
        [[nodiscard]] bool await_ready() const noexcept { return pending->finished; }
        void await_suspend(std::coroutine_handle<> caller) { pending->waiting.push_back(caller); }
        void await_resume() const noexcept {}
    };
    Settled settled() { return Settled{this}; }
};

SliderPaletteCache::SliderPaletteCache(Clock *clock, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_network(network)
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_ownsNetwork = true;
    }
}

SliderPaletteCache::~SliderPaletteCache()
{
    // The downloads still running end now, while the cache is whole: their replies would go with
    // the access manager unanswered, and every caller waiting for a colour would wait to the end
    // of the process. Each caller gets no colour.
    m_closing = true;
    for (const QPointer<QNetworkReply> &reply : std::exchange(m_downloads, {})) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

std::optional<QColor> SliderPaletteCache::cached(const QString &url) const
{
    if (url.isEmpty())
        return std::nullopt;
    const auto it = m_colors.constFind(url);
    if (it == m_colors.cend())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<QColor>> SliderPaletteCache::resolve(const QString &url)
{
    if (url.isEmpty())
        co_return std::nullopt;
    if (auto c = cached(url))
        co_return c;
    std::shared_ptr<Pending> pending = m_inFlight.value(url);
    if (!pending) {
        pending = std::make_shared<Pending>();
        m_inFlight.insert(url, pending);
        runExtraction(url, pending); // eager; finishes the pending state itself
    }
    co_await pending->settled();
    co_return pending->result;
}

QCoro::Task<> SliderPaletteCache::runExtraction(QString url, std::shared_ptr<Pending> pending)
{
    QPointer<SliderPaletteCache> self(this);
    std::optional<QColor> color;
    try {
        color = co_await extract(url);
    } catch (...) {
        color.reset();
    }
    if (self) {
        if (color)
            m_colors.insert(url, *color);
        if (m_inFlight.value(url) == pending)
            m_inFlight.remove(url);
    }
    pending->settle(color);
}

QCoro::Task<std::optional<QColor>> SliderPaletteCache::extract(QString url)
{
    if (!m_network || m_closing)
        co_return std::nullopt;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    ++m_downloadsStarted;
    QPointer<QNetworkReply> reply = m_network->get(request);
    // A whole-answer limit: a stalled server must not hold the colour forever.
    ClockTimer *limit = m_clock->createTimer(reply.data());
    limit->setSingleShot(true);
    connect(limit, &ClockTimer::timeout, reply.data(), &QNetworkReply::abort);
    limit->start(kTimeLimitMs);

    m_downloads.append(reply);
    // Resumed by the reply's own signal, not a queued one: the destructor's abort resumes it.
    co_await reply.data();
    if (!reply)
        co_return std::nullopt;
    m_downloads.removeAll(reply);
    reply->deleteLater();
    if (m_closing)
        co_return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) {
        // Only the error kind: the text holds the URL.
        qCDebug(lcStores) << "SliderPaletteCache: image not loaded:" << reply->error();
        co_return std::nullopt;
    }
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > kDecodeWidth) {
        const int h = std::max(1, int(qint64(size.height()) * kDecodeWidth / size.width()));
        reader.setScaledSize(QSize(kDecodeWidth, h));
    }
    const QImage image = reader.read();
    if (image.isNull())
        co_return std::nullopt;
    co_return colorOfImage(image);
}

std::optional<QColor> SliderPaletteCache::colorOfImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qint64 width = rgba.width();
    const qint64 pixels = width * rgba.height();
    const qint64 step = std::max<qint64>(1, pixels / 512);
    qint64 r = 0, g = 0, b = 0, count = 0;
    for (qint64 i = 0; i < pixels; i += step) {
        const uchar *p = rgba.constScanLine(int(i / width)) + (i % width) * 4;
        if (p[3] < 24)
            continue;
        r += p[0];
        g += p[1];
        b += p[2];
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return enrich(QColor(int(r / count), int(g / count), int(b / count)));
}

QColor SliderPaletteCache::enrich(const QColor &average)
{
    float h = 0, s = 0, v = 0;
    average.getHsvF(&h, &s, &v);
    if (h < 0)
        h = 0; // a grey has no hue
    const float s2 = std::clamp(s * 1.5f + 0.12f, 0.0f, 1.0f);
    const float v2 = std::clamp(v * 0.62f + 0.38f, 0.0f, 1.0f);
    return QColor::fromHsvF(h, s2, v2).toRgb();
}

QCoro::Task<> SliderPaletteCache::warm(const QStringList &urls)
{
    std::vector<QCoro::Task<std::optional<QColor>>> tasks;
    for (const QString &url : urls) {
        if (url.isEmpty())
            continue;
        if (int(tasks.size()) >= kWarmLimit)
            break;
        tasks.push_back(resolve(url));
    }
    for (auto &t : tasks)
        co_await std::move(t);
}

