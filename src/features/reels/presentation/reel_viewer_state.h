#pragma once

#include "features/reels/presentation/reel_pager_state.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QQmlEngine>

class ReelViewerRequest;

// The full-screen reel viewer (ReelViewerOverlay): any list of reels outside the feed (a
// profile's grid, the saved reels) in a vertical pager over the whole window, with a pool of
// players of its own. Likes and saves are written into the list and handed back to the caller
// through its request. Each opening sends one view per reel and keeps each page's watch time.
//
// Every way of closing (the close button, Escape, the mouse back button, going to the author or
// the title) runs close(): the watch time of the page is kept and the whole pool is disposed at
// once, so no player outlives the viewer. Its keys (Space, the up and down arrows) count only
// while the viewer is the top entry of the root navigator and no field has the focus, so typing
// in the comments sheet over it never pages it.
class ReelViewerState : public ReelPagerState
{
    Q_OBJECT
    QML_ELEMENT

    // What it opens with (a ReelViewerRequest); set once by showReelViewer.
    Q_PROPERTY(QObject *request READ requestObject WRITE setRequestObject NOTIFY requestChanged)
    // The viewer's own entry on the root navigator.
    Q_PROPERTY(QObject *navEntry READ navEntry WRITE setNavEntry NOTIFY navEntryChanged)
    // The position chip: only for more than one reel, "۱ از ۲".
    Q_PROPERTY(bool showChip READ showChip NOTIFY chipTextChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY chipTextChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)

public:
    explicit ReelViewerState(QObject *parent = nullptr);
    explicit ReelViewerState(ScreenContext context, QObject *parent = nullptr);
    ~ReelViewerState() override;

    // The page a start index opens: below 0 the first, at or past the end the last.
    [[nodiscard]] static int clampedStart(int index, int count);

    [[nodiscard]] QObject *requestObject() const;
    void setRequestObject(QObject *request);
    [[nodiscard]] QObject *navEntry() const { return m_navEntry; }
    void setNavEntry(QObject *entry);
    [[nodiscard]] bool showChip() const { return count() > 1; }
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] bool isClosed() const { return m_closed; }

    [[nodiscard]] bool keysActive() const override;
    void openAuthor(int index) override;
    void openTitle(int index) override;
    // Closes the viewer (see above); later calls do nothing.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void requestChanged();
    void navEntryChanged();
    void chipTextChanged();
    void closedChanged();
    // The view fades the viewer out.
    void closeRequested();

protected:
    void started() override;

private:
    // Keeps the page's watch time and lets go of every player and of the keyboard.
    void shutDown();

    QPointer<ReelViewerRequest> m_request;
    QPointer<QObject> m_navEntry;
};
