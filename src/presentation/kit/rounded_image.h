#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// A network image from server data, decoded at `decodeWidth`, drawn cover-fit inside a rounded
// box (corner `radius`). Loads only http(s) URLs through the one network image loader; any
// other URL (file:, qrc:, ...) is treated as a failed image and requests nothing. Callers show
// their placeholder under it while `ready` is false.
//
// `localFile` is for a picture the user chose on this computer (a cover from the file dialog):
// a path, read from disk and decoded off the UI thread, drawn in place of `url` while set. Never
// bind it to server data.
class RoundedImage : public QQuickPaintedItem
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

Q_SIGNALS:
    void urlChanged();
    void radiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void reload();
    void loadLocal();
    void setStatus(Status s);

    QString m_url;
    QString m_localFile;
    int m_decodeWidth = 320;
    qreal m_radius = 0;
    Status m_status = Null;
    QImage m_image;
    quint64 m_generation = 0;
    bool m_complete = false;
};
