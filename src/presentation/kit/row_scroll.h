#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantAnimation>

#include <optional>

namespace row_scroll {

// A wheel notch (120 eighths of a degree) moves a row by about a poster card.
inline constexpr double kNotchPixels = 160;
// A notch glides there rather than jumping.
inline constexpr int kGlideMs = 200;

// How far a wheel or trackpad event moves a horizontal row's contentX, or nothing when the event
// is the page's: a mainly vertical scroll without Shift. A sideways scroll moves the content the
// way it points whatever the row's direction (a positive x, the wheel turned to the left or two
// fingers swiped rightwards, moves it right: contentX goes down). Shift turns the vertical wheel
// along the row, down towards its end: in a right-to-left row that end lies to the left, so down
// lowers contentX there and raises it in a left-to-right row. Pixels (trackpads that give them)
// are taken as they are; angles by the notch.
[[nodiscard]] std::optional<double> contentShift(QPoint angleDelta, QPoint pixelDelta, Qt::KeyboardModifiers modifiers,
                                                 bool rightToLeft, double notchPixels = kNotchPixels);

// The contentX range of a Flickable or list, margins included (an empty range is its start).
[[nodiscard]] double minOffset(const QQuickItem *flickable);
[[nodiscard]] double maxOffset(const QQuickItem *flickable);

// Lays a list out at once when an item of it has changed size (a plain Flickable has nothing to
// lay out). A list otherwise waits for the window's next polish, and the frame's hover check comes
// before that: a widened card at the start of a right-to-left row stands its whole growth away
// from its place until the list's layout moves the content back under it.
void layOutNow(QQuickItem *row);

} // namespace row_scroll

// Lets the mouse's wheel and a trackpad scroll a horizontal row (a ListView or Flickable) on the
// desktop, where a Flickable only scrolls sideways for a sideways wheel and takes no Shift:
//
//     ListView { orientation: ListView.Horizontal; RowScroll.enabled: true }
//
// A sideways wheel or swipe and Shift with the wheel move the row (and a card widened under the
// pointer keeps the row where the wheel takes it); any other scroll goes on to the page below.
class RowScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowScroll is an attached property")
    QML_ATTACHED(RowScroll)

    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    // While a notch's glide runs.
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)

public:
    explicit RowScroll(QObject *row);
    static RowScroll *qmlAttachedProperties(QObject *object);
    // The row's own, when its QML asked for one.
    static RowScroll *of(QQuickItem *row);

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool scrolling() const { return m_glide.state() == QAbstractAnimation::Running; }

    // Moves the row for a wheel or trackpad event; false when the event is the page's.
    bool wheel(QPoint angleDelta, QPoint pixelDelta, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void enabledChanged();
    void scrollingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool rightToLeft() const;
    void moveTo(double offset);

    QPointer<QQuickItem> m_row;
    bool m_enabled = false;
    QVariantAnimation m_glide;
    double m_target = 0;
};
