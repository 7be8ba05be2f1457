#pragma once

#include <QObject>

// A change notifier: each raise adds one to `counter` and tells every listener at once. A
// listener reloads its data; one that debounces compares the counter with the value it saw last.
class ChangeChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int counter READ counter NOTIFY changed)

public:
    [[nodiscard]] int counter() const { return m_counter; }

Q_SIGNALS:
    void changed(int counter);

protected:
    using QObject::QObject;
    void raise();

private:
    int m_counter = 0;
};

// Continue-watching changes made outside the home feed and the profile (an offline position
// was recorded).
class CwEvents final : public ChangeChannel
{
    Q_OBJECT

public:
    explicit CwEvents(QObject *parent = nullptr)
        : ChangeChannel(parent)
    {
    }
    void offlineRecorded() { raise(); }
};

// A playlist was created, edited or deleted.
class PlaylistEvents final : public ChangeChannel
{
    Q_OBJECT

public:
    explicit PlaylistEvents(QObject *parent = nullptr)
        : ChangeChannel(parent)
    {
    }
    void notifyChanged() { raise(); }
};

// A reel was posted, edited or deleted.
class ReelsEvents final : public ChangeChannel
{
    Q_OBJECT

public:
    explicit ReelsEvents(QObject *parent = nullptr)
        : ChangeChannel(parent)
    {
    }
    void notifyChanged() { raise(); }
};

// The change channels of one app: its services own them, and screens reach them through their
// ScreenContext, so a screen hears the edits made by the screens of its own app only.
class ChangeChannels
{
public:
    ChangeChannels();
    ~ChangeChannels();
    ChangeChannels(const ChangeChannels &) = delete;
    ChangeChannels &operator=(const ChangeChannels &) = delete;

    [[nodiscard]] CwEvents *cw() { return &m_cw; }
    [[nodiscard]] PlaylistEvents *playlists() { return &m_playlists; }
    [[nodiscard]] ReelsEvents *reels() { return &m_reels; }

private:
    CwEvents m_cw;
    PlaylistEvents m_playlists;
    ReelsEvents m_reels;
};
