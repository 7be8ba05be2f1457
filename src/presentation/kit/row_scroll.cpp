#include "row_scroll.h"

#include "backdrop_expand_hover.h"

#include <QEasingCurve>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace row_scroll {

std::optional<double> contentShift(QPoint angleDelta, QPoint pixelDelta, Qt::KeyboardModifiers modifiers, bool rightToLeft,
                                   double notchPixels)
{
    const bool pixels = !pixelDelta.isNull();
    const double x = pixels ? pixelDelta.x() : angleDelta.x() * notchPixels / 120.0;
    const double y = pixels ? pixelDelta.y() : angleDelta.y() * notchPixels / 120.0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        if (y != 0 && std::abs(y) >= std::abs(x))
            return rightToLeft ? y : -y;
        // Some systems turn Shift's wheel sideways themselves.
        if (x != 0)
            return -x;
        return std::nullopt;
    }
    if (x != 0 && std::abs(x) > std::abs(y))
        return -x;
    return std::nullopt;
}

double minOffset(const QQuickItem *flickable)
{
    return flickable->property("originX").toReal() - flickable->property("leftMargin").toReal();
}

double maxOffset(const QQuickItem *flickable)
{
    const double end = flickable->property("originX").toReal() + flickable->property("contentWidth").toReal()
                       + flickable->property("rightMargin").toReal() - flickable->width();
    return std::max(minOffset(flickable), end);
}

void layOutNow(QQuickItem *row)
{
    // Lists' headers are private: their method by name.
    if (row && row->metaObject()->indexOfMethod("forceLayout()") >= 0)
        QMetaObject::invokeMethod(row, "forceLayout");
}

} // namespace row_scroll

RowScroll::RowScroll(QObject *row)
    : QObject(row)
    , m_row(qobject_cast<QQuickItem *>(row))
{
    m_glide.setDuration(row_scroll::kGlideMs);
    m_glide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { moveTo(v.toReal()); });
    connect(&m_glide, &QVariantAnimation::stateChanged, this, &RowScroll::scrollingChanged);
}

RowScroll *RowScroll::qmlAttachedProperties(QObject *object)
{
    return new RowScroll(object);
}

RowScroll *RowScroll::of(QQuickItem *row)
{
    return qobject_cast<RowScroll *>(qmlAttachedPropertiesObject<RowScroll>(row, false));
}

void RowScroll::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (m_row) {
        if (enabled)
            m_row->installEventFilter(this);
        else
            m_row->removeEventFilter(this);
    }
    if (!enabled)
        m_glide.stop();
    Q_EMIT enabledChanged();
}

bool RowScroll::rightToLeft() const
{
    // A list says which way it runs once mirroring is applied; a plain Flickable runs left to right.
    const QVariant effective = m_row->property("effectiveLayoutDirection");
    if (effective.isValid())
        return effective.toInt() == Qt::RightToLeft;
    return false;
}

bool RowScroll::wheel(QPoint angleDelta, QPoint pixelDelta, Qt::KeyboardModifiers modifiers)
{
    if (!m_row || !m_enabled || m_row->width() <= 0)
        return false;
    const std::optional<double> shift = row_scroll::contentShift(angleDelta, pixelDelta, modifiers, rightToLeft());
    if (!shift)
        return false;
    // A flick still running would take the row back from the wheel.
    if (m_row->property("flicking").toBool())
        QMetaObject::invokeMethod(m_row, "cancelFlick");
    const double lo = row_scroll::minOffset(m_row);
    const double hi = row_scroll::maxOffset(m_row);
    const double now = m_row->property("contentX").toReal();
    // Notches that come while the last one glides add up; the glide goes on from where it is.
    const double from = scrolling() ? m_target : std::clamp(now, lo, hi);
    m_target = std::clamp(from + *shift, lo, hi);
    if (!pixelDelta.isNull()) {
        // A trackpad's pixels come many a second and small: the row follows them as they come.
        m_glide.stop();
        moveTo(m_target);
        return true;
    }
    m_glide.stop();
    if (std::abs(m_target - now) < 0.5) {
        moveTo(m_target);
        return true;
    }
    m_glide.setStartValue(now);
    m_glide.setEndValue(m_target);
    m_glide.start();
    return true;
}

void RowScroll::moveTo(double offset)
{
    if (!m_row)
        return;
    m_row->setProperty("contentX", offset);
    RowHoverSync::followUser(m_row);
}

bool RowScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_row || event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto *w = static_cast<QWheelEvent *>(event);
    if (wheel(w->angleDelta(), w->pixelDelta(), w->modifiers())) {
        w->accept();
        return true;
    }
    // The page's scroll: the row takes no sideways part of it either, and the page below gets it.
    w->ignore();
    return true;
}
