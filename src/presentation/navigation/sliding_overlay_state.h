#pragma once

#include "route_table.h"

#include <QAbstractListModel>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SlideTicker;

// A value from 0 to 1 that runs forward or backward at a constant rate over its duration,
// from wherever it stands, and reports each change of status (dismissed at 0, completed at 1,
// forward or reverse while running) once, when it changes. Time reaches it through advance():
// in the app from the toolkit's animation driver, in tests by hand.
class SlideController
{
public:
    enum class Status { Dismissed, Forward, Reverse, Completed };

    SlideController();
    ~SlideController();
    SlideController(const SlideController &) = delete;
    SlideController &operator=(const SlideController &) = delete;

    std::function<void()> onValueChanged;
    std::function<void(Status)> onStatusChanged;
    // What each frame of the animation driver calls; advance() itself unless replaced (the
    // overlay wraps it to publish one consistent state per frame).
    std::function<void(qint64)> onFrame;

    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    [[nodiscard]] int durationMs() const { return m_durationMs; }
    void setDuration(int ms) { m_durationMs = ms > 0 ? ms : 1; }

    // Jumps to `from`, then runs towards 1.
    void forward(double from);
    // Runs back towards 0 from where the value stands; the time left is the duration scaled
    // by the distance left.
    void reverse();
    void stop();
    // Stops and jumps; a jump onto 0 or 1 reports dismissed or completed.
    void setValue(double value);
    // Moves a running slide on by `ms` milliseconds.
    void advance(qint64 ms);

    // Tests step the slides themselves through advance(); the animation driver then stays off.
    static void setManualTicks(bool manual);

private:
    void runTowards(bool forwardDirection);
    void checkStatus();

    double m_value = 0.0;
    Status m_status = Status::Dismissed;
    Status m_lastReported = Status::Dismissed;
    bool m_animating = false;
    bool m_forwardDirection = true;
    int m_durationMs = 300;
    std::unique_ptr<SlideTicker> m_ticker;
};

