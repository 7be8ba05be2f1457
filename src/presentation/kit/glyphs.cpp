#include "glyphs.h"

#include <QFile>
#include <QLoggingCategory>

#include <array>
#include <utility>

Q_LOGGING_CATEGORY(lcGlyphs, "nivra.glyphs")

namespace {

struct GlyphEntry
{
    int codePoint;
    const char *name;
};

// Design code point -> uicons name. Where the design gives only a role ("warning", "reply"),
// the closest glyph of our fonts stands in.
constexpr std::array kTable{
    GlyphEntry{0xE032, "add-image"},          // cover picker
    GlyphEntry{0xE08D, "angle-down"},         // expand chevron
    GlyphEntry{0xE08E, "angle-left"},         // see-all and row chevron (forward in RTL)
    GlyphEntry{0xE08F, "angle-right"},        // back (points to the start side in RTL)
    GlyphEntry{0xE090, "angle-small-down"},   // down chevron
    GlyphEntry{0xE133, "at"},                 // user name
    GlyphEntry{0xE1BC, "bell"},               // notifications
    GlyphEntry{0xE212, "bolt"},               // activities
    GlyphEntry{0xE21F, "book-alt"},           // biography
    GlyphEntry{0xE239, "bookmark"},           // saved
    GlyphEntry{0xE30C, "calendar"},           // date
    GlyphEntry{0xE330, "camera"},             // photo
    GlyphEntry{0xE3C1, "subtitles"},          // subtitle
    GlyphEntry{0xE3D7, "check"},
    GlyphEntry{0xE3D8, "check-circle"},       // success, completed, available
    GlyphEntry{0xE44A, "add"},                // add a slide
    GlyphEntry{0xE45B, "clapperboard"},       // director, role
    GlyphEntry{0xE45C, "clapperboard-play"},  // film emblem, episode
    GlyphEntry{0xE46F, "clock"},              // recent, continue, airing status
    GlyphEntry{0xE495, "triangle-warning"},   // error states
    GlyphEntry{0xE4E5, "comment"},
    GlyphEntry{0xE53C, "copy"},
    GlyphEntry{0xE576, "cross-circle"},       // mismatch, taken, reset
    GlyphEntry{0xE579, "cross"},              // close, clear
    GlyphEntry{0xE597, "picture"},            // no slides
    GlyphEntry{0xE5C7, "database"},           // storage
    GlyphEntry{0xE605, "diamond"},            // luxury
    GlyphEntry{0xE67E, "download"},
    GlyphEntry{0xE6C5, "edit"},               // pen, writer
    GlyphEntry{0xE717, "exclamation"},        // failure
    GlyphEntry{0xE725, "eye"},                // views, password shown
    GlyphEntry{0xE728, "eye-crossed"},        // spoiler, password hidden
    GlyphEntry{0xE7D3, "film"},               // titles, poster placeholder
    GlyphEntry{0xE7D4, "films"},              // reels count
    GlyphEntry{0xE7D7, "sort-amount-down"},   // sort
    GlyphEntry{0xE7F2, "fire-flame-curved"},  // trending
    GlyphEntry{0xE80B, "flag"},               // nationality
    GlyphEntry{0xE837, "folder"},             // folder, playlist placeholder
    GlyphEntry{0xE8B9, "gift"},               // lucky draw
    GlyphEntry{0xE8CC, "globe"},              // country
    GlyphEntry{0xE8F6, "grid"},               // genre, related titles, grid
    GlyphEntry{0xE9A1, "heart"},              // like
    GlyphEntry{0xE9D2, "home"},
    GlyphEntry{0xE9F2, "hourglass"},          // saving
    GlyphEntry{0xEA4F, "info"},
    GlyphEntry{0xEB5C, "list"},               // episode list
    GlyphEntry{0xEB79, "lock"},               // password
    GlyphEntry{0xEBD6, "mars"},               // male
    GlyphEntry{0xEC0A, "menu-dots-vertical"}, // menu
    GlyphEntry{0xEC49, "mobile-notch"},       // phone number
    GlyphEntry{0xECB5, "music-alt"},          // music teaser
    GlyphEntry{0xED67, "paper-plane-top"},    // messenger channel
    GlyphEntry{0xED69, "paper-plane"},        // send
    GlyphEntry{0xED86, "pause"},
    GlyphEntry{0xED87, "pause-circle"},       // paused
    GlyphEntry{0xEE37, "reply-all"},          // reply
    GlyphEntry{0xEE6A, "play"},
    GlyphEntry{0xEE6B, "play-alt"},           // reels tab
    GlyphEntry{0xEE6C, "play-circle"},        // play badge
    GlyphEntry{0xEE7F, "plus"},
    GlyphEntry{0xEF4B, "refresh"},            // retry, redraw, rotate
    GlyphEntry{0xF015, "search"},
    GlyphEntry{0xF044, "share"},
    GlyphEntry{0xF08B, "sign-out-alt"},
    GlyphEntry{0xF139, "sparkles"},           // recommendation
    GlyphEntry{0xF1A9, "star"},
    GlyphEntry{0xF297, "thumbtack"},          // pinned
    GlyphEntry{0xF30F, "language"},
    GlyphEntry{0xF31C, "trash"},
    GlyphEntry{0xF347, "trophy"},             // awards, critics' score
    GlyphEntry{0xF3A9, "user"},
    GlyphEntry{0xF3AA, "user-add"},           // follower
    GlyphEntry{0xF3E3, "users"},              // actors
    GlyphEntry{0xF423, "venus"},              // female
    GlyphEntry{0xF42B, "video-camera-alt"},   // no reels
    GlyphEntry{0xF44A, "volume"},
    GlyphEntry{0xF44D, "volume-mute"},
};

const QHash<int, QString> &table()
{
    static const QHash<int, QString> t = [] {
        QHash<int, QString> h;
        for (const auto &e : kTable)
            h.insert(e.codePoint, QString::fromLatin1(e.name));
        return h;
    }();
    return t;
}

QHash<QString, char32_t> readMap(const QString &path)
{
    QHash<QString, char32_t> map;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcGlyphs) << "icon map missing:" << path;
        return map;
    }
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int sp = line.indexOf(' ');
        if (sp <= 0)
            continue;
        bool ok = false;
        const uint cp = line.mid(sp + 1).trimmed().toUInt(&ok, 16);
        if (ok && cp > 0)
            map.insert(QString::fromLatin1(line.left(sp)), char32_t(cp));
    }
    return map;
}

} // namespace

