#include "avatar_crop_state.h"

#include "foundation/detached.h"
#include "foundation/off_thread.h"
#include "foundation/scratch_files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTransform>

#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

const QString kLoadFailed = QStringLiteral("بارگذاری عکس ناموفق بود: ");

QPointF midpoint(QPointF a, QPointF b)
{
    return (a + b) / 2.0;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double angle(QPointF a, QPointF b)
{
    return std::atan2(b.y() - a.y(), b.x() - a.x());
}

} // namespace

namespace AvatarImage {

QSize decodeSize(QSize size, const QByteArray &format)
{
    const int shorter = std::min(size.width(), size.height());
    if (shorter <= kMaxShortSide)
        return size;
    if (format == "jpeg" || format == "jpg") {
        // A JPEG decodes straight to n/8 of its size. The smallest such step that still covers
        // the largest zoom loses nothing and skips a second resampling pass over a fresh image,
        // which costs a 12 MP photo more than a third of its load.
        for (int n = 1; n < 8; ++n) {
            if ((qint64(shorter) * n + 7) / 8 >= kMaxShortSide)
                return QSize(int((qint64(size.width()) * n + 7) / 8), int((qint64(size.height()) * n + 7) / 8));
        }
        return size;
    }
    const double f = double(kMaxShortSide) / shorter;
    return QSize(std::max(1, int(std::lround(size.width() * f))), std::max(1, int(std::lround(size.height() * f))));
}

qint64 decodeBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to whole 32-bit words.
    const qint64 row = (qint64(size.width()) * bits + 31) / 32 * 4;
    return row * size.height();
}

bool jpegComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const uchar *data = file.map(0, file.size());
    if (!data)
        return false;
    const QByteArrayView bytes(data, file.size());
    // Inside a scan a 0xFF byte is always followed by 0x00 or a restart marker, so the last
    // start-of-scan marker is the last scan's, and a whole file has its end marker after it.
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return scan >= 0 && bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) >= 0;
}

