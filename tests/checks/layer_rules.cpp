/*
 * Checks the direction of #include lines in the .h and .cpp files below src/, tests/, tools/ and
 * bench/, reading them as plain text. check() gathers the paths, gives each file a Place, resolves
 * each include to a repository path and asks refusal() whether the one Place may reach the other;
 * an empty answer means yes. Inside src/ the answer rests mainly on a rank per layer, with
 * exceptions that README.md may grant between features. The set of granted pairs in use is filled
 * along the way, so unneeded README.md entries can be reported only after the last file.
 */
#include "layer_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace LayerRules {
namespace {

// The part of the repository a file belongs to; each has its own include path and its own
// list of what it may include.
enum class Zone { Src, Tests, Devserver, Tool, Bench };

// Where a file sits: its zone; inside src/ its layer's rank and, for features, the feature's name.
struct Place
{
    // Places are built by position in braces, so moving a field or putting one before `kit`
    // changes what those initialisers set. The last two flags are assigned by name.
    Zone zone = Zone::Src;
    int rank = -1;         // src/ only; -1 outside the layer folders
    QString feature;       // empty outside src/features
    QString layer;         // for messages
    bool kit = false;      // src/presentation/kit/
    bool mediaModule = false; // src/presentation/media/mpv/, the media module's own files
    bool devserverApi = false; // a header of tools/devserver/src/, the dev server's public headers
};

// A higher rank may include a lower or equal one, so only the order of these numbers matters. A
// feature's domain and data share rank 2 and may include each other; services at 3 may include
// both.
constexpr int kFoundation = 0;
constexpr int kData = 1;
constexpr int kFeatureDomain = 2;
constexpr int kServices = 3;
constexpr int kPlatform = 4;
constexpr int kPresentation = 5;
constexpr int kFeaturePresentation = 6;
constexpr int kRuntime = 7;
constexpr int kApp = 8;

// The size tests below count the file name too, and value() gives an empty string past the end, so
// a short path fails the comparisons instead of reading out of range.
Place srcPlaceOf(const QStringList &parts)
{
    // parts: the path below src/
    const QString top = parts.value(0);
    if (top == u"foundation")
        return {Zone::Src, kFoundation, {}, QStringLiteral("foundation")};
    if (top == u"data")
        return {Zone::Src, kData, {}, QStringLiteral("data")};
    if (top == u"services")
        return {Zone::Src, kServices, {}, QStringLiteral("services")};
    if (top == u"platform")
        return {Zone::Src, kPlatform, {}, QStringLiteral("platform")};
    if (top == u"presentation") {
        // presentation/kit/a.h has three parts, the least for a file inside the kit folder.
        const bool kit = parts.value(1) == u"kit" && parts.size() >= 3;
        Place p{Zone::Src, kPresentation, {}, kit ? QStringLiteral("presentation/kit") : QStringLiteral("presentation"), kit};
        p.mediaModule = parts.value(1) == u"media" && parts.value(2) == u"mpv" && parts.size() >= 4;
        return p;
    }
    if (top == u"runtime")
        return {Zone::Src, kRuntime, {}, QStringLiteral("runtime")};
    if (top == u"app")
        return {Zone::Src, kApp, {}, QStringLiteral("app")};
    // Four parts are feature folder, feature name, layer and file, as in
    // features/watch_party/data/watch_party_api.h. The size test also makes the two at() calls
    // below valid. A shorter path, or another folder in the layer's place, falls through to rank
    // -1.
    if (top == u"features" && parts.size() >= 4) {
        const QString feature = parts.at(1);
        const QString layer = parts.at(2);
        if (layer == u"domain" || layer == u"data")
            return {Zone::Src, kFeatureDomain, feature, QStringLiteral("features/%1/%2").arg(feature, layer)};
        if (layer == u"presentation")
            return {Zone::Src, kFeaturePresentation, feature, QStringLiteral("features/%1/presentation").arg(feature)};
    }
    // Rank -1 is no layer at all: srcRefusal() turns down an include of our own files from or to
    // such a place before it compares ranks.
    return {Zone::Src, -1, {}, QStringLiteral("src")};
}

// `rel` is relative to the repository root and lies below src/, tests/, tools/ or bench/.
Place placeOf(const QString &rel)
{
    const QStringList parts = rel.split(u'/');
    const QString top = parts.value(0);
    if (top == u"src")
        return srcPlaceOf(parts.mid(1));
    if (top == u"tests")
        return {Zone::Tests, -1, {}, QStringLiteral("tests")};
    if (top == u"bench")
        return {Zone::Bench, -1, {}, QStringLiteral("bench")};
    // tools/<tool>/...
    const QString tool = parts.value(1);
    // The tool's name goes into `layer` for more than messages: refusal() compares that text to
    // tell a tool's own files from another tool's.
    if (tool == u"devserver") {
        Place p{Zone::Devserver, -1, {}, QStringLiteral("tools/devserver")};
        p.devserverApi = parts.value(2) == u"src" && parts.size() >= 4 && rel.endsWith(u".h");
        return p;
    }
    return {Zone::Tool, -1, {}, QStringLiteral("tools/%1").arg(tool)};
}

// The folders the build puts on a zone's include path, besides the includer's own folder. The
// build also adds every header folder of src/ for the QML type registration; a bare name that
// only those find is reported, so they are left out here.
QStringList includeRoots(const Place &from)
{
    // Order counts: check() takes the first root that holds the file. The roots are relative to
    // the repository root, like the paths they are compared with.
    switch (from.zone) {
    case Zone::Src:
    case Zone::Tool:
        return {QStringLiteral("src")};
    case Zone::Devserver:
        return {QStringLiteral("tools/devserver/src")};
    case Zone::Tests:
        return {QStringLiteral("src"), QStringLiteral("tests/support/core"), QStringLiteral("tests/support/ui"),
                QStringLiteral("tools/devserver/src")};
    case Zone::Bench:
        return {QStringLiteral("src"), QStringLiteral("tests/support/core"), QStringLiteral("tests/support/ui"),
                QStringLiteral("tools/devserver/src"), QStringLiteral("tests/integration")};
    }
    return {};
}

// A feature's screens reading another feature: "<from feature>|features/<to feature>/<layer>".
using PairKey = QString;

// `toLayer` must be spelt as srcPlaceOf() spells a feature's layer, since readAllowList() builds
// the same key from README.md text. Feature a reading b's domain gives "a|features/b/domain" on
// both sides.
PairKey pairKey(const QString &fromFeature, const QString &toLayer)
{
    return fromFeature + u'|' + toLayer;
}

struct AllowList
{
    QHash<PairKey, int> lineOf; // README.md line of each entry
    QList<Violation> unreadable;
};

// The pairs README.md lists under its heading "Screens that include another feature", one a line:
//   - `features/<a>/presentation` → `features/<b>/<domain|data|presentation>`: <reason>
// A line "- none" says the list is empty.
AllowList readAllowList(const QString &repoRoot)
{
    // A README.md that can't be opened gives an empty list, not an error: pairs between features
    // are then refused as if none were listed.
    AllowList out;
    QFile f(QDir(repoRoot).filePath(QStringLiteral("README.md")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    static const QRegularExpression heading(QStringLiteral(R"re(^#+\s+Screens that include another feature\b)re"));
    static const QRegularExpression entry(QStringLiteral(
        R"re(^-\s+`features/([a-z0-9_]+)/presentation`\s+(?:→|->)\s+`(features/([a-z0-9_]+)/(?:domain|data|presentation))`\s*:\s*(\S.*)$)re"));
    QTextStream in(&f);
    bool inside = false;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.startsWith(u'#')) {
            // Each line starting with # decides anew, so a subheading inside the section ends it
            // as well.
            inside = heading.match(line).hasMatch();
            continue;
        }
        if (!inside || !line.startsWith(u'-'))
            continue;
        if (line.compare(u"- none", Qt::CaseInsensitive) == 0)
            continue;
        // A feature paired with itself is rejected too: srcRefusal() lets a feature include its
        // own files before it looks at the list, so such an entry could never be used.
        const auto m = entry.match(line);
        if (!m.hasMatch() || m.captured(1) == m.captured(3)) {
            out.unreadable.append({QStringLiteral("README.md"), lineNo, {}, false,
                                   QStringLiteral("allow-list entry not understood; write "
                                                  "- `features/<a>/presentation` → `features/<b>/<domain|data|presentation>`: <reason>")});
            continue;
        }
        // A pair listed twice keeps the later line number, because insert() replaces the value.
        out.lineOf.insert(pairKey(m.captured(1), m.captured(2)), lineNo);
    }
    return out;
}

// The first rule that applies gives the reason, so the special cases stand before the general
// ones. `used` gains a pair only when the list is what lets the include through.
QString srcRefusal(const Place &from, const Place &to, const AllowList &allow, QSet<PairKey> &used)
{
    // Both -1 tests must come before the rank comparison: an included file of rank -1 would never
    // be greater than the includer's rank and would pass it.
    if (from.rank < 0)
        return QStringLiteral("file outside the layer folders");
    if (to.rank < 0)
        return QStringLiteral("included file outside the layer folders");
    // The rank test would refuse this as well, app/ being highest; standing first, this gives the
    // plainer reason.
    if (to.rank == kApp && from.rank != kApp)
        return QStringLiteral("nothing includes app/");
    if (from.kit && !to.feature.isEmpty())
        return QStringLiteral("presentation/kit/ includes no feature (%1): the kit serves every screen; move what it needs down to data/")
            .arg(to.layer);
    // Rank alone would not stop this: the module has presentation's rank 5, so a feature's screens
    // at 6 or runtime at 7 would be let in.
    if (to.mediaModule && !from.mediaModule)
        return QStringLiteral("presentation/media/mpv/ is the media module's own (a library the app loads at run time): "
                              "reach playback through presentation/media/ (PlaybackSession, MediaEngine, VideoView)");
    if (to.rank > from.rank)
        return QStringLiteral("%1 may not include %2 (layers depend one way)").arg(from.layer, to.layer);
    // Platform (4) and presentation (5) stand above a feature's domain and data (2), so the rank
    // test has let these through. Services are not named here: a file of src/services/ including
    // features/watch_party/data/watch_party_api.h goes 3 to 2 and is accepted by the next test.
    if ((from.rank == kPresentation || from.rank == kPlatform) && !to.feature.isEmpty())
        return QStringLiteral("%1/ includes no feature (%2): it serves every feature; move what it needs down to data/")
            .arg(from.rank == kPlatform ? QStringLiteral("platform") : QStringLiteral("presentation"), to.layer);
    if (to.feature.isEmpty() || from.feature.isEmpty() || to.feature == from.feature)
        return {};
    // The allow list is not asked here: README.md entries can only start from a feature's
    // presentation.
    if (from.rank == kFeatureDomain)
        return QStringLiteral("%1 may not include another feature (%2): move the shared type down to data/").arg(from.layer, to.layer);
    // A feature's screens.
    const PairKey key = pairKey(from.feature, to.layer);
    if (allow.lineOf.contains(key)) {
        // Without this mark, check() would report the entry as one that no include needs.
        used.insert(key);
        return {};
    }
    // Reached only when the pair is not listed; a listed pair has been accepted above, another
    // feature's screens included.
    if (to.rank == kFeaturePresentation)
        return QStringLiteral("%1 may not include another feature's screens (%2): move the shared part to presentation/kit/")
            .arg(from.layer, to.layer);
    return QStringLiteral("%1 may not include another feature's domain or data (%2): move the shared type down to data/ or "
                          "services/, or list the pair with its reason in README.md")
        .arg(from.layer, to.layer);
}

// Why `from` may not include `to`; empty when it may.
QString refusal(const Place &from, const Place &to, const AllowList &allow, QSet<PairKey> &used)
{
    const bool toApp = to.zone == Zone::Src && to.rank == kApp;
    // Src and Devserver are settled inside the switch. Tool, Tests and Bench leave it and share
    // the rules below, which narrow down step by step.
    switch (from.zone) {
    case Zone::Src:
        if (to.zone != Zone::Src)
            return QStringLiteral("src/ includes nothing of tests/, tools/ or bench/ (%1)").arg(to.layer);
        return srcRefusal(from, to, allow, used);
    case Zone::Devserver:
        if (to.zone == Zone::Devserver)
            return {};
        if (to.zone == Zone::Src)
            return QStringLiteral("tools/devserver includes no file of src/: it stands in for another program");
        return QStringLiteral("tools/devserver includes its own files only (%1)").arg(to.layer);
    case Zone::Tool:
    case Zone::Tests:
    case Zone::Bench:
        break;
    }
    // Must precede the next test, which admits the whole of src/.
    if (toApp)
        return QStringLiteral("%1 may not include src/app/ (start-up lives in src/runtime/)").arg(from.layer);
    if (to.zone == Zone::Src)
        return {};
    if (from.zone == Zone::Tool)
        return to.zone == Zone::Tool && to.layer == from.layer
            ? QString()
            : QStringLiteral("%1 includes src/ and its own files only (%2)").arg(from.layer, to.layer);
    // Only tests and bench get this far.
    if (to.zone == Zone::Devserver)
        return to.devserverApi ? QString()
                               : QStringLiteral("%1 may include the dev server's public headers (tools/devserver/src/) only").arg(from.layer);
    // Bench may use test files, but tests may not use bench files; a tool's files are refused to
    // both by the last line.
    if (to.zone == Zone::Tests || (from.zone == Zone::Bench && to.zone == Zone::Bench))
        return {};
    return QStringLiteral("%1 may not include %2").arg(from.layer, to.layer);
}

} // namespace

