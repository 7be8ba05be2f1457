#pragma once

#include <QObject>

// A process-wide change notifier: each raise adds one to `counter` and tells every listener at
// once. A listener reloads its data; one that debounces compares the counter with the value it
// saw last.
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
    static CwEvents *instance();
    void offlineRecorded() { raise(); }

private:
    using ChangeChannel::ChangeChannel;
};

// A playlist was created, edited or deleted.
class PlaylistEvents final : public ChangeChannel
{
    Q_OBJECT

public:
    static PlaylistEvents *instance();
    void notifyChanged() { raise(); }

private:
    using ChangeChannel::ChangeChannel;
};

// A reel was posted, edited or deleted.
class ReelsEvents final : public ChangeChannel
{
    Q_OBJECT

public:
    static ReelsEvents *instance();
    void notifyChanged() { raise(); }

private:
    using ChangeChannel::ChangeChannel;
};
