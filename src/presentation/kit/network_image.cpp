#include "network_image.h"

#include "services/app_services.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QFileInfo>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickImageResponse>
#include <QThreadPool>

#include <utility>

Q_LOGGING_CATEGORY(lcImages, "nivra.images")

namespace {
constexpr auto kProviderId = "nivranet";
constexpr qint64 kDiskCacheBytes = 512LL * 1024 * 1024;
constexpr int kTransferTimeoutMs = 30000;

// What a response and its loader callback share: the response may be deleted by the image
// reader thread while the load is still running on the UI thread.
struct ResponseLink
{
    QMutex mutex;
    NetworkImageResponse *response = nullptr;
};
} // namespace

class NetworkImageResponse : public QQuickImageResponse
{
public:
    NetworkImageResponse()
        : m_link(std::make_shared<ResponseLink>())
    {
        m_link->response = this;
    }
    ~NetworkImageResponse() override
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    // The engine no longer wants the picture (its item went, the engine closes). The engine
    // deletes a response only once it finished, so a cancelled one finishes now rather than when
    // its download ends: one whose download never ends (the last ones as the application
    // closes) would otherwise stay for ever. Called on the engine's image thread.
    void cancel() override
    {
        {
            QMutexLocker lock(&m_link->mutex);
            if (!m_link->response)
                return;
            m_link->response = nullptr;
        }
        m_error = QStringLiteral("cancelled");
        Q_EMIT finished();
    }

    std::shared_ptr<ResponseLink> link() const { return m_link; }
    // Finishes the response once, whether the picture came or the engine cancelled it first.
    static void complete(const std::shared_ptr<ResponseLink> &link, const QImage &image)
    {
        QMutexLocker lock(&link->mutex);
        NetworkImageResponse *r = std::exchange(link->response, nullptr);
        if (!r)
            return;
        r->m_image = image;
        if (image.isNull())
            r->m_error = QStringLiteral("image not available");
        Q_EMIT r->finished();
    }

private:
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    QString m_error;
};

NetworkImageLoader::NetworkImageLoader(QObject *parent)
    : QObject(parent)
{
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader *NetworkImageLoader::instance()
{
    static NetworkImageLoader *loader = new NetworkImageLoader();
    return loader;
}

ImageLoaderFacade::ImageLoaderFacade(QObject *parent)
    : QObject(parent)
{
    connect(NetworkImageLoader::instance(), &NetworkImageLoader::requestCountChanged, this,
            &ImageLoaderFacade::requestCountChanged);
}

ImageLoaderFacade *ImageLoaderFacade::create(QQmlEngine *engine, QJSEngine *)
{
    NetworkImageLoader::installOn(engine);
    return new ImageLoaderFacade(); // owned by the engine
}

int ImageLoaderFacade::requestCount() const
{
    return NetworkImageLoader::instance()->requestCount();
}

void NetworkImageLoader::installOn(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new NetworkImageProvider);
}

bool NetworkImageLoader::loadable(const QString &url)
{
    if (url.isEmpty())
        return false;
    // Tolerant: server URLs may carry unencoded blanks.
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString NetworkImageLoader::sourceFor(const QString &url, int decodeWidth)
{
    if (!loadable(url))
        return {};
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(kProviderId))
        .arg(std::max(0, decodeWidth))
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(url)));
}

void NetworkImageLoader::setLimits(int maxImages, qint64 maxBytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxImages = std::max(1, maxImages);
    m_maxBytes = std::max<qint64>(1, maxBytes);
    lock.unlock();
    insert({}, {}); // trims to the new limits
}

void NetworkImageLoader::setDiskCacheDir(const QString &dir)
{
    m_diskCacheDir = dir;
}

int NetworkImageLoader::cachedImages() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_cache.size());
}

qint64 NetworkImageLoader::cachedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

QImage NetworkImageLoader::cached(const QUrl &url, int decodeWidth) const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.value(key(url, decodeWidth)).image;
}

void NetworkImageLoader::clearMemoryCache()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
    m_lru.clear();
    m_bytes = 0;
}

QString NetworkImageLoader::key(const QUrl &url, int decodeWidth)
{
    return QString::number(decodeWidth) + QLatin1Char('|') + url.toString(QUrl::FullyEncoded);
}

void NetworkImageLoader::insert(const QString &k, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    if (!k.isEmpty() && !image.isNull()) {
        auto it = m_cache.find(k);
        if (it != m_cache.end()) {
            m_bytes -= it->bytes;
            m_lru.erase(it->lru);
            m_cache.erase(it);
        }
        m_lru.push_front(k);
        Entry e;
        e.image = image;
        e.bytes = image.sizeInBytes();
        e.lru = m_lru.begin();
        m_bytes += e.bytes;
        m_cache.insert(k, e);
    }
    trimLocked(k);
}

void NetworkImageLoader::trim()
{
    QMutexLocker lock(&m_mutex);
    trimLocked();
}

qint64 NetworkImageLoader::keptOnlyBytes() const
{
    QMutexLocker lock(&m_mutex);
    qint64 bytes = 0;
    for (const Entry &e : m_cache) {
        if (e.image.isDetached())
            bytes += e.bytes;
    }
    return bytes;
}

