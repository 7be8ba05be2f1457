#pragma once

#include "presentation/kit/snack_bar.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <utility>
#include <vector>

// What the crop editor decodes: a picked file read with limits (size on disk, pixel count),
// scaled so that its shorter side needs no more than the largest zoom can show, upright by its
// EXIF orientation, first frame only. Pure work: safe on a pool thread.
namespace AvatarImage {

inline constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;
inline constexpr qint64 kMaxPixels = 100LL * 1000 * 1000;
// 360 px circle times the largest zoom.
inline constexpr int kMaxShortSide = 2160;
// What the full-size decode of a picture other than a JPEG may take, in its own pixel format
// (a JPEG decodes straight to the size the crop can use): 48 MP of 8-bit colour, 100 MP of
// 8-bit grey or of 1 bit. With the bands it is brought down in and the result, one picked file
// stays under 300 MB; a 16-bit RGBA picture of 10,000 x 10,000 would take 800 MB decoded and
// is refused from its header.
inline constexpr qint64 kMaxDecodeBytes = 200LL * 1024 * 1024;

// The size a picture of `size` is decoded to: its shorter side brought down to kMaxShortSide, or,
// for a JPEG, to the decoder's own n/8 step just above it (at most 1/8 more on that side).
QSize decodeSize(QSize size, const QByteArray &format);

// The bytes the full-size decode of a `size` picture in `format` takes (4 a pixel when the
// header names no format).
qint64 decodeBytes(QSize size, QImage::Format format);

// Whether a JPEG file ends its last scan with the end-of-image marker: a file cut short decodes
// without an error, its missing part grey.
bool jpegComplete(const QString &path);

struct Loaded
{
    QImage image;
    // The Persian reason when `image` is null.
    QString error;
};

Loaded load(const QString &path);

// The crop square (d x d, one pixel a logical pixel) of an image placed as the editor shows it:
// centre + offset + R(rotation) * (zoom * baseScale * (p - size/2)); black where nothing covers.
QImage render(const QImage &image, int d, double baseScale, double zoom, QPointF offset, double rotation);

} // namespace AvatarImage

// The crop editor: frames the picked image in the crop circle by drag, pinch, rotation, wheel
// and trackpad, and writes the framed square as a PNG into the temporary folder.
class AvatarCropState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY loadChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY transformChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY transformChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY transformChanged)
    Q_PROPERTY(double baseScale READ baseScale NOTIFY loadChanged)
    Q_PROPERTY(double displayWidth READ displayWidth NOTIFY loadChanged)
    Q_PROPERTY(double displayHeight READ displayHeight NOTIFY loadChanged)
    Q_PROPERTY(double diameter READ diameter NOTIFY loadChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY gridChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // The window size as the editor sees it; read once the image is decoded.
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowSizeChanged)
    // A failed export is told here.
    Q_PROPERTY(SnackBarState *snackBar READ snackBar CONSTANT)

public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 6.0;

    explicit AvatarCropState(QObject *parent = nullptr);
    ~AvatarCropState() override;

    [[nodiscard]] QString source() const { return m_source; }
    // Starts the load of a file (once).
    void setSource(const QString &path);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] bool ready() const { return !m_image.isNull(); }
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] QPointF offset() const { return m_offset; }
    [[nodiscard]] double rotation() const { return m_rotation; }
    [[nodiscard]] double baseScale() const { return m_baseScale; }
    [[nodiscard]] double displayWidth() const { return m_image.width() * m_baseScale; }
    [[nodiscard]] double displayHeight() const { return m_image.height() * m_baseScale; }
    [[nodiscard]] double diameter() const { return diameterFor(m_window.width()); }
    [[nodiscard]] bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on);
    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] QSizeF windowSize() const { return m_window; }
    void setWindowSize(const QSizeF &size);
    [[nodiscard]] const QImage &image() const { return m_image; }
    [[nodiscard]] SnackBarState *snackBar() const { return m_snack; }

    static double diameterFor(double windowWidth);

    // Tests and the benchmark hand in a decoded image directly.
    void setImage(const QImage &image);

    Q_INVOKABLE void pointerDown(int id, QPointF position);
    Q_INVOKABLE void pointerMove(int id, QPointF position);
    Q_INVOKABLE void pointerUp(int id);
    // A wheel or trackpad scroll: `pixelDelta` as it comes when the device gives one, else one
    // notch (angle 120) counts as 60 logical pixels.
    Q_INVOKABLE void wheel(QPointF angleDelta, QPointF pixelDelta);
    // The vertical scroll distance in logical pixels; scrolling up (negative) enlarges.
    void scrollBy(double dy);
    Q_INVOKABLE void panZoomStart();
    Q_INVOKABLE void panZoomUpdate(double scale, QPointF panDelta);
    Q_INVOKABLE void resetTransform();
    Q_INVOKABLE void rotate90();
    Q_INVOKABLE void toggleGrid();
    // Writes the crop; `exported` gives the file, `exportFailed` the sentence.
    Q_INVOKABLE void confirm();

    // The crop as it would be exported.
    [[nodiscard]] QImage renderCrop() const;

Q_SIGNALS:
    void sourceChanged();
    void loadChanged();
    void transformChanged();
    void gridChanged();
    void exportingChanged();
    void windowSizeChanged();
    void exported(const QString &file);
    void exportFailed(const QString &message);

private:
    QCoro::Task<> load(QString path);
    QCoro::Task<> runExport();
    void applyImage(const QImage &image);
    void setZoom(double zoom);
    void initPinch();
    [[nodiscard]] std::optional<std::pair<QPointF, QPointF>> firstTwo() const;

    SnackBarState *m_snack = nullptr;
    QString m_source;
    bool m_loading = false;
    QString m_loadError;
    QImage m_image;
    QSizeF m_window{1280, 800};
    double m_baseScale = 1.0;
    double m_zoom = 1.0;
    QPointF m_offset;
    double m_rotation = 0.0;
    bool m_showGrid = false;
    bool m_exporting = false;
    // Pointers in the order they went down.
    std::vector<std::pair<int, QPointF>> m_pointers;
    std::optional<QPointF> m_pinchMid;
    double m_pinchStartDistance = 0.0;
    double m_pinchStartZoom = 1.0;
    double m_lastPinchAngle = 0.0;
    double m_panZoomStartZoom = 1.0;
};

// Paints the editor's image as the state places it (the same mapping as the export).
class AvatarCropView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AvatarCropState *crop READ crop WRITE setCrop NOTIFY cropChanged)

public:
    explicit AvatarCropView(QQuickItem *parent = nullptr);
    [[nodiscard]] AvatarCropState *crop() const { return m_crop; }
    void setCrop(AvatarCropState *crop);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void cropChanged();

private:
    QPointer<AvatarCropState> m_crop;
};
