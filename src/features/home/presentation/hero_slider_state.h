#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/home/domain/hero_slider.h"
#include "foundation/list_model.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantAnimation>

class AppBootstrap;
class Clock;
class ClockTimer;
class SliderFogColors;
class SliderPaletteCache;

// The slider's five card places. A virtual page always lands in slot page mod 5, so while the
// row moves each card keeps its delegate and only its numbers change.
struct HeroCardRow
{
    bool shown = false;
    hero_slider::Card card;
    int entry = 0;
    QString backdropUrl;
    QString posterUrl;
    QString title;
    QString score;
};

class HeroCardsModel : public ListModel<HeroCardRow>
{
    Q_OBJECT

public:
    enum Role {
        ShownRole = Qt::UserRole + 1,
        PageRole,
        EntryRole,
        CardXRole,
        CardYRole,
        CardWidthRole,
        CardHeightRole,
        RadiusRole,
        RotationRole,
        CardOpacityRole,
        InteractiveRole,
        CentreRole,
        DepthRole,
        PosterOpacityRole,
        DimOpacityRole,
        OverlayOpacityRole,
        BackdropUrlRole,
        PosterUrlRole,
        TitleRole,
        ScoreRole,
    };

    explicit HeroCardsModel(QObject *parent = nullptr);
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    void setSlot(int slot, const HeroCardRow &row);

protected:
    void fetchNextPage() override {}
};

// The hero slider at the top of the home tab: an endless carousel of the home data's slider
// entries that moves by itself every 5 s and follows drags, the horizontal wheel, the arrows
// and the dots, over a fog of the posters' colours. Pinned images and timers live as long as
// this object; the fog's drift runs only while the slider is shown and near the viewport.
class HeroSliderState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY geometryChanged)
    Q_PROPERTY(double sliderHeight READ sliderHeight NOTIFY geometryChanged)
    Q_PROPERTY(double bandHeight READ bandHeight NOTIFY geometryChanged)
    Q_PROPERTY(double bandWidth READ bandWidth NOTIFY geometryChanged)
    Q_PROPERTY(double fogWidth READ fogWidth NOTIFY geometryChanged)
    Q_PROPERTY(double arrowInset READ arrowInset NOTIFY geometryChanged)
    Q_PROPERTY(double arrowTop READ arrowTop NOTIFY geometryChanged)
    // The centre card's size at rest, on the pixel grid (the size its shadow is made for).
    Q_PROPERTY(double restCardWidth READ restCardWidth NOTIFY geometryChanged)
    Q_PROPERTY(double restCardHeight READ restCardHeight NOTIFY geometryChanged)
    // The widths the cards' pictures are decoded at: what the resting cards show in device
    // pixels (the centre card's backdrop, a side card's poster), never above the design widths.
    Q_PROPERTY(int backdropDecodeWidth READ backdropDecodeWidth NOTIFY geometryChanged)
    Q_PROPERTY(int posterDecodeWidth READ posterDecodeWidth NOTIFY geometryChanged)

    // The shortest time between two steps of a move, in ms (0: every animation tick). Without
    // a GPU every step repaints the tilted cards, the whole band and what lies under it, and an
    // offscreen or unsynchronised window would draw as many steps as the processor allows.
    Q_PROPERTY(int stepIntervalMs READ stepIntervalMs WRITE setStepIntervalMs NOTIFY stepIntervalChanged)
    // The shortest way between two steps of a move, in pages (0: any), or a quarter of a shorter
    // move. Without a GPU a move's eased start and end would otherwise spend whole-window frames
    // on steps of a few pixels; where it runs fast the interval above spaces the steps.
    Q_PROPERTY(double stepMinPages READ stepMinPages WRITE setStepMinPages NOTIFY stepIntervalChanged)
    // The fog's drift holds between turns: it steps only while its colours cross-fade to a new
    // centre's or while it fades in. Without a GPU each drift step repaints the whole slider on
    // the processor, twice a second, for a change nobody sees from one step to the next.
    Q_PROPERTY(bool driftRests READ driftRests WRITE setDriftRests NOTIFY driftRestsChanged)

    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    // A move (a turn, a fling, an arrow's) is running.
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    Q_PROPERTY(int currentEntry READ currentEntry NOTIFY currentEntryChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)

    // Whether the home tab is the one shown and nothing covers it (bound by the page).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool fogOnScreen READ fogOnScreen NOTIFY fogChanged)
    Q_PROPERTY(bool fogShown READ fogShown NOTIFY fogChanged)
    Q_PROPERTY(bool fogRunning READ fogRunning NOTIFY fogChanged)
    Q_PROPERTY(double fogOpacity READ fogOpacity NOTIFY fogFrame)
    Q_PROPERTY(double fogPhase READ fogPhase NOTIFY fogFrame)
    Q_PROPERTY(QList<QColor> fogColors READ fogColors NOTIFY fogFrame)
    Q_PROPERTY(QList<QColor> fogRegionColors READ fogRegionColors NOTIFY fogFrame)

