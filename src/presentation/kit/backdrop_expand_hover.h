#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>

class BackdropExpandController;

// Descriptions of titles for widened cards, fetched at most once per title in the process
// (whatever the outcome) when a title arrives without one.
class HoverSummary : public QObject
{
    Q_OBJECT

public:
    // Fetches a title's description by id; throws on failure.
    using Fetcher = std::function<QCoro::Task<QString>(int id)>;

    static HoverSummary *instance();
    // Installs the details request (the API client does so when it is created).
    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    // Forgets every cached text and attempt (tests).
    void reset();

    // The text a widened card shows for `movie` (a map with "id", "description", "summary").
    [[nodiscard]] QString of(const QVariantMap &movie) const;
    // Starts the one fetch for the title when it lacks a description; completes when that fetch
    // (if any) has ended.
    QCoro::Task<> fetchIfNeeded(QVariantMap movie);
    [[nodiscard]] int attempts() const { return int(m_tried.size()); }

private:
    QHash<int, QString> m_cache;
    QSet<int> m_tried;
    Fetcher m_fetcher;
};

// Counts the pointers pressed anywhere in the app's windows; no card widens while one is
// pressed. A row dragged meanwhile stays where the drag leaves it.
class HoverDrag : public QObject
{
    Q_OBJECT

public:
    static HoverDrag *instance();
    void install();
    [[nodiscard]] int pointersDown() const { return m_down; }
    void registerCard(BackdropExpandController *c);
    void unregisterCard(BackdropExpandController *c);

    // Pointer changes (the event filter calls these; tests may too).
    void pointerPressed();
    void pointerReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_down = 0;
    bool m_installed = false;
    QList<QPointer<BackdropExpandController>> m_live;
};

// Holds a horizontally scrolling row's offset steady while its cards widen and shrink (the list
// shifts its content as their widths change), and glides it back to where it was held after the
// last card has settled. Where the user scrolls the row (a drag, its flick, the wheel) becomes
// the place it is held at.
class RowHoverSync : public QObject
{
    Q_OBJECT

public:
    static RowHoverSync *join(BackdropExpandController *card, QQuickItem *flickable);
    static RowHoverSync *liveFor(QQuickItem *flickable);
    // The user has just moved the row by other means than a drag or a flick (the wheel): it is
    // held where it is now.
    static void followUser(QQuickItem *flickable);

    void tick();
    void leaveCard(BackdropExpandController *card);
    [[nodiscard]] qreal anchor() const { return m_anchor; }
    [[nodiscard]] bool gliding() const { return m_gliding; }
    [[nodiscard]] bool destroyed() const { return m_destroyed; }

    static qreal offset(QQuickItem *f);
    static bool hasExtents(QQuickItem *f);
    static qreal minExtent(QQuickItem *f);
    static qreal maxExtent(QQuickItem *f);
    static bool jumpTo(QQuickItem *f, qreal offset);

    void glideHome();

private Q_SLOTS:
    void offsetChanged();

private:
    explicit RowHoverSync(QQuickItem *flickable, qreal anchor);
    void adoptOffset();
    bool write(qreal offset);
    void stopGlide();
    void destroySync();
    void glideStep();

    QPointer<QQuickItem> m_flick;
    qreal m_anchor = 0;
    qreal m_lastPixels = -1;
    QSet<BackdropExpandController *> m_cards;
    bool m_gliding = false;
    bool m_destroyed = false;
    bool m_writing = false;
    QTimer m_glideTimer;
    QElapsedTimer m_glideClock;
    qreal m_glideStart = 0;
    static QList<RowHoverSync *> s_live;
};

// The state of one widening poster card: its widening animation (400 ms ease-out cubic
// forward, 320 ms ease-in-out cubic back), its row sync and its summary.
class BackdropExpandController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(QVariantMap movie READ movie WRITE setMovie NOTIFY movieChanged)
    Q_PROPERTY(qreal t READ t NOTIFY tChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)

public:
    static constexpr int kForwardMs = 400;
    static constexpr int kReverseMs = 320;

    explicit BackdropExpandController(QObject *parent = nullptr);
    ~BackdropExpandController() override;

    QQuickItem *card() const { return m_card; }
    void setCard(QQuickItem *card);
    QVariantMap movie() const { return m_movie; }
    void setMovie(const QVariantMap &m);
    qreal t() const { return m_t; }
    qreal rawValue() const { return m_value; }
    bool hovered() const { return m_hovered; }
    QString summary() const { return HoverSummary::instance()->of(m_movie); }
    bool completed() const { return m_value >= 1; }
    // Whether the widening (or shrinking) animation is running.
    bool running() const { return m_ctrl.state() == QAbstractAnimation::Running; }

    // The nearest horizontally scrolling ancestor of the card, or null.
    QQuickItem *measureRow() const;

    Q_INVOKABLE void enter();
    Q_INVOKABLE void exit();

Q_SIGNALS:
    void cardChanged();
    void movieChanged();
    void tChanged();
    void hoveredChanged();
    void summaryChanged();

private:
    void run(bool forward);
    void onValue(qreal v);
    QCoro::Task<> maybeFetchSummary();

    QPointer<QQuickItem> m_card;
    QVariantMap m_movie;
    QVariantAnimation m_ctrl;
    bool m_forward = true;
    bool m_restarting = false;
    qreal m_value = 0;
    qreal m_t = 0;
    bool m_hovered = false;
    QPointer<RowHoverSync> m_sync;
};
