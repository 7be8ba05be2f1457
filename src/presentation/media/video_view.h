#pragma once

#include "media_engine.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The video of a media engine, for the player screens. Picks how to draw once it is in a
// window: the OpenGL item when the scene graph runs on OpenGL, else the software item
// (offscreen, the software backend, or any other graphics API). Both come from the media
// module; while it loads, the view stays empty and makes its item once the module is ready.
class VideoView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(QString backend READ backend NOTIFY backendChanged)
    Q_PROPERTY(QQuickItem *surface READ surface NOTIFY backendChanged)

public:
    static inline const QString kOpenGl = QStringLiteral("opengl");
    static inline const QString kSoftware = QStringLiteral("software");

    explicit VideoView(QQuickItem *parent = nullptr);
    ~VideoView() override;

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    void setEngine(MediaEngine *engine);
    // "opengl", "software", or empty before the view is in a window.
    [[nodiscard]] QString backend() const { return m_backend; }
    // The item that draws the video (a GlVideoItem or a SoftwareVideoItem), or null.
    [[nodiscard]] QQuickItem *surface() const { return m_surface; }

Q_SIGNALS:
    void engineChanged();
    void backendChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private Q_SLOTS:
    void createSurface();

private:
    QPointer<MediaEngine> m_engine;
    QPointer<QQuickItem> m_surface;
    QString m_backend;
};
