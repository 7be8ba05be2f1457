#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace devserver {

// Draws the sample pictures (posters, backdrops, avatars, actor portraits, reel and playlist
// covers, slider art) with QPainter on demand, so no binary picture is kept in the repository.
// Text is drawn only when a QGuiApplication exists (fonts need one); playlist covers carry none.
class ImageFactory
{
public:
    // `label` gives the text to print on a picture of (kind, id); may return "".
    explicit ImageFactory(std::function<QString(const QString &kind, qint64 id)> label);

    // kind: poster, backdrop, avatar, actor, reel, playlist, slider, episode.
    // Returns the encoded image ("" for an unknown kind) and sets `contentType`.
    QByteArray image(const QString &kind, qint64 id, const QString &format, QByteArray *contentType);

    static bool isKnownKind(const QString &kind);

private:
    QByteArray draw(const QString &kind, qint64 id, const QString &format, const QString &text);

    std::function<QString(const QString &, qint64)> m_label;
};

// Subtitle files of a sample title or episode, made from the id (the same id gives the same file).
// format: srt, vtt or ass. Empty for another format.
QByteArray makeSubtitle(const QString &format, qint64 id, int durationSeconds);

} // namespace devserver
