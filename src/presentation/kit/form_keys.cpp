/*
 * Filters key presses on a set of items before the items see them, turning Tab into a focus move
 * and Return into a submit signal. setFields installs this object as the event filter, and
 * eventFilter asks neighbour where focus goes next. Fields are held through guarded pointers, so a
 * destroyed one drops out of the order by itself.
 */
#include "form_keys.h"

#include <QKeyEvent>
#include <QQuickItem>

FormKeys::FormKeys(QObject *parent)
    : QObject(parent)
{
}

FormKeys::~FormKeys()
{
    for (const QPointer<QQuickItem> &field : std::as_const(m_fields)) {
        if (field)
            field->removeEventFilter(this);
    }
}

QVariantList FormKeys::fields() const
{
    QVariantList list;
    for (QQuickItem *field : liveFields())
        list.append(QVariant::fromValue(field));
    return list;
}

void FormKeys::setFields(const QVariantList &fields)
{
    for (const QPointer<QQuickItem> &field : std::as_const(m_fields)) {
        if (field)
            field->removeEventFilter(this);
    }
    m_fields.clear();
    for (const QVariant &value : fields) {
        auto *item = qobject_cast<QQuickItem *>(value.value<QObject *>());
        // Duplicates are dropped because neighbour finds the current field by its first index:
        // with a, b, a, c, Tab would cycle between a and b and never reach c.
        if (!item || m_fields.contains(item))
            continue;
        m_fields.append(item);
        item->installEventFilter(this);
    }
    Q_EMIT fieldsChanged();
}

void FormKeys::setSubmitOnEnter(bool submit)
{
    if (submit == m_submitOnEnter)
        return;
    m_submitOnEnter = submit;
    Q_EMIT submitOnEnterChanged();
}

QList<QQuickItem *> FormKeys::liveFields() const
{
    QList<QQuickItem *> list;
    for (const QPointer<QQuickItem> &field : m_fields) {
        if (field)
            list.append(field);
    }
    return list;
}

bool FormKeys::canTakeFocus(const QQuickItem *item)
{
    return item && item->isVisible() && item->isEnabled() && item->window();
}

QQuickItem *FormKeys::neighbour(const QList<QQuickItem *> &fields, const QQuickItem *from, int step)
{
    const qsizetype count = fields.size();
    if (count == 0 || step == 0)
        return nullptr;
    step = step > 0 ? 1 : -1;
    qsizetype at = fields.indexOf(const_cast<QQuickItem *>(from));
    // Starts so that the first step lands on the edge: of 3 fields, forward starts at 2 and tries
    // 0 first, backward starts at 0 and tries 2.
    if (at < 0)
        at = step > 0 ? count - 1 : 0;
    for (qsizetype n = 1; n <= count; ++n) {
        // A negative remainder stays negative in C++, hence the second round: one back from 0 in 3
        // fields, -1 % 3 is -1, and adding 3 gives 2.
        QQuickItem *candidate = fields.at(((at + step * n) % count + count) % count);
        if (candidate != from && canTakeFocus(candidate))
            return candidate;
    }
    return nullptr;
}

bool FormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *field = qobject_cast<QQuickItem *>(watched);
    // The keypad's Enter carries KeypadModifier, which would otherwise fail the test for no
    // modifiers below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        if (mods & ~Qt::ShiftModifier)
            return QObject::eventFilter(watched, event);
        // Taken even with nowhere to go: a text field would otherwise type the tab.
        if (QQuickItem *next = neighbour(liveFields(), field, back ? -1 : 1))
            next->forceActiveFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        key->accept();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier && m_submitOnEnter) {
        // A multi-line field takes Return for a new line.
        if (field && field->inherits("QQuickTextEdit"))
            return QObject::eventFilter(watched, event);
        // A held key submits once; its repeats are still consumed so that they do not reach the
        // field.
        if (!key->isAutoRepeat())
            Q_EMIT submitted();
        key->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
