#include "kit_painters.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>
#include <QLinearGradient>
#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <vector>

namespace {

QPainterPath roundedPath(const QRectF &r, qreal radius, bool topOnly)
{
    QPainterPath path;
    const qreal rr = std::min({radius, r.width() / 2, r.height() / 2});
    if (!topOnly) {
        path.addRoundedRect(r, rr, rr);
        return path;
    }
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rr);
    path.arcTo(QRectF(r.left(), r.top(), 2 * rr, 2 * rr), 180, -90);
    path.lineTo(r.right() - rr, r.top());
    path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// One pass of a box blur of half-width `r` along the rows (or the columns) of an image of `C`
// interleaved 8-bit channels. Beyond the ends a line is clear, or repeats its end pixels.
template<int C>
void boxBlur(QImage &img, int r, bool horizontal, bool clampEdges)
{
    if (r <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const qsizetype bpl = img.bytesPerLine();
    const qsizetype along = horizontal ? C : bpl; // bytes from one pixel to the next on a line
    const qsizetype across = horizontal ? bpl : C; // bytes from one line to the next
    uchar *bits = img.bits();
    std::vector<int> buf(size_t(len) * C);
    const int win = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        uchar *line = bits + l * across;
        for (int i = 0; i < len; ++i)
            for (int c = 0; c < C; ++c)
                buf[size_t(i) * C + c] = line[i * along + c];
        for (int c = 0; c < C; ++c) {
            auto at = [&](int i) {
                if (i < 0)
                    return clampEdges ? buf[size_t(c)] : 0;
                if (i >= len)
                    return clampEdges ? buf[size_t(len - 1) * C + c] : 0;
                return buf[size_t(i) * C + c];
            };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += at(i);
            for (int i = 0; i < len; ++i) {
                line[i * along + c] = uchar((sum + win / 2) / win);
                sum += at(i + r + 1) - at(i - r);
            }
        }
    }
}

// One pass of a Gaussian of `sigma` (cut at 3 sigma, weights renormalised) along the rows (or
// the columns) of an image of `C` interleaved 8-bit channels, edges as in boxBlur.
template<int C>
void gaussianPass(QImage &img, qreal sigma, bool horizontal, bool clampEdges)
{
    const int r = KitBlur::reach(sigma);
    if (r <= 0)
        return;
    std::vector<float> kernel(size_t(2 * r + 1));
    float total = 0;
    for (int i = -r; i <= r; ++i)
        total += kernel[size_t(i + r)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float &k : kernel)
        k /= total;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const qsizetype bpl = img.bytesPerLine();
    const qsizetype along = horizontal ? C : bpl;
    const qsizetype across = horizontal ? bpl : C;
    uchar *bits = img.bits();
    std::vector<float> buf(size_t(len + 2 * r) * C);
    for (int l = 0; l < lines; ++l) {
        uchar *line = bits + l * across;
        for (int i = -r; i < len + r; ++i) {
            const int src = clampEdges ? std::clamp(i, 0, len - 1) : i;
            for (int c = 0; c < C; ++c)
                buf[size_t(i + r) * C + c] = (src >= 0 && src < len) ? line[src * along + c] : 0.0f;
        }
        for (int i = 0; i < len; ++i) {
            for (int c = 0; c < C; ++c) {
                float sum = 0;
                const float *at = &buf[size_t(i) * C + c];
                for (int k = 0; k <= 2 * r; ++k)
                    sum += kernel[size_t(k)] * at[size_t(k) * C];
                line[i * along + c] = uchar(std::clamp(int(sum + 0.5f), 0, 255));
            }
        }
    }
}

struct ShadowKey
{
    int w, h, r2, b2;
    QRgb color;
    bool circle;
};
QString shadowKey(const ShadowKey &k)
{
    return QStringLiteral("%1x%2r%3b%4c%5%6").arg(k.w).arg(k.h).arg(k.r2).arg(k.b2).arg(k.color, 0, 16).arg(k.circle ? 'o' : 'q');
}
QCache<QString, QImage> &shadowCache()
{
    static QCache<QString, QImage> cache(48 * 1024 * 1024); // cost: bytes
    return cache;
}

} // namespace

// ---- KitBlur ----

