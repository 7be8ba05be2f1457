#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>

// The design kit's rules that are numbers and texts rather than pictures: badge texts, the
// hover-lift curve, the app bar's scrim, the poster row's size, the segmented control's
// scroll target. QML components read them from the `Kit` singleton so the rules live (and are
// tested) in one place.
class Kit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Titles a desktop poster row shows before its see-all tile.
    static constexpr int kDesktopRowMax = 15;
    static constexpr int kSweepPeriodMs = 900;
    static constexpr qreal kScrimFullOffset = 110;

    explicit Kit(QObject *parent = nullptr);
    static Kit *create(QQmlEngine *, QJSEngine *);

    // ASCII digits replaced by Persian digits (U+06F0..U+06F9); everything else unchanged.
    Q_INVOKABLE static QString faDigits(const QString &text);
    // A line of the interface's own Persian (a message, a question) that may hold a name from
    // the server: it reads right to left even when the name comes first. Lines without a
    // Persian letter are left as they are.
    Q_INVOKABLE static QString persianLine(const QString &text);
    // The path of a file URL ("file:///…"); empty for anything else.
    Q_INVOKABLE static QString localPath(const QString &fileUrl);
    // The text form of a number or text as a caller passed it, with Persian digits.
    Q_INVOKABLE static QString faText(const QVariant &value);
    // The IMDb badge text of a title: its score text, or "8.0" when it has none (absent or null).
    Q_INVOKABLE static QString imdbText(const QVariant &score);

    // Top-bar button badge: shown for the dot flag or a count above 0.
    Q_INVOKABLE static bool badgeVisible(bool dot, int count);
    // Its text: empty (a dot) for 0 or less, the count in Persian digits up to 99, "۹۹+" above.
    Q_INVOKABLE static QString badgeText(int count);

    // Hover lift: the shaped progress of the lift animation value v (0..1) while rising
    // (`springOut`, overshooting to about 1.014) or falling (ease-in-out cubic).
    Q_INVOKABLE static qreal springOut(qreal v);
    Q_INVOKABLE static qreal easeInOutCubic(qreal v);
    Q_INVOKABLE static qreal easeOutCubic(qreal v);
    Q_INVOKABLE static qreal liftProgress(qreal v, bool rising);
    // The lift's transform and shadow at shaped progress p and sway phase bob (0..1):
    // {scale, dx, dy, shadowOpacity, shadowOffsetY, shadowBlur}.
    Q_INVOKABLE static QVariantMap liftFrame(qreal p, qreal bob, qreal scale, qreal lift);

    // Floating app bar: scrim opacity for the largest scroll offset of the page.
    Q_INVOKABLE static qreal scrimForOffset(qreal offset);
    // The bar's effective opacity: a forced value wins; else the measured one with a title.
    Q_INVOKABLE static qreal effectiveScrim(const QVariant &forced, qreal measured, bool hasTitle);

    // Poster rows: entries (titles plus the see-all tile) for `count` titles.
    Q_INVOKABLE static int posterRowTitles(int count, bool desktop);
    // Page side inset by window width, and the desktop breakpoint.
    Q_INVOKABLE static int contentPadding(qreal windowWidth);
    Q_INVOKABLE static bool useDesktopLayout(qreal windowWidth);
    // Left padding of the desktop poster row (room for the last card to widen).
    Q_INVOKABLE static qreal desktopRowLeadPadding(qreal windowWidth);

    // Segmented control: a strip (80 px slots) above 5 options, and the offset that brings the
    // selected slot to the middle of a window `windowWidth` wide, clamped to 0..maxExtent.
    Q_INVOKABLE static bool segmentedUsesStrip(int options);
    Q_INVOKABLE static qreal segmentedScrollTarget(int index, qreal windowWidth, qreal maxExtent);

    // Backdrop-expand hover: the summary's opacity s for widening t.
    Q_INVOKABLE static qreal summaryOpacity(qreal t);

    // A title's display year: "year" when not empty, else the first four characters of
    // "release_date" when it has at least four, else empty.
    Q_INVOKABLE static QString displayYear(const QVariantMap &movie);
    // The year-and-genre line parts of a card: the year in Persian digits.
    Q_INVOKABLE static QString metaYear(const QVariantMap &movie) { return faDigits(displayYear(movie)); }

    // Point size that renders `px` logical pixels (QML pixel sizes are whole numbers; the
    // design uses half pixels).
    Q_INVOKABLE static qreal pt(qreal px);

    Q_INVOKABLE static int sweepPeriodMs() { return kSweepPeriodMs; }
};