namespace {

// Qt's PNG reader brings a picture of 8 bits a channel down to the scaled size row by row as it
// decodes it, unless it is interlaced (the passes need the whole picture); other depths and
// other formats are decoded whole and scaled afterwards.
bool pngScaledWhileDecoded(const QString &path, QImage::Format format)
{
    if (format == QImage::Format_Invalid || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The signature, the header chunk's length and name, then width, height, bit depth, colour
    // type, compression, filter and interlace method.
    const QByteArray head = file.read(29);
    return head.size() == 29 && head.mid(12, 4) == "IHDR" && head.at(28) == 0;
}

// `full` brought down to `target` a band of rows at a time: only a band is ever converted to the
// 32-bit form the smooth scaling works in, never the whole picture (a 1-bit picture of 100 MP
// is 12 MB as it is decoded and 400 MB converted).
QImage scaledInBands(const QImage &full, QSize target)
{
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    const double rowsPerOutRow = double(full.height()) / target.height();
    constexpr int kBandRows = 64;
    for (int outY = 0; outY < target.height(); outY += kBandRows) {
        const int outRows = std::min(kBandRows, target.height() - outY);
        const int from = std::clamp(int(std::floor(outY * rowsPerOutRow)), 0, full.height() - 1);
        const int to = std::clamp(int(std::ceil((outY + outRows) * rowsPerOutRow)), from + 1, full.height());
        const QImage band = full.copy(0, from, full.width(), to - from)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                .scaled(target.width(), outRows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (band.size() != QSize(target.width(), outRows))
            return {};
        for (int y = 0; y < outRows; ++y)
            std::memcpy(out.scanLine(outY + y), band.constScanLine(y), size_t(target.width()) * 4);
    }
    return out;
}

// Each byte of a 1-bit row spread to one byte a pixel (0 or 1) in pixel order, as a word: added
// up over rows (no byte carries into the next while a count stays under 256), eight pixels'
// counts take one addition, and the words read as bytes are the counts in pixel order.
std::array<quint64, 256> spreadBits(bool leastFirst)
{
    std::array<quint64, 256> out{};
    for (uint byte = 0; byte < 256; ++byte) {
        uchar pixels[8];
        for (int pixel = 0; pixel < 8; ++pixel)
            pixels[pixel] = uchar(leastFirst ? (byte >> pixel) & 1 : (byte >> (7 - pixel)) & 1);
        std::memcpy(&out[byte], pixels, sizeof pixels);
    }
    return out;
}

// A 1-bit picture brought down to `target` without widening its pixels to 32 bits: the set
// pixels of each k x k block are counted from the bits, the block takes that mix of the two
// colours, and the picture so reduced (under twice the target on its shorter side) is scaled
// smoothly to the target. Converted to 32 bits a band at a time and scaled, a 1-bit picture of
// 100 MP moved 400 MB through memory. Pictures under twice the target are scaled in bands.
QImage reducedMono(const QImage &full, QSize target)
{
    const int k = std::min(full.width() / target.width(), full.height() / target.height());
    // A pixel's count over k rows is held in a byte.
    if (k < 2 || k > 255)
        return scaledInBands(full, target);
    const int width = full.width();
    const int height = full.height();
    const int reducedWidth = (width + k - 1) / k;
    const int reducedHeight = (height + k - 1) / k;
    QImage reduced(reducedWidth, reducedHeight, QImage::Format_ARGB32_Premultiplied);
    if (reduced.isNull())
        return {};
    const QList<QRgb> table = full.colorTable();
    const QRgb colours[2] = {qPremultiply(table.value(0, qRgb(0, 0, 0))), qPremultiply(table.value(1, qRgb(255, 255, 255)))};
    // The colour of a block of `all` pixels of which `set` are set.
    const auto mix = [&colours](quint32 set, quint32 all) {
        QRgb out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const quint32 c0 = (colours[0] >> shift) & 0xFF;
            const quint32 c1 = (colours[1] >> shift) & 0xFF;
            out |= ((c1 * set + c0 * (all - set) + all / 2) / all) << shift;
        }
        return out;
    };
    // Whole blocks take their colour from a table by their count: a division for each channel
    // of each block cost more than all the counting.
    std::vector<QRgb> wholeBlock;
    const std::array<quint64, 256> spread = spreadBits(full.format() == QImage::Format_MonoLSB);
    const int bytes = (width + 7) / 8;
    // Eight pixels' counts a word; a pixel past the width (the last byte's padding) is never read.
    std::vector<quint64> columns(static_cast<size_t>(bytes));
    for (int blockY = 0; blockY < reducedHeight; ++blockY) {
        const int from = blockY * k;
        const int rows = std::min(k, height - from);
        std::fill(columns.begin(), columns.end(), 0);
        for (int y = from; y < from + rows; ++y) {
            const uchar *line = full.constScanLine(y);
            for (int b = 0; b < bytes; ++b)
                columns[size_t(b)] += spread[line[b]];
        }
        const quint32 whole = quint32(rows) * quint32(k);
        if (wholeBlock.size() != whole + 1) {
            wholeBlock.resize(whole + 1);
            for (quint32 set = 0; set <= whole; ++set)
                wholeBlock[set] = mix(set, whole);
        }
        const auto *counts = reinterpret_cast<const uchar *>(columns.data());
        auto *out = reinterpret_cast<QRgb *>(reduced.scanLine(blockY));
        for (int blockX = 0; blockX < reducedWidth; ++blockX) {
            const int x0 = blockX * k;
            const int x1 = std::min(width, x0 + k);
            quint32 set = 0;
            for (int x = x0; x < x1; ++x)
                set += counts[x];
            out[blockX] = x1 - x0 == k ? wholeBlock[set] : mix(set, quint32(rows) * quint32(x1 - x0));
        }
    }
    return reduced.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

Loaded load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {{}, kLoadFailed + QStringLiteral("فایل پیدا نشد")};
    if (info.size() > kMaxFileBytes)
        return {{}, kLoadFailed + QStringLiteral("حجم فایل بیش از ۵۰ مگابایت است")};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header alone gives the size: nothing is decoded for an image that is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {{}, kLoadFailed + QStringLiteral("فایل تصویر معتبر نیست")};
    if (qint64(size.width()) * size.height() > kMaxPixels)
        return {{}, kLoadFailed + QStringLiteral("ابعاد تصویر بیش از ۱۰۰ مگاپیکسل است")};
    const QByteArray format = reader.format();
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (jpeg && !jpegComplete(path))
        return {{}, kLoadFailed + QStringLiteral("فایل تصویر ناقص یا آسیب‌دیده است")};
    const int shorter = std::min(size.width(), size.height());
    const QSize target = decodeSize(size, format);
    // A long thin picture keeps its size (its shorter side is small) and is held as 32-bit.
    const QString tooLarge = kLoadFailed + QStringLiteral("ابعاد و عمق رنگ تصویر برای برش بیش از حد بزرگ است؛ تصویری کوچک‌تر انتخاب کنید");
    if (decodeBytes(target, QImage::Format_ARGB32_Premultiplied) > kMaxDecodeBytes)
        return {{}, tooLarge};
    QImage image;
    if (jpeg || (format == "png" && pngScaledWhileDecoded(path, reader.imageFormat()))) {
        // The decoder itself works at the scaled size.
        if (shorter > kMaxShortSide)
            reader.setScaledSize(target);
        reader.setAllocationLimit(int(kMaxDecodeBytes / (1024 * 1024)));
        image = reader.read();
    } else {
        // Other decoders build the whole picture and scale it afterwards, through a 32-bit copy
        // for most formats: the header's size and depth say what that costs before any of it.
        if (decodeBytes(size, reader.imageFormat()) > kMaxDecodeBytes)
            return {{}, tooLarge};
        // Qt's own limit counts every picture at 32 bits a pixel; the real cost was judged above.
        reader.setAllocationLimit(int(decodeBytes(size, QImage::Format_ARGB32) / (1024 * 1024)) + 1);
        image = reader.read();
        if (!image.isNull() && shorter > kMaxShortSide) {
            // Upright already (auto transform): the target follows the decoded orientation.
            const QSize upright = image.size() == size ? target : target.transposed();
            const bool oneBit = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
            image = oneBit ? reducedMono(image, upright) : scaledInBands(image, upright);
        }
    }
    if (image.isNull())
        return {{}, kLoadFailed + QStringLiteral("فایل تصویر خوانده نشد")};
    // Converted in place: a copy of a 2880x2160 image and the first touch of its pages cost more
    // than the rest of the load after the decode.
    return {std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied), {}};
}

QImage render(const QImage &image, int d, double baseScale, double zoom, QPointF offset, double rotation)
{
    QImage out(d, d, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (image.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.translate(d / 2.0 + offset.x(), d / 2.0 + offset.y());
    p.rotate(rotation * 180.0 / std::numbers::pi);
    p.scale(zoom * baseScale, zoom * baseScale);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    p.end();
    return out;
}

} // namespace AvatarImage

AvatarCropState::AvatarCropState(QObject *parent)
    : QObject(parent)
    , m_snack(new SnackBarState(this))
{
}

AvatarCropState::~AvatarCropState() = default;

double AvatarCropState::diameterFor(double windowWidth)
{
    return std::clamp(0.85 * windowWidth, 220.0, 360.0);
}

void AvatarCropState::setWindowSize(const QSizeF &size)
{
    if (m_window == size)
        return;
    // Taken once: after the load the geometry stays as it was measured.
    if (!m_image.isNull())
        return;
    m_window = size;
    Q_EMIT windowSizeChanged();
}

void AvatarCropState::setSource(const QString &path)
{
    if (!m_source.isEmpty() || path.isEmpty())
        return;
    m_source = path;
    Q_EMIT sourceChanged();
    m_loading = true;
    Q_EMIT loadChanged();
    runDetached(load(path));
}

QCoro::Task<> AvatarCropState::load(QString path)
{
    QPointer<AvatarCropState> self(this);
    AvatarImage::Loaded loaded;
    try {
        // Decoding a large photo takes long: never on the thread that draws. The future is made
        // outside the co_await: gcc 12 destroys temporaries of a co_await expression twice.
        const auto decoding = OffThread::run([path] { return AvatarImage::load(path); });
        loaded = (co_await decoding).take();
    } catch (...) {
        loaded.error = kLoadFailed + QStringLiteral("خطای ناشناخته");
    }
    if (!self)
        co_return;
    m_loading = false;
    if (loaded.image.isNull()) {
        m_loadError = loaded.error;
        Q_EMIT loadChanged();
        co_return;
    }
    applyImage(loaded.image);
}

void AvatarCropState::setImage(const QImage &image)
{
    m_loading = false;
    applyImage(image);
}

void AvatarCropState::applyImage(const QImage &image)
{
    m_image = image;
    m_baseScale = diameter() / std::min(image.width(), image.height());
    Q_EMIT loadChanged();
    Q_EMIT transformChanged();
}

void AvatarCropState::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

std::optional<std::pair<QPointF, QPointF>> AvatarCropState::firstTwo() const
{
    if (m_pointers.size() < 2)
        return std::nullopt;
    return std::make_pair(m_pointers[0].second, m_pointers[1].second);
}

void AvatarCropState::initPinch()
{
    const auto two = firstTwo();
    if (!two)
        return;
    m_pinchStartDistance = distance(two->first, two->second);
    m_pinchStartZoom = m_zoom;
    m_pinchMid = midpoint(two->first, two->second);
    m_lastPinchAngle = angle(two->first, two->second);
}

void AvatarCropState::pointerDown(int id, QPointF position)
{
    for (auto &entry : m_pointers) {
        if (entry.first == id) {
            entry.second = position;
            return;
        }
    }
    m_pointers.emplace_back(id, position);
    if (m_pointers.size() == 2)
        initPinch();
}

void AvatarCropState::pointerMove(int id, QPointF position)
{
    auto it = std::find_if(m_pointers.begin(), m_pointers.end(), [id](const auto &e) { return e.first == id; });
    if (it == m_pointers.end())
        return;
    const QPointF previous = it->second;
    it->second = position;
    if (m_pointers.size() == 1) {
        m_offset += position - previous;
    } else {
        const auto two = firstTwo();
        if (m_pinchStartDistance > 0)
            setZoom(m_pinchStartZoom * distance(two->first, two->second) / m_pinchStartDistance);
        const QPointF m = midpoint(two->first, two->second);
        if (m_pinchMid)
            m_offset += m - *m_pinchMid;
        m_pinchMid = m;
        const double a = angle(two->first, two->second);
        m_rotation += a - m_lastPinchAngle;
        m_lastPinchAngle = a;
    }
    Q_EMIT transformChanged();
}

void AvatarCropState::pointerUp(int id)
{
    auto it = std::find_if(m_pointers.begin(), m_pointers.end(), [id](const auto &e) { return e.first == id; });
    if (it == m_pointers.end())
        return;
    m_pointers.erase(it);
    if (m_pointers.size() == 2) {
        initPinch();
    } else if (m_pointers.size() < 2) {
        m_pinchMid.reset();
        m_pinchStartDistance = 0.0;
    }
}

void AvatarCropState::wheel(QPointF angleDelta, QPointF pixelDelta)
{
    // Qt's angle is positive when scrolling up; the zoom's distance is positive downwards.
    const double dy = !pixelDelta.isNull() ? -pixelDelta.y() : -angleDelta.y() / 120.0 * 60.0;
    scrollBy(dy);
}

void AvatarCropState::scrollBy(double dy)
{
    if (dy == 0)
        return;
    setZoom(m_zoom * std::pow(1.0016, -dy));
    Q_EMIT transformChanged();
}

void AvatarCropState::panZoomStart()
{
    m_panZoomStartZoom = m_zoom;
}

void AvatarCropState::panZoomUpdate(double scale, QPointF panDelta)
{
    if (std::isfinite(scale) && scale > 0)
        setZoom(m_panZoomStartZoom * scale);
    m_offset += panDelta;
    Q_EMIT transformChanged();
}

void AvatarCropState::resetTransform()
{
    m_zoom = 1.0;
    m_offset = {};
    m_rotation = 0.0;
    Q_EMIT transformChanged();
}

void AvatarCropState::rotate90()
{
    m_rotation += std::numbers::pi / 2;
    Q_EMIT transformChanged();
}

void AvatarCropState::setShowGrid(bool on)
{
    if (m_showGrid != on)
        toggleGrid();
}

void AvatarCropState::toggleGrid()
{
    m_showGrid = !m_showGrid;
    Q_EMIT gridChanged();
}

QImage AvatarCropState::renderCrop() const
{
    return AvatarImage::render(m_image, int(diameter()), m_baseScale, m_zoom, m_offset, m_rotation);
}

void AvatarCropState::confirm()
{
    if (m_image.isNull() || m_exporting)
        return;
    m_exporting = true;
    Q_EMIT exportingChanged();
    runDetached(runExport());
}

QCoro::Task<> AvatarCropState::runExport()
{
    QPointer<AvatarCropState> self(this);
    const QImage crop = renderCrop();
    QString failure;
    QString path;
    try {
        // Made outside the co_await, like the decoding above.
        const auto writing = OffThread::run([crop]() -> std::pair<QString, QString> {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!crop.save(&buffer, "PNG") || png.isEmpty())
                return {{}, QStringLiteral("encode-failed")};
            // In this process's scratch folder, whole or not at all: a crash before the upload
            // leaves the file to the next start's sweep, never half a picture.
            QString error;
            const QString name = ScratchFiles::write(QStringLiteral("avatar_cropped_"), QStringLiteral(".png"), png, &error);
            if (name.isEmpty())
                return {{}, error};
            return {name, {}};
        });
        auto written = co_await writing;
        std::tie(path, failure) = written.take();
    } catch (...) {
        failure = QStringLiteral("export-failed");
    }
    if (!self) {
        if (!path.isEmpty())
            QFile::remove(path);
        co_return;
    }
    if (!failure.isEmpty()) {
        m_exporting = false;
        Q_EMIT exportingChanged();
        const QString message = QStringLiteral("خطا در برش عکس: ") + failure;
        m_snack->show(message);
        Q_EMIT exportFailed(message);
        co_return;
    }
    // `exporting` stays set while the editor leaves: a second confirm writes nothing.
    Q_EMIT exported(path);
}

AvatarCropView::AvatarCropView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void AvatarCropView::setCrop(AvatarCropState *crop)
{
    if (m_crop == crop)
        return;
    if (m_crop)
        disconnect(m_crop, nullptr, this, nullptr);
    m_crop = crop;
    if (m_crop) {
        connect(m_crop, &AvatarCropState::transformChanged, this, [this] { update(); });
        connect(m_crop, &AvatarCropState::loadChanged, this, [this] { update(); });
    }
    Q_EMIT cropChanged();
    update();
}

void AvatarCropView::paint(QPainter *painter)
{
    if (!m_crop || m_crop->image().isNull())
        return;
    const QImage &image = m_crop->image();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->translate(width() / 2.0 + m_crop->offset().x(), height() / 2.0 + m_crop->offset().y());
    painter->rotate(m_crop->rotation() * 180.0 / std::numbers::pi);
    const double s = m_crop->zoom() * m_crop->baseScale();
    painter->scale(s, s);
    painter->drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
}
