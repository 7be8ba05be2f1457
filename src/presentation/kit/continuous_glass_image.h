#pragma once

#include "foundation/off_thread.h"
#include "glass_slice.h"

#include <QFutureWatcher>

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>

// A poster shown as frosted glass, able to continue its neighbours: each tile of a stacked run
// shows the next slice of the same picture (see GlassSlice), and the whole tile is blurred with
// nothing extended past its edges, so the blur fades out at the bounds. It measures the picture
// itself and switches once to `fallbackUrl` when `url` fails; a failure shows a dark box.
class ContinuousGlassImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString fallbackUrl MEMBER m_fallbackUrl NOTIFY layoutChanged)
    Q_PROPERTY(int index MEMBER m_index NOTIFY layoutChanged)
    // Undefined or null for "none", as for the three below.
    Q_PROPERTY(QVariant count MEMBER m_count NOTIFY layoutChanged)
    Q_PROPERTY(double blurSigma MEMBER m_blurSigma NOTIFY layoutChanged)
    Q_PROPERTY(int decodeWidth MEMBER m_decodeWidth NOTIFY layoutChanged)
    Q_PROPERTY(QVariant startFraction MEMBER m_startFraction NOTIFY layoutChanged)
    Q_PROPERTY(QVariant sliceTop MEMBER m_sliceTop NOTIFY layoutChanged)
    Q_PROPERTY(QVariant referenceWidth MEMBER m_referenceWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool smear MEMBER m_smear NOTIFY layoutChanged)
    // Rounded corners of the tile (the software renderer has no masks to round it from QML).
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY layoutChanged)
    // What is shown now, for tests and the shot tool.
    Q_PROPERTY(QString shownUrl READ shownUrl NOTIFY stateChanged)
    Q_PROPERTY(double aspect READ aspectOrZero NOTIFY stateChanged)
    Q_PROPERTY(QString mode READ modeName NOTIFY stateChanged)
    Q_PROPERTY(double sliceStart READ sliceStart NOTIFY stateChanged)
    // The picture shown now could not be loaded: the tile is a dark box.
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // The blurred tile for the present size and slice is drawn (it is made on a pool thread;
    // until then the tile shows a plain placeholder).
    Q_PROPERTY(bool tileReady READ tileReady NOTIFY stateChanged)

public:
    explicit ContinuousGlassImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString &url);
    [[nodiscard]] QString shownUrl() const { return m_shownUrl; }
    [[nodiscard]] double aspectOrZero() const { return m_aspect.value_or(0); }
    [[nodiscard]] QString modeName() const;
    [[nodiscard]] double sliceStart() const { return slice().start; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool tileReady() const;
    [[nodiscard]] GlassSlice slice() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void urlChanged();
    void layoutChanged();
    void stateChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void resolveAspect();
    void onImageError();
    // What the tile is made from now, as a key; empty for no tile (an empty item).
    [[nodiscard]] QString tileKey() const;
    // Asks for the tile from any thread: it is made on the item's own thread's next turn.
    void scheduleTile();
    void makeTile();

    QString m_url;
    QString m_fallbackUrl;
    int m_index = 0;
    QVariant m_count;
    double m_blurSigma = 22;
    int m_decodeWidth = 720;
    QVariant m_startFraction;
    QVariant m_sliceTop;
    QVariant m_referenceWidth;
    bool m_smear = false;
    double m_radius = 0;

    QString m_shownUrl;
    std::optional<double> m_aspect;
    bool m_triedFallback = false;
    bool m_failed = false;
    QImage m_image;
    int m_generation = 0;

    // The last blurred tile, what it was made from, and the tile being made.
    QImage m_tile;
    QString m_tileKey;
    qint64 m_tileSource = 0;
    QString m_pendingKey;
    qint64 m_pendingSource = 0;
    QFutureWatcher<OffThread::Result<QImage>> *m_tileWatcher = nullptr;
    std::atomic<bool> m_tileScheduled = false;
};