namespace {
// Multiply-adds per pass below which the exact kernel is used (about a millisecond).
constexpr qint64 kExactBlurBudget = 3'000'000;
}

qreal KitBlur::sigmaForBlur(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

int KitBlur::reach(qreal sigma)
{
    return sigma > 0 ? int(std::ceil(3 * sigma)) : 0;
}

void KitBlur::gaussian(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    const bool alpha = image.format() == QImage::Format_Alpha8;
    if (!alpha && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Small images (text shadows, frosted badges) take the true kernel; large ones (the masks of
    // big animated box shadows) three box blurs, whose cost does not grow with sigma.
    const qint64 work = qint64(image.width()) * image.height() * (2 * reach(sigma) + 1) * (alpha ? 1 : 4);
    if (work <= kExactBlurBudget) {
        if (alpha) {
            gaussianPass<1>(image, sigma, true, false);
            gaussianPass<1>(image, sigma, false, false);
        } else {
            gaussianPass<4>(image, sigma, true, true);
            gaussianPass<4>(image, sigma, false, true);
        }
        return;
    }
    // Box widths for three passes whose sum of variances is sigma^2 (successive-box method).
    const qreal wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4 * wl - 4);
    const int m = int(std::round(mIdeal));
    for (int i = 0; i < 3; ++i) {
        const int r = ((i < m ? wl : wu) - 1) / 2;
        if (alpha) {
            boxBlur<1>(image, r, true, false);
            boxBlur<1>(image, r, false, false);
        } else {
            boxBlur<4>(image, r, true, true);
            boxBlur<4>(image, r, false, true);
        }
    }
}

// ---- GradientBox ----

GradientBox::GradientBox(QQuickItem *parent)
    : PaintedPicture(parent)
{
    setAntialiasing(true);
    connect(this, &GradientBox::changed, this, [this] { update(); });
}

QPointF GradientBox::relativePoint(const QRectF &box, QPointF rel)
{
    return {box.left() + (rel.x() + 1) / 2 * box.width(), box.top() + (rel.y() + 1) / 2 * box.height()};
}

QLinearGradient GradientBox::violet(const QRectF &box)
{
    QLinearGradient g(relativePoint(box, {-0.87, -0.5}), relativePoint(box, {0.87, 0.5}));
    g.setColorAt(0, QColor(0xFFC4B0FDU));
    g.setColorAt(0.45, QColor(0xFFA78BFAU));
    g.setColorAt(1, QColor(0xFF7C3AEDU));
    return g;
}

void GradientBox::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    const QPainterPath path = roundedPath(box, m_radius, m_topOnly);
    if (m_clipEllipse.isValid()) {
        QPainterPath clip;
        clip.addEllipse(m_clipEllipse);
        painter->setClipPath(clip);
    }
    if (m_colors.size() == 1) {
        painter->fillPath(path, m_colors.first().value<QColor>());
    } else if (m_colors.size() > 1) {
        QLinearGradient g(relativePoint(box, m_start), relativePoint(box, m_end));
        for (int i = 0; i < m_colors.size(); ++i) {
            const qreal at = i < m_stops.size() ? m_stops.at(i).toReal() : qreal(i) / (m_colors.size() - 1);
            g.setColorAt(std::clamp<qreal>(at, 0, 1), m_colors.at(i).value<QColor>());
        }
        painter->fillPath(path, g);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // The edge lies inside the box.
        const qreal half = m_borderWidth / 2;
        const QPainterPath edge = roundedPath(box.adjusted(half, half, -half, m_topOnly ? 0 : -half),
                                              std::max<qreal>(0, m_radius - half), m_topOnly);
        painter->strokePath(edge, QPen(m_borderColor, m_borderWidth));
    }
}

void GradientBox::setColors(const QVariantList &v) { m_colors = v; Q_EMIT changed(); }
void GradientBox::setStops(const QVariantList &v) { m_stops = v; Q_EMIT changed(); }
void GradientBox::setStart(QPointF p) { if (m_start != p) { m_start = p; Q_EMIT changed(); } }
void GradientBox::setEnd(QPointF p) { if (m_end != p) { m_end = p; Q_EMIT changed(); } }
void GradientBox::setRadius(qreal r) { if (m_radius != r) { m_radius = r; Q_EMIT changed(); } }
void GradientBox::setTopOnly(bool v) { if (m_topOnly != v) { m_topOnly = v; Q_EMIT changed(); } }
void GradientBox::setBorderColor(const QColor &c) { if (m_borderColor != c) { m_borderColor = c; Q_EMIT changed(); } }
void GradientBox::setClipEllipse(const QRectF &r) { if (m_clipEllipse != r) { m_clipEllipse = r; Q_EMIT changed(); } }
void GradientBox::setBorderWidth(qreal w) { if (m_borderWidth != w) { m_borderWidth = w; Q_EMIT changed(); } }

// ---- ShadowBox ----

namespace {

QMutex &shadowCacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// The textures one window keeps for its shadows, one per kind of shadow, shared by every
// shadow of that kind. Textures are made and dropped on the window's render thread (in
// updatePaintNode and when nodes die, both while the GUI thread waits); a texture no shadow
// shows any more is kept a while, as a card widening and narrowing comes back to its sizes.
class ShadowTextureStore
{
public:
    static ShadowTextureStore *of(QQuickWindow *window)
    {
        QMutexLocker lock(&storesMutex());
        ShadowTextureStore *&store = stores()[window];
        if (!store) {
            store = new ShadowTextureStore;
            // The nodes are gone when the scene graph is invalidated: their textures go with
            // it, on the render thread. The store itself goes with the window.
            QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, [store] { store->clear(); });
            QObject::connect(window, &QObject::destroyed, [window] {
                QMutexLocker l(&storesMutex());
                delete stores().take(window);
            });
        }
        return store;
    }
    static int textureCount()
    {
        QMutexLocker lock(&storesMutex());
        int n = 0;
        for (ShadowTextureStore *store : std::as_const(stores())) {
            QMutexLocker l(&store->m_mutex);
            n += int(store->m_entries.size());
        }
        return n;
    }

    ~ShadowTextureStore() { clear(); }

    QSGTexture *acquire(QQuickWindow *window, const QString &key, const std::function<QImage()> &make)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            const QImage image = make();
            if (image.isNull())
                return nullptr;
            QSGTexture *texture = window->createTextureFromImage(
                image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel) | QQuickWindow::TextureCanUseAtlas);
            it = m_entries.insert(key, Entry{texture, 0});
        }
        if (it->users++ == 0)
            m_idle.removeOne(key);
        return it->texture;
    }
    void release(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end() || --it->users > 0)
            return;
        m_idle.prepend(key);
        while (m_idle.size() > kIdleKept)
            delete m_entries.take(m_idle.takeLast()).texture;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        for (const Entry &e : std::as_const(m_entries))
            delete e.texture;
        m_entries.clear();
        m_idle.clear();
    }

