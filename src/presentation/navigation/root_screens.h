#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// The full screens shown at the root of the window, over the shell and its pushed routes (the
// full-screen reel viewer): each is opened by the QML type name of the Nivra module, as the
// route table names screens, and shown by the root view's RootScreenLayer, which fades it in,
// puts it on the root navigator through the screen's own RootNavEntry and fades it out when the
// screen asks to close.
class RootScreens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Screens open now (a closing one counts until it is gone).
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static RootScreens *instance();
    static RootScreens *create(QQmlEngine *, QJSEngine *);

    // Opens the screen of `type` with its initial properties; `owned` (may be null) is deleted
    // once the screen is gone, or at once when nothing can show it. The screen's id, or -1 when
    // no layer is there to show it (no root view).
    int open(const QString &type, const QVariantMap &properties, QObject *owned = nullptr);
    [[nodiscard]] int count() const { return int(m_open.size()); }
    [[nodiscard]] bool hasLayer() const { return m_layers > 0; }

    // The root view's layer comes and goes.
    Q_INVOKABLE void attachLayer();
    Q_INVOKABLE void detachLayer();
    // The layer destroyed the screen `id`.
    Q_INVOKABLE void finished(int id);

Q_SIGNALS:
    // The layer builds the screen.
    void openRequested(int screenId, const QUrl &source, const QVariantMap &properties);
    void closed(int screenId);
    void countChanged();

private:
    explicit RootScreens(QObject *parent = nullptr);

    int m_next = 1;
    int m_layers = 0;
    QHash<int, QPointer<QObject>> m_open;
};
