#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

// Where the signed-in user is: the selected tab (0 home, 1 watch-party lobby, 2 reels, 3 own
// profile, 4 search), the stack of full screens pushed above the tabs with the argument each
// was pushed with, and the forward stack that the mouse forward button replays.
//
// Every operation that changes something emits `changed` exactly once, synchronously, before
// it returns; listeners may call operations again from inside the notification.
class NavigationProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root view")

    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY changed)
    Q_PROPERTY(QStringList routeStack READ routeStack NOTIFY changed)
    Q_PROPERTY(QVariantList routeStackArgs READ routeStackArgs NOTIFY changed)
    // Empty when nothing is pushed.
    Q_PROPERTY(QString pushedRoute READ pushedRouteText NOTIFY changed)
    // Undefined when nothing is pushed or the top route was pushed without an argument.
    Q_PROPERTY(QVariant pushedArgument READ pushedArgument NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(bool canForward READ canForward NOTIFY changed)

public:
    static constexpr int kTabCount = 5;
    // The rooms lobby, where the room player shows while the user is inside a room.
    static constexpr int kRoomsTab = 1;
    static constexpr int kProfileTab = 3;

    explicit NavigationProvider(QObject *parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    // Copies: a later change of the stack leaves a copy already taken as it was.
    [[nodiscard]] QStringList routeStack() const { return m_routes; }
    [[nodiscard]] QVariantList routeStackArgs() const { return m_args; }
    [[nodiscard]] std::optional<QString> pushedRoute() const;
    // The top route name, or the empty text when nothing is pushed.
    [[nodiscard]] QString pushedRouteText() const { return pushedRoute().value_or(QString()); }
    [[nodiscard]] QVariant pushedArgument() const;
    [[nodiscard]] bool canPop() const { return !m_routes.isEmpty(); }
    [[nodiscard]] int depth() const { return int(m_routes.size()); }
    [[nodiscard]] bool canForward() const { return !m_forwardRoutes.isEmpty(); }
    [[nodiscard]] QStringList forwardRoutes() const { return m_forwardRoutes; }

    // Appends a route with its argument (invalid QVariant: none) and drops the forward entries.
    // `scrollCommentId` is accepted for callers that pass it and has no effect.
    Q_INVOKABLE void push(const QString &name, const QVariant &argument = QVariant(),
                          const QVariant &scrollCommentId = QVariant());
    // Moves the top route onto the forward stack. False (and no notification) when nothing is pushed.
    Q_INVOKABLE bool pop();
    // Replays the most recently popped route. False (and no notification) when there is none.
    Q_INVOKABLE bool forward();
    // Selects a tab; notifies only when the tab changes.
    Q_INVOKABLE void jumpToTab(int index);
    // Selects a tab and always notifies (the tab pager reports every page change here).
    void setCurrentIndex(int index);
    // The own-profile tab with only the downloads screen (its first tab) pushed.
    Q_INVOKABLE void openDownloadsFromAction();
    // Sign-out: no routes, no forward entries, tab 0. Notifies once.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();

private:
    int m_currentIndex = 0;
    // The two pairs of parallel lists always change together.
    QStringList m_routes;
    QVariantList m_args;
    QStringList m_forwardRoutes;
    QVariantList m_forwardArgs;
};
