/*
 * Slides full screens in and out as the route stack changes. A new stack is held as pending, then
 * compared with the slots on show to choose between a push, a pop and a plain swap; the controller
 * runs a value from 0 to 1 and its callbacks drive the clean-up at the end. Slot names, screens
 * and the marks for the incoming and outgoing slot are the shared state, and refresh() turns them
 * into model rows. Every step that changes them opens a Batch, so the view sees only the finished
 * result.
 */
#include "sliding_overlay_state.h"

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QMetaObject>

#include <algorithm>

// Driven by the toolkit's animation timer, which the scene graph steps once per frame, so a
// slide advances in step with what is drawn.
class SlideTicker final : public QAbstractAnimation
{
public:
    explicit SlideTicker(std::function<void(qint64)> onTick)
        : m_onTick(std::move(onTick))
    {
    }

    // In Qt, -1 means no set end: the ticker runs until the controller stops it.
    [[nodiscard]] int duration() const override { return -1; }

    void begin()
    {
        if (state() == QAbstractAnimation::Running)
            return;
        // The animation's clock starts again from zero, so the last seen time must as well, or the
        // first delta would be negative and be lost.
        m_last = 0;
        start();
    }

protected:
    void updateCurrentTime(int currentTime) override
    {
        // The toolkit gives the total running time; totals of 16 and 33 become steps of 16 and 17
        // ms.
        const int delta = currentTime - m_last;
        m_last = currentTime;
        if (delta > 0)
            m_onTick(delta);
    }

private:
    std::function<void(qint64)> m_onTick;
    int m_last = 0;
};

namespace {

bool &manualTicks()
{
    // One flag shared by all controllers in the process, read when a run starts; a ticker already
    // running is not affected.
    static bool manual = false;
    return manual;
}

SlidingOverlayState::RouteBuilder &testRouteBuilder()
{
    static SlidingOverlayState::RouteBuilder builder;
    return builder;
}

} // namespace

// ---- SlideController ----

SlideController::SlideController()
    : m_ticker(std::make_unique<SlideTicker>([this](qint64 ms) {
        // An owner that sets onFrame takes over the step and has to call advance() itself, or the
        // slide stands still.
        if (onFrame)
            onFrame(ms);
        else
            advance(ms);
    }))
{
}

SlideController::~SlideController()
{
    // The callbacks go before the ticker stops, so no late step can call into the owner.
    onValueChanged = nullptr;
    onStatusChanged = nullptr;
    onFrame = nullptr;
    m_ticker->stop();
}

void SlideController::setManualTicks(bool manual)
{
    manualTicks() = manual;
}

void SlideController::forward(double from)
{
    m_forwardDirection = true;
    // From rest at 1.0, forward(0.0) reports Dismissed and then Forward. The overlay acts on
    // Dismissed only while m_reversing is set, which update() clears before it starts a slide.
    setValue(from);
    runTowards(true);
}

void SlideController::reverse()
{
    // The value is left where it stands, so a slide turned round at 0.3 needs only 0.3 of the
    // duration to get back.
    m_forwardDirection = false;
    runTowards(false);
}

void SlideController::runTowards(bool forwardDirection)
{
    stop();
    const double end = forwardDirection ? 1.0 : 0.0;
    // Already at the end, no frame would ever come to finish the run, so the final status is
    // reported at once, inside the caller's own call.
    if (m_value == end) {
        m_status = forwardDirection ? Status::Completed : Status::Dismissed;
        checkStatus();
        return;
    }
    m_animating = true;
    m_status = forwardDirection ? Status::Forward : Status::Reverse;
    if (!manualTicks())
        m_ticker->begin();
    checkStatus();
}

void SlideController::stop()
{
    m_animating = false;
    m_ticker->stop();
}

void SlideController::setValue(double value)
{
    // Setting a value ends any run in progress. Between the two ends the status follows the
    // direction of the last run.
    stop();
    m_value = std::clamp(value, 0.0, 1.0);
    if (m_value == 0.0)
        m_status = Status::Dismissed;
    else if (m_value == 1.0)
        m_status = Status::Completed;
    else
        m_status = m_forwardDirection ? Status::Forward : Status::Reverse;
    if (onValueChanged)
        onValueChanged();
    checkStatus();
}