Glyphs::Glyphs(QObject *parent)
    : QObject(parent)
{
}

Glyphs *Glyphs::instance()
{
    static Glyphs *g = new Glyphs();
    return g;
}

Glyphs *Glyphs::create(QQmlEngine *, QJSEngine *)
{
    auto *g = instance();
    QJSEngine::setObjectOwnership(g, QJSEngine::CppOwnership);
    return g;
}

void Glyphs::loadMaps() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_regular = readMap(QStringLiteral(":/fonts/uicons/regular-rounded.map"));
    m_solid = readMap(QStringLiteral(":/fonts/uicons/solid-rounded.map"));
}

QString Glyphs::named(const QString &name, bool solid) const
{
    loadMaps();
    const auto &map = solid ? m_solid : m_regular;
    const auto it = map.constFind(name);
    if (it == map.constEnd())
        return {};
    const char32_t cp = it.value();
    return QString::fromUcs4(&cp, 1);
}

QString Glyphs::nameOf(int designCodePoint) const
{
    return table().value(designCodePoint);
}

QString Glyphs::text(int designCodePoint, bool solid) const
{
    if (designCodePoint == 0)
        return {};
    const QString name = nameOf(designCodePoint);
    if (name.isEmpty()) {
        qCWarning(lcGlyphs).noquote() << "no glyph for U+" + QString::number(designCodePoint, 16).toUpper();
        return {};
    }
    return named(name, solid);
}

QList<int> Glyphs::designCodePoints()
{
    QList<int> out;
    out.reserve(int(kTable.size()));
    for (const auto &e : kTable)
        out.append(e.codePoint);
    return out;
}