private:
    static constexpr int kIdleKept = 24;
    struct Entry
    {
        QSGTexture *texture = nullptr;
        int users = 0;
    };
    static QMutex &storesMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QHash<QQuickWindow *, ShadowTextureStore *> &stores()
    {
        static QHash<QQuickWindow *, ShadowTextureStore *> all;
        return all;
    }

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    QStringList m_idle; // front: released last
};

// A shadow's node: the image nodes showing the shared texture (one for the whole picture, or
// nine for the tiles of a stretched one), and the texture's share. The picture is drawn in the
// shadow's colour made opaque; the node's opacity is the colour's alpha, so a shadow whose
// alpha animates (a card lifting on hover) shows the same picture at every step.
class ShadowNode : public QSGOpacityNode
{
public:
    ~ShadowNode() override
    {
        if (store)
            store->release(key);
    }
    QList<QSGImageNode *> images;
    ShadowTextureStore *store = nullptr;
    QString key;
    QSizeF size;
};

} // namespace

ShadowBox::ShadowBox(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connect(this, &ShadowBox::changed, this, [this] { update(); });
}

qreal ShadowBox::sigmaForBlur(qreal blur)
{
    return KitBlur::sigmaForBlur(blur);
}

qreal ShadowBox::extentForBlur(qreal blur)
{
    return KitBlur::reach(sigmaForBlur(blur));
}