void SlideController::advance(qint64 ms)
{
    if (!m_animating || ms <= 0)
        return;
    // Steps that add up to the whole duration must land on the end exactly, whatever the
    // rounding of their sum.
    constexpr double kEpsilon = 1e-9;
    // Progress is linear here, and the overlay applies the easing later. With a duration of 300
    // ms, a step of 30 ms adds 0.1.
    const double step = double(ms) / double(m_durationMs);
    bool done = false;
    if (m_forwardDirection) {
        m_value += step;
        // Ten such steps of 0.1 sum to 0.9999999999999999; the tolerance counts that as done and
        // the value is then set to exactly 1.0.
        done = m_value >= 1.0 - kEpsilon;
    } else {
        m_value -= step;
        done = m_value <= kEpsilon;
    }
    m_value = std::clamp(m_value, 0.0, 1.0);
    if (done) {
        m_value = m_forwardDirection ? 1.0 : 0.0;
        m_status = m_forwardDirection ? Status::Completed : Status::Dismissed;
        // Stopped before the callbacks run, so a slide that a callback starts is not ended here
        // afterwards.
        stop();
    }
    if (onValueChanged)
        onValueChanged();
    checkStatus();
}

void SlideController::checkStatus()
{
    if (m_status == m_lastReported)
        return;
    // Recorded before the callback, so a status change made from inside the handler is compared
    // with this one and not with the one before it.
    m_lastReported = m_status;
    if (onStatusChanged)
        onStatusChanged(m_status);
}

// ---- SlidingOverlaySlotModel ----

int SlidingOverlaySlotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SlidingOverlaySlotModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole:
        return row.name;
    case SourceRole:
        return row.source;
    case PropertiesRole:
        return row.properties;
    case ScreenRole:
        // Source and properties in one value, so a view can take both in a single change and never
        // pair a new source with old properties.
        return QVariantMap{{QStringLiteral("source"), row.source}, {QStringLiteral("properties"), row.properties}};
    case ActiveRole:
        return row.active;
    case OffsetRole:
        return row.offset;
    case TakesInputRole:
        return row.takesInput;
    default:
        return {};
    }
}

QHash<int, QByteArray> SlidingOverlaySlotModel::roleNames() const
{
    return {{NameRole, "routeName"},   {SourceRole, "source"}, {PropertiesRole, "properties"},
            {ScreenRole, "screen"},    {ActiveRole, "active"}, {OffsetRole, "offset"},
            {TakesInputRole, "takesInput"}};
}

void SlidingOverlaySlotModel::publish(std::vector<Row> rows)
{
    // Rows are matched by position and only the tail is inserted or removed: going from three rows
    // to two compares rows 0 and 1 and removes row 2. The slots that stay keep their row, and with
    // it their delegate.
    const size_t common = std::min(rows.size(), m_rows.size());
    for (size_t i = 0; i < common; ++i) {
        Row &old = m_rows[i];
        Row &now = rows[i];
        QList<int> roles;
        if (old.name != now.name)
            roles << NameRole;
        if (old.source != now.source)
            roles << SourceRole;
        if (old.properties != now.properties)
            roles << PropertiesRole;
        if (roles.contains(SourceRole) || roles.contains(PropertiesRole))
            roles << ScreenRole;
        if (old.active != now.active)
            roles << ActiveRole;
        if (old.offset != now.offset)
            roles << OffsetRole;
        if (old.takesInput != now.takesInput)
            roles << TakesInputRole;
        // In most frames of a slide only the offset differs, so a moving row reports that one role
        // and a still row reports nothing.
        if (roles.isEmpty())
            continue;
        // Stored before the signal, because views read the new values through data() while it is
        // being emitted.
        old = std::move(now);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at, roles);
    }
    if (rows.size() > m_rows.size()) {
        // The last index is inclusive: growing from two rows to four announces rows 2 to 3.
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
        for (size_t i = m_rows.size(); i < rows.size(); ++i)
            m_rows.push_back(std::move(rows[i]));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
}

// ---- SlidingOverlayState ----

namespace {

// Holds back what the view sees until the outermost step of the slide logic is done.
class Batch
{
public:
    Batch(int &depth, std::function<void()> done)
        : m_depth(depth)
        , m_done(std::move(done))
    {
        ++m_depth;
    }
    ~Batch()
    {
        // Steps nest: update() drives the controller, whose status callback opens a Batch of its
        // own. Only the outermost one brings the depth back to 0 and publishes.
        if (--m_depth == 0)
            m_done();
    }
    // A copy would lower the depth twice for one raise.
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

private:
    int &m_depth;
    std::function<void()> m_done;
};

} // namespace

