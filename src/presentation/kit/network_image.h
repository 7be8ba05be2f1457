#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QUrl>

#include <list>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class NetworkImageResponse;

// The one loader of network images. Every picture that comes from server data goes through it:
// only http(s) URLs are fetched (a file:, qrc: or other URL from the server is refused without
// a request), through one network access manager with a shared disk cache in the support
// folder, and decoded off the UI thread at the width the use asks for (`decodeWidth`).
//
// Decoded images are kept in one in-memory LRU cache shared by every request of the same URL
// and decode width; it holds at most `maxImages` images, and at most `maxBytes` bytes of pixels
// that nothing but the cache holds, evicting the least recently used beyond either limit. An
// image still shown (or pinned by its user) is never evicted for the byte limit: it costs no
// memory of its own here, and stays alive through QImage's implicit sharing anyway.
//
// QML uses it through `KitImage` (an Image whose source is `ImageLoader.source(url, width)`)
// and `RoundedImage`; the first use of `ImageLoader` on an engine installs the "nivranet"
// image provider there.
class NetworkImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaxImages = 4096;
    static constexpr qint64 kDefaultMaxBytes = 1610612736; // 1.5 GiB

    explicit NetworkImageLoader(QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    static NetworkImageLoader *instance();
    // Installs the "nivranet" provider on `engine` unless it already has it.
    static void installOn(QQmlEngine *engine);

    // True for the URLs the loader fetches: absolute http or https with a host.
    static bool loadable(const QString &url);
    // The Image source for `url` decoded `decodeWidth` px wide; empty (no request) when the
    // URL is not loadable.
    static QString sourceFor(const QString &url, int decodeWidth);

    void setLimits(int maxImages, qint64 maxBytes);
    [[nodiscard]] int maxImages() const { return m_maxImages; }
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    // Folder of the disk cache; empty keeps responses in memory only. Set before first use.
    void setDiskCacheDir(const QString &dir);

    // What the memory cache holds now.
    [[nodiscard]] int cachedImages() const;
    [[nodiscard]] qint64 cachedBytes() const;
    [[nodiscard]] QImage cached(const QUrl &url, int decodeWidth) const;
    // Bytes of the cached images that nothing but the cache holds.
    [[nodiscard]] qint64 keptOnlyBytes() const;
    // Applies the limits again: images that screens have let go since the last load count now.
    void trim();
    void clearMemoryCache();

    // Network requests started since the process began (each URL once while in flight).
    [[nodiscard]] int requestCount() const { return m_requestCount; }

    // Loads one image (GUI thread); `done` gets the decoded image or a null image on failure.
    void load(const QUrl &url, int decodeWidth, QObject *context, std::function<void(const QImage &)> done);

    // Decodes `data` `decodeWidth` px wide (keeping the aspect ratio), or at its own width when
    // it is narrower: a picture is never enlarged here. Null on failure.
    static QImage decode(const QByteArray &data, int decodeWidth);

Q_SIGNALS:
    void requestCountChanged();

private:
    friend class NetworkImageResponse;
    struct Pending
    {
        QList<std::pair<QPointer<QObject>, std::function<void(const QImage &)>>> waiters;
    };
    static QString key(const QUrl &url, int decodeWidth);
    void insert(const QString &key, const QImage &image);
    // `newest`: the key of the image just put in, which stays.
    void trimLocked(const QString &newest = {});
    void finishReply(QNetworkReply *reply, const QString &key, int decodeWidth);
    QNetworkAccessManager *network();

    mutable QMutex m_mutex;
    struct Entry
    {
        QImage image;
        qint64 bytes = 0;
        std::list<QString>::iterator lru;
    };
    QHash<QString, Entry> m_cache;
    std::list<QString> m_lru; // front: most recently used
    qint64 m_bytes = 0;
    int m_maxImages = kDefaultMaxImages;
    qint64 m_maxBytes = kDefaultMaxBytes;

    QHash<QString, Pending> m_pending;
    QNetworkAccessManager *m_network = nullptr;
    QString m_diskCacheDir;
    QString m_diskCacheInUse; // the folder the disk cache was last given
    int m_requestCount = 0;
};

// The loader's face in QML, one per engine (creating it installs the image provider on that
// engine before the first image asks for it).
class ImageLoaderFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageLoader)
    QML_SINGLETON

    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestCountChanged)

public:
    static ImageLoaderFacade *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE bool isLoadable(const QString &url) const { return NetworkImageLoader::loadable(url); }
    Q_INVOKABLE QString source(const QString &url, int decodeWidth) const
    {
        return NetworkImageLoader::sourceFor(url, decodeWidth);
    }
    int requestCount() const;

Q_SIGNALS:
    void requestCountChanged();

private:
    // Private: QML must build it through create() (Qt 6.4 prefers a public default
    // constructor over the factory).
    explicit ImageLoaderFacade(QObject *parent = nullptr);
};

// The image provider behind "image://nivranet/<width>/<percent-encoded url>".
class NetworkImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