// Blur values are rounded to half pixels so animated shadows reuse their pictures; the item's
// reach follows the rounded blur, so it always matches its picture.
static qreal roundedBlur(qreal blur)
{
    return std::round(blur * 2) / 2;
}

qreal ShadowBox::extent() const
{
    return extentForBlur(roundedBlur(m_blur));
}

QImage ShadowBox::mask(int w, int h, qreal radius, qreal blur)
{
    const int e = int(extentForBlur(blur));
    QImage img(w + 2 * e, h + 2 * e, QImage::Format_Alpha8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const qreal rr = std::min({radius, w / 2.0, h / 2.0});
        p.drawRoundedRect(QRectF(e, e, w, h), rr, rr);
    }
    KitBlur::gaussian(img, sigmaForBlur(blur));
    return img;
}

namespace {
// What a shadow shows: the key of its picture (empty when it shows nothing) and, for a box long
// enough on both sides, the nine-patch of a smaller one: its corners hold everything that
// differs along an edge, and the one-pixel strips between them are stretched exactly (the blur
// does not reach a corner from there).
struct ShadowGeometry
{
    int w = 0, h = 0;
    qreal r = 0, b = 0;
    QString key;
    int corner = 0; // nine-patch corner tile in px; 0: the whole picture
};
// The colour a shadow's picture is drawn in: its alpha is applied when it is shown.
QColor opaqueShadowColor(QColor color)
{
    color.setAlpha(255);
    return color;
}
ShadowGeometry shadowGeometry(QSizeF itemSize, qreal radius, qreal blur, const QColor &color, bool circle, bool tiled = true)
{
    ShadowGeometry g;
    const int e = int(ShadowBox::extentForBlur(roundedBlur(blur)));
    g.w = int(std::round(itemSize.width())) - 2 * e;
    g.h = int(std::round(itemSize.height())) - 2 * e;
    if (g.w <= 0 || g.h <= 0 || color.alpha() == 0)
        return g;
    g.r = circle ? std::min(g.w, g.h) / 2.0 : radius;
    g.b = roundedBlur(blur);
    const int be = int(ShadowBox::extentForBlur(g.b));
    const int corner = 2 * be + int(std::ceil(std::min({g.r, g.w / 2.0, g.h / 2.0}))) + 1;
    if (tiled && !circle && g.w + 2 * e >= 2 * corner + 2 && g.h + 2 * e >= 2 * corner + 2 && e == be) {
        // The picture of a box just long enough: the same corners, two-pixel strips between.
        g.corner = corner;
        g.w = 2 * (corner - e) + 2;
        g.h = g.w;
    }
    g.key = shadowKey(ShadowKey{g.w, g.h, int(std::round(g.r * 2)), int(g.b * 2), opaqueShadowColor(color).rgba(), circle});
    return g;
}
} // namespace