public:
    static constexpr int kSlots = 5;
    // The fog drifts in steps twice a second: the cloud is soft enough not to show them, and
    // every step repaints the tilted cards above it (costly without a GPU).
    static constexpr int kFogTickMs = 500;
    static constexpr qint64 kPhaseMs = 14000;
    static constexpr qint64 kBlendMs = 1600;
    // While the drift rests, the colours' cross-fade after a turn is shorter and takes two steps
    // (halfway, then the new colours): each step is a frame of the whole window on the
    // processor, and both come soon after the cards have stopped.
    static constexpr qint64 kRestingBlendMs = 1000;
    static constexpr int kRestingBlendTickMs = int(kRestingBlendMs / 2);
    static constexpr qint64 kIntroMs = 650;
    static constexpr double kOnScreenMargin = 220;

    explicit HeroSliderState(QObject *parent = nullptr);
    // Tests: the home data, the colour cache and a clock of their own.
    HeroSliderState(AppBootstrap *bootstrap, SliderPaletteCache *palette, Clock *clock, ServerConfig server,
                    QObject *parent = nullptr);
    ~HeroSliderState() override;

    void componentComplete() override;

    void setEntries(const QList<QJsonObject> &entries);
    [[nodiscard]] const QList<QJsonObject> &entries() const { return m_entries; }

    [[nodiscard]] double width() const { return m_geometry.width; }
    void setWidth(double w);
    [[nodiscard]] double devicePixelRatio() const { return m_dpr; }
    void setDevicePixelRatio(double r);
    [[nodiscard]] const hero_slider::Geometry &geometry() const { return m_geometry; }
    [[nodiscard]] double sliderHeight() const { return m_entries.isEmpty() ? 0 : m_geometry.sliderHeight; }
    [[nodiscard]] double bandHeight() const { return m_geometry.bandHeight; }
    [[nodiscard]] double bandWidth() const { return m_geometry.bandWidth(); }
    [[nodiscard]] double fogWidth() const { return m_geometry.fogWidth(); }
    [[nodiscard]] double arrowInset() const { return m_geometry.arrowInset; }
    [[nodiscard]] double arrowTop() const { return m_geometry.arrowTop; }
    [[nodiscard]] double restCardWidth() const { return hero_slider::snap(m_geometry.cardWidth, m_dpr); }
    [[nodiscard]] double restCardHeight() const { return hero_slider::snap(m_geometry.cardHeight, m_dpr); }
    [[nodiscard]] int backdropDecodeWidth() const;
    [[nodiscard]] int posterDecodeWidth() const;

    [[nodiscard]] int stepIntervalMs() const { return m_stepIntervalMs; }
    void setStepIntervalMs(int ms);
    [[nodiscard]] double stepMinPages() const { return m_stepMinPages; }
    void setStepMinPages(double pages);
    [[nodiscard]] bool driftRests() const { return m_driftRests; }
    void setDriftRests(bool rests);
    // Whether the fog's clock runs now (it may run and still hold its drift: see driftRests).
    [[nodiscard]] bool fogTicking() const;

    [[nodiscard]] int count() const { return int(m_entries.size()); }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] int currentEntry() const;
    [[nodiscard]] HeroCardsModel *cardsModel() const { return m_cards; }
    [[nodiscard]] QAbstractItemModel *cards() const { return m_cards; }
    [[nodiscard]] bool autoAdvancePending() const;
    [[nodiscard]] bool moving() const;
    [[nodiscard]] int pinnedImages() const { return int(m_pinned.size()); }

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool fogOnScreen() const { return m_onScreen; }
    [[nodiscard]] bool fogShown() const;
    [[nodiscard]] bool fogRunning() const;
    [[nodiscard]] double fogOpacity() const;
    [[nodiscard]] double fogPhase() const;
    [[nodiscard]] QList<QColor> fogColors() const;
    [[nodiscard]] QList<QColor> fogRegionColors() const;
    [[nodiscard]] SliderFogColors *fogSource() const { return m_fog; }

    // ---- input ----
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragMoved(double dx);
    Q_INVOKABLE void dragEnded(double velocity);
    Q_INVOKABLE void dragCancelled();
    // A wheel or trackpad scroll; true when the slider took it (a horizontal step).
    Q_INVOKABLE bool wheel(double dx, double dy);
    // The arrows: the right one goes back a page, the left one forward.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void tapDot(int dot);
    Q_INVOKABLE void tapCard(int slot);
    Q_INVOKABLE void posterFailed(const QString &url);
    // The fog box's top in window coordinates, its height and the window's height.
    Q_INVOKABLE void checkOnScreen(double top, double height, double windowHeight);

    // Moves to `target` as a user move does (tests call it too).
    void animateToPage(double target);
    // The position set directly, without animation (tests).
    void jumpTo(double position);