// The slots of the overlay as rows: one per stack position, oldest first.
class SlidingOverlaySlotModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // route name of the slot
        SourceRole,                  // QML file of the screen; empty for an empty box
        PropertiesRole,              // settings handed to the screen
        ScreenRole,                  // source and properties together, so a delegate sees one change
        ActiveRole,                  // on stage: painted, hit and animating
        OffsetRole,                  // horizontal shift as a fraction of the width, positive to the right
        TakesInputRole,              // its screen takes pointer and keys: false while it slides away
    };

    struct Row
    {
        QString name;
        QUrl source;
        QVariantMap properties;
        bool active = false;
        double offset = 0.0;
        bool takesInput = true;
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to `rows`: positions that stay are changed in place (their delegates
    // persist), extra positions are appended or removed at the end.
    void publish(std::vector<Row> rows);
    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

// The pushed full screens of the navigation stack in one layer above the tab pages. Each
// stack position has a slot holding its screen; covered slots stay mounted so a covered
// screen keeps its state. A push slides the new screen in from the right over the covered
// one, a pop slides the top screen out to the right. The overlay only reads the stack.
class SlidingOverlayState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The route names, oldest first, and their arguments in parallel.
    Q_PROPERTY(QStringList routes READ routes WRITE setRoutes NOTIFY routesChanged)
    Q_PROPERTY(QVariantList arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(SlidingOverlaySlotModel *slotModel READ slotModel CONSTANT)
    Q_PROPERTY(bool sliding READ sliding NOTIFY slidingChanged)
    // False when nothing is pushed and nothing slides: pointer events then go to the tabs.
    Q_PROPERTY(bool interactive READ interactive NOTIFY interactiveChanged)

public:
    enum class SlotRole { None, IncomingForward, OutgoingForward, OutgoingBackward };
    Q_ENUM(SlotRole)

    static constexpr int kPushMs = 300;
    static constexpr int kPopMs = 420;

    using RouteBuilder = std::function<std::optional<RouteScreen>(const QString &, const QVariant &)>;

    explicit SlidingOverlayState(QObject *parent = nullptr);
    ~SlidingOverlayState() override;

    [[nodiscard]] QStringList routes() const { return m_pendingRoutes; }
    [[nodiscard]] QVariantList arguments() const { return m_pendingArguments; }
    // The shell sets both on every stack change; the overlay takes them together once the
    // event loop comes round, so a half-updated pair is never shown.
    void setRoutes(const QStringList &routes);
    void setArguments(const QVariantList &arguments);
    // Takes a new stack at once.
    Q_INVOKABLE void setStack(const QStringList &routes, const QVariantList &arguments);

    [[nodiscard]] SlidingOverlaySlotModel *slotModel() const { return m_model; }
    [[nodiscard]] bool sliding() const { return m_ctrl.isAnimating(); }
    [[nodiscard]] bool interactive() const { return !m_routes.isEmpty() || sliding(); }

    // What the slide stands at, for tests and the view.
    [[nodiscard]] QStringList shownNames() const { return m_names; }
    [[nodiscard]] int slotCount() const { return static_cast<int>(m_names.size()); }
    [[nodiscard]] std::optional<int> incomingSlot() const { return m_incoming; }
    [[nodiscard]] std::optional<int> outgoingSlot() const { return m_outgoing; }
    [[nodiscard]] bool isPush() const { return m_push; }
    [[nodiscard]] bool isReversing() const { return m_reversing; }
    [[nodiscard]] QStringList target() const { return m_target; }
    [[nodiscard]] double rawValue() const { return m_ctrl.value(); }
    // The slide's position after easing (ease-out cubic both ways): what places the slots.
    [[nodiscard]] double easedValue() const;
    [[nodiscard]] int slideDurationMs() const { return m_ctrl.durationMs(); }
    [[nodiscard]] bool slotActive(int slot) const;
    [[nodiscard]] SlotRole slotRole(int slot) const;
    [[nodiscard]] double slotOffset(int slot) const;
    // The screen of a slot; nothing for an empty box.
    [[nodiscard]] std::optional<RouteScreen> slotScreen(int slot) const;

    // Moves the running slide on by `ms` (the animation driver calls it each frame).
    Q_INVOKABLE void advance(int ms);

    // Test hooks: a builder in place of the route table (empty restores it), and slides that
    // move only through advance().
    static void setRouteBuilderForTests(RouteBuilder builder);
    static void setManualTicksForTests(bool manual);

    static bool stackEquals(const QStringList &a, const QStringList &b);
    static bool isPrefix(const QStringList &a, const QStringList &b);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void routesChanged();
    void argumentsChanged();
    void slidingChanged();
    void interactiveChanged();

private:
    struct Screen
    {
        bool box = true; // an empty box: draws nothing, lets the pointer through
        RouteScreen screen;
    };

    void start();
    void scheduleUpdate();
    void applyPending();
    void update();
    void syncRoutes();
    void commitNow();
    void dropSlotsBeyond(qsizetype count);
    void onAnimStatus(SlideController::Status status);
    [[nodiscard]] Screen buildScreen(const QString &name, const QVariant &argument) const;
    // Publishes the slots and flags to the view, except in the middle of an update: the view
    // sees only the state an update ends in, so a position that is dropped and refilled
    // within one update keeps its layer.
    void refresh();

    // As last written by the shell.
    QStringList m_pendingRoutes;
    QVariantList m_pendingArguments;
    // As last taken by an update: the current routes of the slide logic.
    QStringList m_routes;
    QVariantList m_arguments;
    bool m_complete = true;
    bool m_updatePending = false;
    int m_batch = 0;

    SlideController m_ctrl;
    QStringList m_names;
    std::vector<Screen> m_screens;
    std::optional<int> m_incoming;
    std::optional<int> m_outgoing;
    bool m_push = true;
    bool m_reversing = false;
    QStringList m_target;

    SlidingOverlaySlotModel *m_model = nullptr;
    bool m_lastSliding = false;
    bool m_lastInteractive = false;
};
