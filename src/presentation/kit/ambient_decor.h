#pragma once

#include <QBasicTimer>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QPainter;
class QPen;

// The drifting field of faint cinema pictograms behind the full screens. The painting is a
// pure function of the size, the phase and the intensity; the item only keeps the phase
// moving on a slow timer of its own (about twelve pictures a second, not every display frame).
namespace AmbientArt {

inline constexpr int kShapeCount = 54;
inline constexpr int kTickMs = 83;

// The triangle wave of period 16 s after `ticks` ticks: 0 → 1 over 8 s, back over the next 8 s.
[[nodiscard]] double phaseForTicks(qint64 ticks);

// Paints the field into an area of `size`; returns how many pictograms were drawn (those whose
// opacity falls below 0.01 are skipped, shadow included).
int paint(QPainter &painter, QSizeF size, double phase, double intensity);

// One pictogram (kinds 0..12) of size `s`, centred on the origin; other kinds draw nothing.
void drawShape(QPainter &painter, int kind, double s);

} // namespace AmbientArt

class AmbientDecor : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    // The corners the caller names; the painting places every pictogram by its table row.
    Q_PROPERTY(QStringList zones READ zones WRITE setZones NOTIFY zonesChanged)
    Q_PROPERTY(bool isStatic READ isStatic WRITE setIsStatic NOTIFY isStaticChanged)
    Q_PROPERTY(qint64 tickCount READ tickCount NOTIFY tickCountChanged)
    Q_PROPERTY(double phase READ phase NOTIFY tickCountChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    explicit AmbientDecor(QQuickItem *parent = nullptr);

    [[nodiscard]] double intensity() const { return m_intensity; }
    void setIntensity(double intensity);
    [[nodiscard]] QStringList zones() const { return m_zones; }
    void setZones(const QStringList &zones);
    [[nodiscard]] bool isStatic() const { return m_static; }
    void setIsStatic(bool isStatic);
    [[nodiscard]] qint64 tickCount() const { return m_ticks; }
    [[nodiscard]] double phase() const { return AmbientArt::phaseForTicks(m_ticks); }
    [[nodiscard]] bool ticking() const { return m_timer.isActive(); }

    // One step of the drift, as the timer takes it.
    Q_INVOKABLE void tick();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void intensityChanged();
    void zonesChanged();
    void isStaticChanged();
    void tickCountChanged();
    void tickingChanged();

protected:
    void timerEvent(QTimerEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateTimer();

    QBasicTimer m_timer;
    qint64 m_ticks = 0;
    double m_intensity = 0.8;
    QStringList m_zones{QStringLiteral("topRight"), QStringLiteral("bottomLeft")};
    bool m_static = false;
};