Q_SIGNALS:
    void geometryChanged();
    void entriesChanged();
    void positionChanged();
    void movingChanged();
    void currentEntryChanged();
    void activeChanged();
    void stepIntervalChanged();
    void driftRestsChanged();
    void fogChanged();
    void fogFrame();
    // The centre card was tapped.
    void entryTapped(const QVariantMap &entry);

private:
    void attach();
    void reloadEntries();
    void setPosition(double position);
    void rebuildCards();
    [[nodiscard]] HeroCardRow rowFor(const hero_slider::Card &card) const;
    [[nodiscard]] QString abs(const QString &path) const;
    [[nodiscard]] QString posterUrlOf(const QJsonObject &entry) const;
    void restartAutoTimer();
    void autoAdvance();
    void precacheImages();
    void pin(const QString &url, int decodeWidth);
    void updateFogClock();
    [[nodiscard]] bool fogClockWanted() const;
    void fogTick();
    [[nodiscard]] Clock *clock() const;
    // How far the colours' cross-fade has come, 0 to 1 (eased).
    [[nodiscard]] double blendProgress() const;

    QPointer<AppBootstrap> m_bootstrap;
    QPointer<SliderPaletteCache> m_palette;
    QPointer<Clock> m_clock;
    ServerConfig m_server;

    QList<QJsonObject> m_entries;
    hero_slider::Geometry m_geometry;
    double m_dpr = 1;
    double m_position = 0;
    int m_currentEntry = -1;
    HeroCardsModel *m_cards;
    QVariantAnimation *m_move;
    ClockTimer *m_autoTimer = nullptr;
    bool m_autoMoving = false;
    bool m_dragging = false;
    SliderWheelGate m_wheel;
    QSet<QString> m_failedPosters;
    QSet<QString> m_precached;
    QHash<QString, QImage> m_pinned;
    bool m_attached = false;

    // ---- fog ----
    SliderFogColors *m_fog = nullptr;
    ClockTimer *m_fogTimer = nullptr;
    bool m_active = true;
    bool m_onScreen = true;
    bool m_introShown = false;
    qint64 m_introStart = -1;   // −1: shown at once
    qint64 m_blendStart = -1;   // −1: no cross-fade running
    double m_phase = 0;
    qint64 m_phaseAt = 0;       // when m_phase was last advanced
    // The pacing of a move's steps (stepIntervalMs) and the move's time of the last step shown.
    int m_stepIntervalMs = 0;
    double m_stepMinPages = 0;
    bool m_driftRests = false;
    int m_lastStepAt = -1;
    // While the drift rests, a new centre's colours reached during a move cross-fade with its
    // steps instead of on the fog's clock after it: halfway at once, the new colours at the next
    // step. The fog shows each picture with the card step after it (HeroFogItem's
    // holdsPictures), so the cross-fade draws no frame of its own.
    enum class MoveBlend { None, Halfway, Done };
    MoveBlend m_moveBlend = MoveBlend::None;
};