namespace {
std::atomic<int> shadowPicturesMade{0};

// The picture of `g` in the opaque form of `color`.
QImage shadowPicture(const ShadowGeometry &g, QColor color)
{
    color = opaqueShadowColor(color);
    QMutexLocker lock(&shadowCacheMutex());
    if (const QImage *cached = shadowCache().object(g.key))
        return *cached;
    ++shadowPicturesMade;
    const QImage alpha = ShadowBox::mask(g.w, g.h, g.r, g.b);
    auto *colored = new QImage(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    colored->fill(color);
    QPainter p(colored);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    p.end();
    const QImage result = *colored;
    shadowCache().insert(g.key, colored, int(colored->sizeInBytes()));
    return result;
}
} // namespace

QImage ShadowBox::picture(QSizeF itemSize, qreal radius, qreal blur, const QColor &color, bool circle)
{
    const ShadowGeometry g = shadowGeometry(itemSize, radius, blur, color, circle, false);
    if (g.key.isEmpty())
        return {};
    const QImage opaque = shadowPicture(g, color);
    if (color.alpha() == 255)
        return opaque;
    // As it is shown: the picture at the colour's alpha.
    QImage shown(opaque.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    QPainter p(&shown);
    p.setOpacity(color.alphaF());
    p.drawImage(0, 0, opaque);
    p.end();
    return shown;
}

int ShadowBox::picturesMade()
{
    return shadowPicturesMade.load();
}

int ShadowBox::windowTextureCount()
{
    return ShadowTextureStore::textureCount();
}

void ShadowBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *ShadowBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<ShadowNode *>(old);
    QQuickWindow *win = window();
    const ShadowGeometry g = shadowGeometry(size(), m_radius, m_blur, m_color, m_circle);
    if (!win || g.key.isEmpty()) {
        delete node;
        return nullptr;
    }
    ShadowTextureStore *store = ShadowTextureStore::of(win);
    const QSizeF shown(std::round(width()), std::round(height()));
    if (node && node->key == g.key && node->store == store && node->size == shown) {
        node->setOpacity(m_color.alphaF());
        return node;
    }
    QSGTexture *texture = nullptr;
    ShadowTextureStore *releaseStore = nullptr;
    QString releaseKey;
    if (!node || node->key != g.key || node->store != store) {
        const QColor color = m_color;
        texture = store->acquire(win, g.key, [&g, color] { return shadowPicture(g, color); });
        if (!texture) {
            delete node;
            return nullptr;
        }
        // Another picture: a new node in place of the old one. The software renderer does not
        // repaint the whole of a node whose children change in place (stale pixels were left
        // where the tiles of the old picture were).
        if (node) {
            releaseStore = node->store;
            releaseKey = node->key;
            node->store = nullptr; // its share is given back below, once nothing shows it
            delete node;
        }
        node = new ShadowNode;
        node->store = store;
        node->key = g.key;
    } else {
        texture = node->images.first()->texture();
    }
    node->size = shown;
    node->setOpacity(m_color.alphaF());
    const QSizeF t = texture->textureSize();
    // Tiles: where each part of the picture goes. The corners are drawn 1:1; a stretched strip
    // samples between the centres of the picture's two middle pixels, which are the same, so it
    // is exact with the corners' (linear) filtering and all nine tiles batch as one material.
    struct Tile
    {
        QRectF to;
        QRectF from;
    };
    QList<Tile> tiles;
    if (g.corner == 0) {
        tiles.append({QRectF(QPointF(0, 0), t), QRectF(QPointF(0, 0), t)});
    } else {
        const qreal c = g.corner;
        const qreal xs[] = {0, c, shown.width() - c, shown.width()};
        const qreal ys[] = {0, c, shown.height() - c, shown.height()};
        const qreal sx[] = {0, c + 0.5, c + 1.5, t.width()};
        const qreal sy[] = {0, c + 0.5, c + 1.5, t.height()};
        const qreal fx[] = {0, c, t.width() - c, t.width()};
        const qreal fy[] = {0, c, t.height() - c, t.height()};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRectF to(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
                // Corners and edge ends come from the picture's own corners; the middle
                // strips from its one-pixel line at the corner's edge.
                const qreal fromLeft = col == 1 ? sx[1] : fx[col];
                const qreal fromRight = col == 1 ? sx[2] : fx[col + 1];
                const qreal fromTop = row == 1 ? sy[1] : fy[row];
                const qreal fromBottom = row == 1 ? sy[2] : fy[row + 1];
                tiles.append({to, QRectF(QPointF(fromLeft, fromTop), QPointF(fromRight, fromBottom))});
            }
        }
    }
    while (node->images.size() > tiles.size())
        delete node->images.takeLast();
    for (int i = 0; i < tiles.size(); ++i) {
        const bool added = i >= node->images.size();
        QSGImageNode *image = added ? win->createImageNode() : node->images.at(i);
        image->setOwnsTexture(false);
        image->setTexture(texture);
        image->setFiltering(QSGTexture::Linear);
        image->setSourceRect(tiles.at(i).from);
        image->setRect(tiles.at(i).to);
        // Added complete: the software renderer looks at a node's texture as soon as it joins.
        if (added) {
            node->appendChildNode(image);
            node->images.append(image);
        }
    }
    if (releaseStore)
        releaseStore->release(releaseKey);
    return node;
}

