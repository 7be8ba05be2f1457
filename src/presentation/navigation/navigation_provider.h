#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// The selected tab and the stack of pushed routes with their arguments, plus the forward
// stack that the mouse forward button replays.
class NavigationProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root view")

    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString topRoute READ topRoute NOTIFY stackChanged)
    Q_PROPERTY(bool canForward READ canForward NOTIFY stackChanged)

public:
    struct Route
    {
        QString name;
        QVariant argument;
    };

    explicit NavigationProvider(QObject *parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    [[nodiscard]] int depth() const { return static_cast<int>(m_routes.size()); }
    [[nodiscard]] QString topRoute() const;
    [[nodiscard]] bool canForward() const { return !m_forward.empty(); }
    [[nodiscard]] const std::vector<Route> &routes() const { return m_routes; }

    Q_INVOKABLE void push(const QString &name, const QVariant &argument = {});
    // Pops the top route onto the forward stack. False when nothing was pushed.
    Q_INVOKABLE bool pop();
    // Replays the last popped route. False when the forward stack is empty.
    Q_INVOKABLE bool forward();
    Q_INVOKABLE void jumpToTab(int index);
    // Clears the routes, the forward stack and selects tab 0 (sign-out).
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void currentIndexChanged();
    void stackChanged();

private:
    int m_currentIndex = 0;
    std::vector<Route> m_routes;
    std::vector<Route> m_forward;
};
