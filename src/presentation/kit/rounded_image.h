#pragma once

#include <QImage>
#include "painted_picture.h"
#include <QTimer>

// A network image from server data, drawn cover-fit inside a rounded box (corner `radius`).
// It is decoded at the width the box shows it in device pixels (in steps of 32 px, so boxes of
// about one size share a decoded picture), never wider than `decodeWidth`; before the box has a
// size, at `decodeWidth`. A box that grows past what was decoded asks again once it has stopped
// growing, and a picture wider than its box (cover-fit by height) once its shape is known; the
// picture on screen stays meanwhile. Loads only http(s) URLs through the one network image loader; any
// other URL (file:, qrc:, ...) is treated as a failed image and requests nothing. Callers show
// their placeholder under it while `ready` is false.
//
// `localFile` is for a picture the user chose on this computer (a cover from the file dialog):
// a path, read from disk and decoded off the UI thread, drawn in place of `url` while set. Never
// bind it to server data.
class RoundedImage : public PaintedPicture
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString localFile READ localFile WRITE setLocalFile NOTIFY urlChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY urlChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY statusChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString localFile() const { return m_localFile; }
    void setLocalFile(const QString &path);
    int decodeWidth() const { return m_decodeWidth; }
    void setDecodeWidth(int w);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    Status status() const { return m_status; }
    bool ready() const { return m_status == Ready; }
    QSize imageSize() const { return m_image.size(); }
    // The width the picture is (or would be) asked at now.
    [[nodiscard]] int wantedDecodeWidth() const;

Q_SIGNALS:
    void urlChanged();
    void radiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    // `keepShown`: the picture on screen stays until the new one comes (a sharper copy).
    void reload(bool keepShown = false);
    void regrowIfNeeded();
    void take(const QImage &image);
    void loadLocal();
    void setStatus(Status s);

    QString m_url;
    QString m_localFile;
    int m_decodeWidth = 320;
    qreal m_radius = 0;
    Status m_status = Null;
    QImage m_image;
    // Width and height of the last picture decoded for this source (0 until one came), and the
    // width it was asked at.
    qreal m_aspect = 0;
    int m_askedWidth = 0;
    QTimer m_regrow;
    quint64 m_generation = 0;
    bool m_complete = false;
    bool m_loadOnPolish = false;
};