QString Violation::toString() const
{
    if (include.isEmpty())
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(reason);
    const QString written = angled ? u'<' + include + u'>' : u'"' + include + u'"';
    return QStringLiteral("%1:%2: #include %3: %4").arg(file).arg(line).arg(written, reason);
}

QList<Violation> check(const QString &repoRoot)
{
    const QDir root(QFileInfo(repoRoot).absoluteFilePath());
    QSet<QString> files;
    QHash<QString, QStringList> byName; // file name -> paths, to recognise our headers behind a bare name
    for (const char *top : {"src", "tests", "tools", "bench"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(top)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Relative paths with forward slashes are the key form used throughout; the include
            // candidates below are cleaned into the same form, so finding a file is a plain string
            // lookup.
            const QString rel = root.relativeFilePath(it.next());
            if (rel.contains(u"/node_modules/"))
                continue;
            files.insert(rel);
            byName[rel.section(u'/', -1)].append(rel);
        }
    }

    const AllowList allow = readAllowList(repoRoot);
    QSet<PairKey> used;

    // Group 1 holds a quoted name, group 2 an angle-bracket one. Lines are matched without
    // preprocessing, so an include counts whatever #if surrounds it.
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re"));
    QList<Violation> out = allow.unreadable;
    // A QSet has no fixed order; sorting keeps the findings in the same file order from run to
    // run.
    QStringList sorted(files.cbegin(), files.cend());
    sorted.sort();
    for (const QString &rel : std::as_const(sorted)) {
        QFile f(root.filePath(rel));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            out.append({rel, 0, {}, false, QStringLiteral("cannot be read")});
            continue;
        }
        const Place from = placeOf(rel);
        const QStringList roots = includeRoots(from);
        const QString dir = QFileInfo(rel).path();
        QTextStream in(&f);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNo;
            const auto m = includeLine.match(line);
            if (!m.hasMatch())
                continue;
            const bool angled = m.captured(1).isEmpty();
            const QString inc = angled ? m.captured(2) : m.captured(1);
            // Qt's moc writes these during the build, so they are not looked for among the
            // sources.
            if (inc.endsWith(u".moc"))
                continue;
            // As the compiler looks: beside the includer (quoted only), then the include path.
            QStringList candidates;
            // cleanPath() folds the dots: "../data/x.h" written in src/services/ becomes
            // src/data/x.h, which can match an entry of `files`.
            if (!angled)
                candidates << QDir::cleanPath(dir + u'/' + inc);
            for (const QString &r : roots)
                candidates << QDir::cleanPath(r + u'/' + inc);
            QString target;
            for (const QString &c : std::as_const(candidates)) {
                if (files.contains(c)) {
                    target = c;
                    break;
                }
            }
            if (target.isEmpty()) {
                // A file of ours that only a folder's include path finds, whichever the form.
                const QString clean = QDir::cleanPath(inc);
                QString hidden;
                for (const QString &p : byName.value(clean.section(u'/', -1))) {
                    // The added slash makes whole folder names match: "kit/a.h" finds
                    // presentation/kit/a.h but not toolkit/a.h. For example
                    // "domain/local_rooms_store.h" written in src/services/ misses both
                    // candidates, and is then found here under src/features/watch_party/.
                    if (p.endsWith(u'/' + clean)) {
                        hidden = p;
                        break;
                    }
                }
                if (!hidden.isEmpty()) {
                    // Against the direction is the graver fault; else the name alone.
                    QString why = refusal(from, placeOf(hidden), allow, used);
                    if (why.isEmpty())
                        why = QStringLiteral("reaches %1 only through a folder's include path, which hides the direction: "
                                             "write its path from src/ or from beside the file")
                                  .arg(hidden);
                    out.append({rel, lineNo, inc, angled, why});
                } else if (!angled)
                    out.append({rel, lineNo, inc, angled, QStringLiteral("names no file beside it or on its include path")});
                continue; // an angle-bracket include of no file of ours: a system or library header
            }
            const QString why = refusal(from, placeOf(target), allow, used);
            if (!why.isEmpty())
                out.append({rel, lineNo, inc, angled, why});
        }
    }

    // Has to follow the loop over the files, since `used` is complete only then.
    for (auto it = allow.lineOf.cbegin(); it != allow.lineOf.cend(); ++it) {
        if (!used.contains(it.key()))
            out.append({QStringLiteral("README.md"), it.value(), {}, false,
                        QStringLiteral("allow-list entry that no include needs: drop it")});
    }
    return out;
}

} // namespace LayerRules
