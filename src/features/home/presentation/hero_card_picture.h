#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// The picture of one hero slider card in one painted image: the dark ground, the backdrop, the
// poster fading in over it as the card leaves the centre, the dimming veil and the shade under
// the title, inside the card's rounded corners. The cards turn in 3D; without a GPU every piece of a tilted card goes
// through the painter's slow perspective path, so the pieces are put together here, flat, and
// the card is tilted once. The two pictures load through the one network image loader.
class HeroCardPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString backdropUrl READ backdropUrl WRITE setBackdropUrl NOTIFY picturesChanged)
    Q_PROPERTY(int backdropDecodeWidth READ backdropDecodeWidth WRITE setBackdropDecodeWidth NOTIFY picturesChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl WRITE setPosterUrl NOTIFY picturesChanged)
    Q_PROPERTY(int posterDecodeWidth READ posterDecodeWidth WRITE setPosterDecodeWidth NOTIFY picturesChanged)
    Q_PROPERTY(double posterOpacity READ posterOpacity WRITE setPosterOpacity NOTIFY lookChanged)
    Q_PROPERTY(double dimOpacity READ dimOpacity WRITE setDimOpacity NOTIFY lookChanged)
    Q_PROPERTY(double shadeOpacity READ shadeOpacity WRITE setShadeOpacity NOTIFY lookChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(bool posterReady READ posterReady NOTIFY loaded)
    Q_PROPERTY(bool backdropReady READ backdropReady NOTIFY loaded)

public:
    explicit HeroCardPicture(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    [[nodiscard]] QString backdropUrl() const { return m_backdrop.url; }
    void setBackdropUrl(const QString &url);
    [[nodiscard]] int backdropDecodeWidth() const { return m_backdrop.decodeWidth; }
    void setBackdropDecodeWidth(int w);
    [[nodiscard]] QString posterUrl() const { return m_poster.url; }
    void setPosterUrl(const QString &url);
    [[nodiscard]] int posterDecodeWidth() const { return m_poster.decodeWidth; }
    void setPosterDecodeWidth(int w);
    [[nodiscard]] double posterOpacity() const { return m_posterOpacity; }
    void setPosterOpacity(double v);
    [[nodiscard]] double dimOpacity() const { return m_dimOpacity; }
    void setDimOpacity(double v);
    [[nodiscard]] double shadeOpacity() const { return m_shadeOpacity; }
    void setShadeOpacity(double v);
    [[nodiscard]] double radius() const { return m_radius; }
    void setRadius(double r);
    [[nodiscard]] bool posterReady() const { return !m_poster.image.isNull(); }
    [[nodiscard]] bool backdropReady() const { return !m_backdrop.image.isNull(); }

Q_SIGNALS:
    void picturesChanged();
    void lookChanged();
    void loaded();
    // The poster could not be loaded (the slider then shows the backdrop in its place).
    void posterFailed(const QString &url);

protected:
    void componentComplete() override;

private:
    struct Picture
    {
        QString url;
        int decodeWidth = 480;
        QImage image;
        quint64 generation = 0;
    };

    void reload(Picture &picture, bool poster);
    void setLook(double &field, double value);
    [[nodiscard]] bool posterShown() const { return posterReady() && m_posterOpacity > 0.001; }
    // The backdrop lies under the poster until the poster covers it.
    [[nodiscard]] bool backdropShown() const { return m_posterOpacity < 1 || !posterReady(); }

    Picture m_backdrop;
    Picture m_poster;
    double m_posterOpacity = 0;
    double m_dimOpacity = 0;
    double m_shadeOpacity = 0;
    double m_radius = 0;
    bool m_complete = false;
};