SlidingOverlayState::SlidingOverlayState(QObject *parent)
    : QObject(parent)
    , m_model(new SlidingOverlaySlotModel(this))
{
    m_ctrl.onValueChanged = [this] { refresh(); };
    m_ctrl.onStatusChanged = [this](SlideController::Status status) { onAnimStatus(status); };
    // Frames go through the overlay's own advance(), so the value and status changes of one frame
    // reach the view as one update.
    m_ctrl.onFrame = [this](qint64 ms) { advance(static_cast<int>(ms)); };
    start();
}

SlidingOverlayState::~SlidingOverlayState()
{
    // The status handling runs only while the overlay exists.
    m_ctrl.onValueChanged = nullptr;
    m_ctrl.onStatusChanged = nullptr;
    m_ctrl.onFrame = nullptr;
}

void SlidingOverlayState::setRouteBuilderForTests(RouteBuilder builder)
{
    testRouteBuilder() = std::move(builder);
}

void SlidingOverlayState::setManualTicksForTests(bool manual)
{
    SlideController::setManualTicks(manual);
}

bool SlidingOverlayState::stackEquals(const QStringList &a, const QStringList &b)
{
    return a == b;
}

bool SlidingOverlayState::isPrefix(const QStringList &a, const QStringList &b)
{
    // Equal lists count as prefixes too, and an empty list is a prefix of any other, so callers
    // that need a real push or pop also compare the sizes.
    if (a.size() > b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

void SlidingOverlayState::classBegin()
{
    // Until componentComplete() the setters only store what they are given, so the stack set at
    // creation appears at rest, without a slide.
    m_complete = false;
}

void SlidingOverlayState::componentComplete()
{
    m_complete = true;
    m_updatePending = false;
    m_routes = m_pendingRoutes;
    m_arguments = m_pendingArguments;
    start();
}

void SlidingOverlayState::setRoutes(const QStringList &routes)
{
    if (routes != m_pendingRoutes) {
        m_pendingRoutes = routes;
        Q_EMIT routesChanged();
    }
    scheduleUpdate();
}

void SlidingOverlayState::setArguments(const QVariantList &arguments)
{
    if (arguments != m_pendingArguments) {
        m_pendingArguments = arguments;
        Q_EMIT argumentsChanged();
    }
    scheduleUpdate();
}

void SlidingOverlayState::setStack(const QStringList &routes, const QVariantList &arguments)
{
    const bool routesDiffer = routes != m_pendingRoutes;
    const bool argumentsDiffer = arguments != m_pendingArguments;
    // Both lists are stored before either signal, so a listener never sees new routes with old
    // arguments.
    m_pendingRoutes = routes;
    m_pendingArguments = arguments;
    if (routesDiffer)
        Q_EMIT routesChanged();
    if (argumentsDiffer)
        Q_EMIT argumentsChanged();
    if (!m_complete)
        return;
    // applyPending() does nothing unless this is set. It clears the flag again, so a call queued
    // earlier by scheduleUpdate() finds nothing left to do.
    m_updatePending = true;
    applyPending();
}

void SlidingOverlayState::scheduleUpdate()
{
    if (!m_complete || m_updatePending)
        return;
    m_updatePending = true;
    // Routes and arguments arrive as two separate property writes. Waiting for the event loop
    // joins them into one update; acting on the first would build the new route with the old
    // arguments.
    QMetaObject::invokeMethod(this, &SlidingOverlayState::applyPending, Qt::QueuedConnection);
}

void SlidingOverlayState::applyPending()
{
    if (!m_updatePending)
        return;
    m_updatePending = false;
    m_routes = m_pendingRoutes;
    m_arguments = m_pendingArguments;
    update();
}

void SlidingOverlayState::start()
{
    Batch batch(m_batch, [this] { refresh(); });
    syncRoutes();
    m_ctrl.setValue(m_names.isEmpty() ? 0.0 : 1.0);
}

void SlidingOverlayState::update()
{
    // Declared first so that it is destroyed last: whichever branch returns, the view is refreshed
    // once, after all the state has settled.
    Batch batch(m_batch, [this] { refresh(); });
    const QStringList &routes = m_routes;

    if (m_ctrl.isAnimating()) {
        // The slide under way already leads to this stack, so only the arguments can have changed.
        if (stackEquals(routes, m_target)) {
            syncRoutes();
            return;
        }
        // The pushed screen was popped again while still sliding in: it goes back the way
        // it came, from where it stands.
        if (m_push && routes.size() < m_target.size() && isPrefix(routes, m_target)) {
            // Set before reverse(), which reports Dismissed at once when no frame has moved the
            // value from 0; without the mark the cancelled slot would stay.
            m_reversing = true;
            m_ctrl.reverse();
            return;
        }
        // Any other change ends the slide first. If /c is pushed while /b is still sliding in over
        // /a, the overlay settles on /a, /b and then slides /c in.
        commitNow();
    }

    const QStringList shown = m_names;
    if (stackEquals(routes, shown) && !m_incoming && !m_outgoing) {
        syncRoutes();
        return;
    }
    if (isPrefix(shown, routes) && routes.size() > shown.size()) {
        syncRoutes();
        // Going from /a to /a, /b makes slot 1 incoming and slot 0 outgoing. The first screen has
        // nothing below it, so outgoing is empty. When two are pushed at once, only the top one
        // and the one just under it take part.
        m_incoming = static_cast<int>(routes.size()) - 1;
        m_outgoing = routes.size() >= 2 ? std::optional<int>(static_cast<int>(routes.size()) - 2) : std::nullopt;
        m_push = true;
        m_reversing = false;
        m_target = routes;
        m_ctrl.setDuration(kPushMs);
        m_ctrl.forward(0.0);
        return;
    }
    if (isPrefix(routes, shown) && routes.size() < shown.size()) {
        // The popped slots keep their names and screens until they have slid out.
        syncRoutes();
        m_incoming = routes.isEmpty() ? std::nullopt : std::optional<int>(static_cast<int>(routes.size()) - 1);
        m_outgoing = static_cast<int>(shown.size()) - 1;
        m_push = false;
        m_reversing = false;
        m_target = routes;
        m_ctrl.setDuration(kPopMs);
        // A pop also runs from 0 to 1, with the outgoing slot's offset growing, so Completed marks
        // the end of pushes and pops alike.
        m_ctrl.forward(0.0);
        return;
    }
    // The stack was replaced: show the new one as it stands, without a slide.
    m_names.clear();
    m_screens.clear();
    syncRoutes();
    m_incoming.reset();
    m_outgoing.reset();
    m_reversing = false;
    m_target.clear();
    m_ctrl.stop();
    m_ctrl.setValue(m_names.isEmpty() ? 0.0 : 1.0);
}

// Builds the screen of each wanted route anew, overwriting the slots there are and appending the
// rest. It never removes a slot, which is what lets a popped screen stay while it slides out.
void SlidingOverlayState::syncRoutes()
{
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        // The lists may differ in length: routes /a, /b with one argument give /b an invalid
        // QVariant.
        const QVariant argument = i < m_arguments.size() ? m_arguments[i] : QVariant();
        Screen screen = buildScreen(m_routes[i], argument);
        if (i < m_names.size()) {
            m_screens[static_cast<size_t>(i)] = std::move(screen);
        } else {
            m_names.append(m_routes[i]);
            m_screens.push_back(std::move(screen));
        }
    }
}

void SlidingOverlayState::commitNow()
{
    // Trimmed first, because the resting value below depends on whether any slot is left.
    dropSlotsBeyond(m_target.size());
    m_ctrl.stop();
    // Reports completed or dismissed to the status handling before going on, as the end of
    // a slide would: after a pop that trims the slots to the new stack.
    m_ctrl.setValue(m_names.isEmpty() ? 0.0 : 1.0);
    m_incoming.reset();
    m_outgoing.reset();
    m_reversing = false;
    m_target.clear();
}

void SlidingOverlayState::dropSlotsBeyond(qsizetype count)
{
    count = std::max<qsizetype>(count, 0);
    // Names and screens share indexes and must shrink together.
    while (m_names.size() > count) {
        m_names.removeLast();
        m_screens.pop_back();
    }
}

void SlidingOverlayState::onAnimStatus(SlideController::Status status)
{
    Batch batch(m_batch, [this] { refresh(); });
    // A cancelled push has slid back out. m_routes already holds the shorter stack, so its size
    // tells which slots to drop. Dismissed without the mark comes from setting the value to 0 and
    // needs no clean-up.
    if (status == SlideController::Status::Dismissed && m_reversing) {
        m_reversing = false;
        m_incoming.reset();
        m_outgoing.reset();
        m_target.clear();
        dropSlotsBeyond(m_routes.size());
    } else if (status == SlideController::Status::Completed) {
        // After a pop the slots that slid out are still there, and this is where they go.
        if (!m_push)
            dropSlotsBeyond(m_routes.size());
        m_incoming.reset();
        m_outgoing.reset();
        m_reversing = false;
        m_target.clear();
    }
}

SlidingOverlayState::Screen SlidingOverlayState::buildScreen(const QString &name, const QVariant &argument) const
{
    const RouteBuilder &builder = testRouteBuilder();
    const std::optional<RouteScreen> built = builder ? builder(name, argument) : RouteTable::build(name, argument);
    // An unknown name and a known route without a source both get a default Screen. The slot
    // exists all the same, so slot numbers keep matching the routes.
    if (!built || built->source.isEmpty())
        return {};
    return {false, *built};
}

void SlidingOverlayState::advance(int ms)
{
    Batch batch(m_batch, [this] { refresh(); });
    m_ctrl.advance(ms);
}

double SlidingOverlayState::easedValue() const
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    // OutCubic is 1 - (1 - t)^3: half the time gives 0.875, so the slide starts fast and settles
    // slowly.
    return curve.valueForProgress(m_ctrl.value());
}

