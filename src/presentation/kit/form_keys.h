#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The keys of a form as a desktop user expects them. Tab and Shift+Tab move between `fields`
// in the order given (the form's reading order), past the fields that cannot take focus now
// (hidden, disabled), and wrap at the ends; Return or Enter in a single-line field emits
// `submitted` when the form has one action (`submitOnEnter`), while a multi-line field keeps
// Return for its new line. The fields are the items that take the text (a field's inner input).
//
//     FormKeys { fields: [name.input, password.input]; submitOnEnter: true; onSubmitted: st.submit() }
class FormKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList fields READ fields WRITE setFields NOTIFY fieldsChanged)
    Q_PROPERTY(bool submitOnEnter READ submitOnEnter WRITE setSubmitOnEnter NOTIFY submitOnEnterChanged)

public:
    explicit FormKeys(QObject *parent = nullptr);
    ~FormKeys() override;

    [[nodiscard]] QVariantList fields() const;
    void setFields(const QVariantList &fields);
    [[nodiscard]] bool submitOnEnter() const { return m_submitOnEnter; }
    void setSubmitOnEnter(bool submit);

    // The field after `from` (`step` +1) or before it (-1) that can take focus now, wrapping at
    // the ends; null when no other field can. A `from` outside the list starts at its edge.
    [[nodiscard]] static QQuickItem *neighbour(const QList<QQuickItem *> &fields, const QQuickItem *from, int step);
    // Whether the item can take focus now: visible and enabled all the way up.
    [[nodiscard]] static bool canTakeFocus(const QQuickItem *item);

Q_SIGNALS:
    void fieldsChanged();
    void submitOnEnterChanged();
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QList<QQuickItem *> liveFields() const;
    QList<QPointer<QQuickItem>> m_fields;
    bool m_submitOnEnter = false;
};