void NetworkImageLoader::trimLocked(const QString &newest)
{
    // The byte limit bounds the pictures only this cache keeps alive, for a later use: one that
    // a screen still shows (or the slider holds) costs nothing more for being here too, and
    // dropping it would free nothing and only decode it again when it is asked for next. A long
    // session meets many more pictures than any screen shows, and without this bound each kept
    // them all (the reels' covers at 3.5 MiB each among them).
    // The image being handed out now counts as kept: its askers may well let it go at once.
    const auto keptOnlyHere = [&newest](const QString &key, const Entry &e) { return e.image.isDetached() || key == newest; };
    qint64 keptOnly = 0;
    for (auto e = m_cache.cbegin(); e != m_cache.cend(); ++e) {
        if (keptOnlyHere(e.key(), e.value()))
            keptOnly += e->bytes;
    }
    // The newest image always stays, even when it alone is over the byte limit.
    for (auto it = m_lru.end(); keptOnly > m_maxBytes && it != m_lru.begin() && m_cache.size() > 1;) {
        --it;
        if (it == m_lru.begin())
            break;
        const auto entry = m_cache.constFind(*it);
        if (!keptOnlyHere(entry.key(), entry.value()))
            continue;
        keptOnly -= entry->bytes;
        m_bytes -= entry->bytes;
        m_cache.erase(entry);
        it = m_lru.erase(it);
    }
    while (m_cache.size() > 1 && m_cache.size() > m_maxImages) {
        const QString victim = m_lru.back();
        m_lru.pop_back();
        m_bytes -= m_cache.value(victim).bytes;
        m_cache.remove(victim);
    }
}

QNetworkAccessManager *NetworkImageLoader::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QString dir = m_diskCacheDir;
    if (dir.isEmpty()) {
        if (AppServices *services = AppServices::instance(); services && !services->paths().supportDir.isEmpty())
            dir = QDir(services->paths().supportDir).filePath(QStringLiteral("image_cache"));
    }
    // The cache is told its folder again when the folder changed (services of their own, with a
    // folder of their own) or went away (removed while the app runs): the disk cache lays its
    // folders out only as it is given them, and without them it keeps no picture, warning for
    // each. The same cache object is kept, since a reply still being written holds on to it.
    if (!dir.isEmpty() && (dir != m_diskCacheInUse || !QFileInfo::exists(dir))) {
        if (auto *cache = qobject_cast<QNetworkDiskCache *>(m_network->cache())) {
            cache->setCacheDirectory(dir);
        } else {
            cache = new QNetworkDiskCache(m_network);
            cache->setCacheDirectory(dir);
            cache->setMaximumCacheSize(kDiskCacheBytes);
            m_network->setCache(cache);
        }
        m_diskCacheInUse = dir;
    }
    return m_network;
}

QImage NetworkImageLoader::decode(const QByteArray &data, int decodeWidth)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Never wider than the picture itself: a small picture enlarged here came out soft, and
    // enlarged once more as it was drawn; from its own pixels it is scaled once, by the drawing.
    if (decodeWidth > 0 && size.isValid() && size.width() > 0)
        decodeWidth = std::min(decodeWidth, size.width());
    if (decodeWidth > 0 && size.isValid() && size.width() > 0) {
        const int h = std::max(1, int(qint64(size.height()) * decodeWidth / size.width()));
        reader.setScaledSize(QSize(decodeWidth, h));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (decodeWidth > 0 && image.width() > decodeWidth)
        image = image.scaledToWidth(decodeWidth, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void NetworkImageLoader::load(const QUrl &url, int decodeWidth, QObject *context,
                              std::function<void(const QImage &)> done)
{
    QPointer<QObject> guard(context);
    if (!loadable(url.toString())) {
        if (done)
            done({});
        return;
    }
    const QString k = key(url, decodeWidth);
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_cache.find(k);
        if (it != m_cache.end()) {
            m_lru.splice(m_lru.begin(), m_lru, it->lru);
            const QImage image = it->image;
            lock.unlock();
            if (done)
                done(image);
            return;
        }
    }
    auto pending = m_pending.find(k);
    if (pending != m_pending.end()) {
        pending->waiters.append({guard, std::move(done)});
        return;
    }
    m_pending[k].waiters.append({guard, std::move(done)});
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = network()->get(request);
    ++m_requestCount;
    Q_EMIT requestCountChanged();
    connect(reply, &QNetworkReply::finished, this, [this, reply, k, decodeWidth] { finishReply(reply, k, decodeWidth); });
}

void NetworkImageLoader::finishReply(QNetworkReply *reply, const QString &k, int decodeWidth)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray data;
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
        data = reply->readAll();
    else
        qCDebug(lcImages) << "image failed:" << reply->url().host() << reply->url().port() << reply->url().path() << status
                          << reply->errorString();

    auto deliver = [this, k](const QImage &image) {
        if (!image.isNull())
            insert(k, image);
        const Pending p = m_pending.take(k);
        for (const auto &[ctx, fn] : p.waiters) {
            if (ctx && fn)
                fn(image);
        }
    };
    if (data.isEmpty()) {
        deliver({});
        return;
    }
    // Decoding runs on the thread pool; the result comes back to this (the UI) thread.
    QPointer<NetworkImageLoader> self(this);
    QThreadPool::globalInstance()->start([self, data, decodeWidth, deliver] {
        const QImage image = decode(data, decodeWidth);
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [deliver, image] { deliver(image); }, Qt::QueuedConnection);
    });
}

QQuickImageResponse *NetworkImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new NetworkImageResponse;
    const int slash = id.indexOf(QLatin1Char('/'));
    int width = slash > 0 ? id.left(slash).toInt() : 0;
    if (width <= 0 && requestedSize.width() > 0)
        width = requestedSize.width();
    const QUrl url = QUrl(QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1()));
    auto link = response->link();
    NetworkImageLoader *loader = NetworkImageLoader::instance();
    QMetaObject::invokeMethod(
        loader,
        [loader, url, width, link] {
            loader->load(url, width, loader, [link](const QImage &image) { NetworkImageResponse::complete(link, image); });
        },
        Qt::QueuedConnection);
    return response;
}