bool SlidingOverlayState::slotActive(int slot) const
{
    // An empty optional equals no slot number, so a missing incoming or outgoing slot matches
    // nothing. At rest only the top of the stack is active.
    if (sliding())
        return slot == m_incoming || slot == m_outgoing;
    return slot == m_routes.size() - 1;
}

SlidingOverlayState::SlotRole SlidingOverlayState::slotRole(int slot) const
{
    if (!sliding())
        return SlotRole::None;
    if (m_push) {
        if (slot == m_incoming)
            return SlotRole::IncomingForward;
        if (slot == m_outgoing)
            return SlotRole::OutgoingForward;
        return SlotRole::None;
    }
    // On a pop only the leaving screen moves; the one beneath keeps offset 0 and already takes
    // input.
    return slot == m_outgoing ? SlotRole::OutgoingBackward : SlotRole::None;
}

double SlidingOverlayState::slotOffset(int slot) const
{
    // 0 is in place. Halfway through a push v is 0.875, which puts the incoming slot at 0.125 and
    // the outgoing one at -0.875. A cancelled push uses the same formulas with v falling, so both
    // go back the way they came.
    const double v = easedValue();
    switch (slotRole(slot)) {
    case SlotRole::IncomingForward:
        return 1.0 - v;
    case SlotRole::OutgoingForward:
        return -v;
    case SlotRole::OutgoingBackward:
        return v;
    case SlotRole::None:
        break;
    }
    return 0.0;
}

