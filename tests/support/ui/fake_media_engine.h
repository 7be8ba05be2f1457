#pragma once

#include "presentation/media/media_engine.h"

#include <QSet>
#include <QStringList>

#include <memory>

// Holds the opens of a FakeMediaEngine until the test lets them through (or the engine goes).
class FakeOpenGate : public QObject
{
    Q_OBJECT

public:
    bool closed = false;
    int waiting = 0;

Q_SIGNALS:
    void released();
};

// A media engine in memory for tests of player logic: records every call in order, answers
// at once, and lets the test play the engine's part (positions, errors, the end, tracks).
class FakeMediaEngine : public MediaEngine
{
    Q_OBJECT

public:
    using MediaEngine::MediaEngine;
    ~FakeMediaEngine() override;

    QCoro::Task<bool> open(QString source, MediaOpenOptions options = {}) override;
    void play() override;
    void pause() override;
    void stop() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;
    void setMuted(bool muted) override;
    void selectAudioTrack(int id) override;
    void selectSubtitleTrack(int id) override;
    QCoro::Task<> setRawProperty(QString name, QString value) override;
    [[nodiscard]] QVariant rawProperty(const QString &name) const override;

    // Every call, in order: "open <source> paused|playing", "play", "pause", "stop",
    // "seek <ms>", "volume <v>", "speed <v>", "mute <0|1>", "aid <id>", "sid <id>",
    // "set <name>=<value>".
    [[nodiscard]] QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    [[nodiscard]] QString lastSource() const { return m_lastSource; }
    [[nodiscard]] MediaOpenOptions lastOpenOptions() const { return m_lastOptions; }
    // Raw properties set so far (the last value of each).
    [[nodiscard]] QVariantMap rawProperties() const { return m_raw; }

    // What the next calls do.
    QString openError;             // non-empty: open() throws it
    qint64 openDuration = 60000;   // duration reported once opened
    QList<MediaTrack> openTracks;  // tracks reported while opening, as a real stream's are
    QSet<QString> failingProperties; // setRawProperty throws for these names
    bool seekFails = false;
    // Seeks land this far from their target (a stream that seeks to key frames only).
    qint64 seekOffset = 0;
    // While set, open() waits for releaseOpens() before it answers; an engine that goes first
    // fails the waiting opens (on the next turn of the event loop).
    bool holdOpens = false;
    // Lets every waiting open answer (with openError as it is then).
    void releaseOpens();
    [[nodiscard]] int heldOpens() const { return m_gate->waiting; }

    // The engine's side.
    void emitPosition(qint64 ms) { updatePosition(ms); }
    void emitDuration(qint64 ms) { updateDuration(ms); }
    void emitBuffered(qint64 ms) { updateBufferedEnd(ms); }
    void emitBuffering(bool on) { updateBuffering(on); }
    void emitError(const QString &text) { Q_EMIT errorOccurred(text); }
    void emitCompleted(bool completed = true);
    void emitSubtitleText(const QString &text) { updateSubtitleText(text); }
    void emitTracks(const QList<MediaTrack> &tracks) { updateTracks(tracks); }

private:
    QStringList m_calls;
    QString m_lastSource;
    MediaOpenOptions m_lastOptions;
    QVariantMap m_raw;
    bool m_loaded = false;
    std::shared_ptr<FakeOpenGate> m_gate = std::make_shared<FakeOpenGate>();
};