void ShadowBox::setRadius(qreal v) { if (m_radius != v) { m_radius = v; Q_EMIT changed(); } }
void ShadowBox::setBlur(qreal v) { if (m_blur != v) { m_blur = v; Q_EMIT changed(); } }
void ShadowBox::setColor(const QColor &c) { if (m_color != c) { m_color = c; Q_EMIT changed(); } }
void ShadowBox::setOffsetX(qreal v) { if (m_offsetX != v) { m_offsetX = v; Q_EMIT changed(); } }
void ShadowBox::setOffsetY(qreal v) { if (m_offsetY != v) { m_offsetY = v; Q_EMIT changed(); } }
void ShadowBox::setCircle(bool v) { if (m_circle != v) { m_circle = v; Q_EMIT changed(); } }

// ---- PosterArt ----

PosterArt::PosterArt(QQuickItem *parent)
    : PaintedPicture(parent)
{
    setAntialiasing(true);
}

void PosterArt::paintArt(QPainter *p, const QSizeF &s)
{
    const qreal w = s.width();
    const qreal h = s.height();
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(0.7 * w, 0.25 * h);
    const qreal r = 0.55 * w;
    QRadialGradient glow(c, r);
    glow.setColorAt(0, QColor(255, 255, 255, int(std::round(0.12 * 255))));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p->setPen(Qt::NoPen);
    p->setBrush(glow);
    p->drawEllipse(c, r, r);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(255, 255, 255, int(std::round(0.05 * 255))), 1.0));
    p->drawLine(QPointF(0.5 * w, 0.1 * h), QPointF(0.5 * w, 0.45 * h));
    p->drawLine(QPointF(0.25 * w, 0.7 * h), QPointF(0.75 * w, 0.7 * h));
    p->setPen(QPen(QColor(255, 255, 255, int(std::round(0.03 * 255))), 1.0));
    p->drawLine(QPointF(0.1 * w, 0.85 * h), QPointF(0.9 * w, 0.25 * h));
}

void PosterArt::paint(QPainter *painter)
{
    paintArt(painter, size());
}

// ---- TopBottomStroke ----

TopBottomStroke::TopBottomStroke(QQuickItem *parent)
    : PaintedPicture(parent)
{
    setAntialiasing(true);
    connect(this, &TopBottomStroke::changed, this, [this] { update(); });
}

void TopBottomStroke::paint(QPainter *p)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    const qreal r = (side - m_width) / 2;
    const QRectF arcBox(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QColor clear = m_color;
    clear.setAlpha(0);
    // Angles here are clockwise from +x (screen), as the design gives them; QPainter's arcs run
    // counter-clockwise, and QConicalGradient's angle too.
    auto drawArc = [&](qreal fromCw, qreal toCw) {
        const qreal span = toCw - fromCw;
        QConicalGradient g(c, -fromCw); // 0 at the arc's start, growing counter-clockwise
        // The conical gradient runs counter-clockwise; our arc runs clockwise from its start, so
        // its fraction f along the arc sits at 1 - f * span / 360 of the gradient.
        const qreal k = span / 360.0;
        g.setColorAt(0, clear);
        g.setColorAt(1 - 0.25 * k, m_color);
        g.setColorAt(1 - 0.75 * k, m_color);
        g.setColorAt(1 - k, clear);
        g.setColorAt(1, clear);
        QPen pen(QBrush(g), m_width);
        pen.setCapStyle(Qt::RoundCap);
        p->setPen(pen);
        p->drawArc(arcBox, int(-fromCw * 16), int(-span * 16));
    };
    drawArc(210, 330);
    drawArc(30, 150);
}

void TopBottomStroke::setColor(const QColor &c) { if (m_color != c) { m_color = c; Q_EMIT changed(); } }
void TopBottomStroke::setStrokeWidth(qreal w) { if (m_width != w) { m_width = w; Q_EMIT changed(); } }

namespace KitPaint {

void clipRounded(QPainter *p, const QRectF &box, qreal radius)
{
    if (radius <= 0)
        return;
    QPainterPath clip;
    const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
    clip.addRoundedRect(box, r, r);
    p->setClipPath(clip);
}

void drawCover(QPainter *p, const QRectF &box, const QImage &image)
{
    const QSizeF img = image.size();
    const qreal scale = std::max(box.width() / img.width(), box.height() / img.height());
    const QSizeF src(box.width() / scale, box.height() / scale);
    p->drawImage(box, image, QRectF((img.width() - src.width()) / 2, (img.height() - src.height()) / 2, src.width(), src.height()));
}

} // namespace KitPaint
