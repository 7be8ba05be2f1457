// Sample data of the title page: a film without any picture and a film with many versions.
#include "sample_data.h"

#include "database.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

// Relies on the catalogue's rows being there already: each half first looks up its own title and
// changes nothing when it is missing. The picture half can be repeated without effect, but each
// run of the link half adds its six rows again.
void SampleData::addTitlePageSamples(Database &db)
{
    const QString stored = db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {int(NoArtwork)}).toString();
    if (!stored.isEmpty()) {
        QJsonObject t = QJsonDocument::fromJson(stored.toUtf8()).object();
        // Inserting under an existing key replaces its value, so both picture keys stay in the
        // record, holding an empty text.
        t.insert(QStringLiteral("poster_url"), QString());
        t.insert(QStringLiteral("backdrop_url"), QString());
        db.exec(QStringLiteral("UPDATE titles SET json = ? WHERE id = ?"),
                {QString::fromUtf8(QJsonDocument(t).toJson(QJsonDocument::Compact)), int(NoArtwork)});
    }

    // Appended after the film's three generated links, so their order stays as it was.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM titles WHERE id = ?"), {int(AnimeMovie)}).toInt() == 0)
        return;
    const QString base = QStringLiteral("/media/feature.mp4?t=7");
    struct Link
    {
        const char *quality;
        const char *version;
        const char *type;
        const char *size;
    };
    // The version text goes into the address as it stands, so it can carry a second parameter:
    // "original&q=2160" gives "/media/feature.mp4?t=7&v=original&q=2160".
    const Link links[] = {
        {"2160p 4K BluRay", "original&q=2160", "", "8.4 GB"},
        {"720p BluRay", "original&q=720", "", "1.1 GB"},
        {"1080p WEB-DL", "dubbed&q=1080", "watch", "1.4 GB"},
        {"720p HardSub", "hardsub&q=720", "", "850 MB"},
        {"480p HardSub", "hardsub&q=480", "download", "420 MB"},
        {"", "cam", "watch", ""},
    };
    for (const Link &l : links) {
        QJsonObject o{{QStringLiteral("url"), base + QStringLiteral("&v=") + QString::fromUtf8(l.version)},
                      {QStringLiteral("type"), QString::fromUtf8(l.type)}};
        // An empty quality or size leaves its key out, while "type" is written even when empty.
        // The "cam" entry therefore ends up with only "url" and "type".
        if (*l.quality)
            o.insert(QStringLiteral("quality"), QString::fromUtf8(l.quality));
        if (*l.size)
            o.insert(QStringLiteral("size"), QString::fromUtf8(l.size));
        db.exec(QStringLiteral("INSERT INTO links (title_id, episode_id, json) VALUES (?, NULL, ?)"),
                {int(AnimeMovie), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
    }
}

} // namespace devserver