std::optional<RouteScreen> SlidingOverlayState::slotScreen(int slot) const
{
    if (slot < 0 || slot >= slotCount())
        return std::nullopt;
    const Screen &screen = m_screens[static_cast<size_t>(slot)];
    if (screen.box)
        return std::nullopt;
    return screen.screen;
}

void SlidingOverlayState::refresh()
{
    // The value callback also fires in the middle of a step; those calls end here and the
    // outermost Batch makes the one that counts.
    if (m_batch > 0)
        return;
    std::vector<SlidingOverlaySlotModel::Row> rows;
    rows.reserve(m_screens.size());
    for (int i = 0; i < slotCount(); ++i) {
        const Screen &screen = m_screens[static_cast<size_t>(i)];
        SlidingOverlaySlotModel::Row row;
        row.name = m_names[i];
        if (!screen.box) {
            row.source = screen.screen.source;
            row.properties = screen.screen.properties;
        }
        row.active = slotActive(i);
        row.offset = slotOffset(i);
        // A screen sliding away (popped, or covered by a push) is still drawn but no longer
        // answers: a click meant for what comes next must not open something from it.
        const SlotRole role = slotRole(i);
        row.takesInput = role != SlotRole::OutgoingBackward && role != SlotRole::OutgoingForward;
        rows.push_back(std::move(row));
    }
    // The rows go out before the signals below, so their listeners find the model up to date.
    m_model->publish(std::move(rows));

    if (sliding() != m_lastSliding) {
        // Remembered before emitting, so a listener that causes another refresh does not get the
        // same change twice.
        m_lastSliding = sliding();
        Q_EMIT slidingChanged();
    }
    if (interactive() != m_lastInteractive) {
        m_lastInteractive = interactive();
        Q_EMIT interactiveChanged();
    }
}
