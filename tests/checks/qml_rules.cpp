/*
 * Finds QML in the features and the design kit that names a type from a folder it may not use. The
 * check first maps type names to their owning folders, taken from .qml file names and from the
 * registration macros in headers, and only then goes through the QML files. Each checked file is
 * blanked of comments and strings, split into lines and searched for capitalised names. A name
 * found in the map is then judged by the two folders alone, the using one and the owning one.
 */
#include "qml_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace QmlRules {
namespace {

// The folder a file of src/ speaks for: features/<f>, presentation/<part>, else its top folder.
QString areaOf(const QString &relToSrc)
{
    const QStringList parts = relToSrc.split(u'/');
    // Three parts are needed so that the second is a folder and not the file itself:
    // features/reels/presentation/Reel.qml gives features/reels, while presentation/x.qml gives
    // presentation.
    if ((parts.value(0) == u"features" || parts.value(0) == u"presentation") && parts.size() >= 3)
        return parts.at(0) + u'/' + parts.at(1);
    return parts.value(0);
}

bool isFeature(const QString &area)
{
    // The slash matters: a file directly below features/ has the area "features", which is no
    // feature.
    return area.startsWith(u"features/");
}

// Why a file of `from` may not use a type of `to`; empty when it may.
QString refusal(const QString &from, const QString &to, const QString &type)
{
    if (from == to)
        return {};
    // Everything but the features, runtime and app counts as shared, so a type registered in data
    // or services passes as well.
    const bool shared = to.startsWith(u"presentation/") || !(isFeature(to) || to == u"runtime" || to == u"app");
    if (isFeature(from) && !shared)
        return QStringLiteral("%1 is a type of %2: a feature's QML uses its own types, the kit's and the shared presentation's "
                              "(theme, navigation, shell, media); move a type that two features use to presentation/kit/")
            .arg(type, to);
    if (from == u"presentation/kit" && !shared)
        return QStringLiteral("%1 is a type of %2: the kit's QML uses the kit's and the shared presentation's types only")
            .arg(type, to);
    // Other areas, such as presentation/shell, end here and may use any type.
    return {};
}

// The QML types of the module and the folder each belongs to.
QHash<QString, QString> typeAreas(const QDir &src)
{
    QHash<QString, QString> out;
    // A class or struct being defined (not an enum class, not a forward declaration), and the
    // registrations inside it.
    static const QRegularExpression decl(QStringLiteral(
        R"re((?<!enum )\b(?:class|struct)\s+(?:[A-Z][A-Z0-9_]*\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?[:{]|\bQML_NAMED_ELEMENT\(\s*(\w+)\s*\)|\bQML_ELEMENT\b)re"));
    QDirIterator it(src.path(), {QStringLiteral("*.qml"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        const QString area = areaOf(rel);
        if (rel.endsWith(u".qml")) {
            // QML names a type after its file, so KitRing.qml provides KitRing.
            out.insert(QFileInfo(rel).completeBaseName(), area);
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.contains(u"QML_"))
            continue;
        // The last class or struct head seen, needed because QML_ELEMENT carries no name of its
        // own. For "class SocialState : public QObject" the head sets the name and the macro in
        // its body then files SocialState under the area. A nested enum class must not match, or
        // it would take over the name for a macro that follows it.
        QString current;
        for (auto m = decl.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (!match.captured(1).isEmpty())
                current = match.captured(1);
            else if (!match.captured(2).isEmpty())
                out.insert(match.captured(2), area);
            else if (!current.isEmpty())
                out.insert(current, area);
        }
    }
    return out;
}

// The QML text with its comments and string literals blanked (line breaks kept, so that lines
// keep their numbers).
QString codeOnly(const QString &qml)
{
    QString out = qml;
    enum { Code, Line, Block, Text } state = Code;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = u' ';
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                // The quote stays in the text; remembering which of the three opened it lets the
                // other two stand inside.
                state = Text;
                quote = c;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            // Both characters are consumed here, or the closing slash could open a new comment
            // with the character after it.
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case Text:
            // An escape takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == u'\\' && i + 1 < out.size()) {
                out[i] = u' ';
                if (next != u'\n')
                    out[i + 1] = u' ';
                ++i;
            } else if (c == quote) {
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

QList<LayerRules::Violation> check(const QString &repoRoot)
{
    const QDir root(QFileInfo(repoRoot).absoluteFilePath());
    const QDir src(root.filePath(QStringLiteral("src")));
    const QHash<QString, QString> areas = typeAreas(src);

    // A name that starts upper case and does not follow a dot or another name's letters.
    static const QRegularExpression name(QStringLiteral(R"re((?<![\w.])([A-Z]\w*))re"));
    QList<LayerRules::Violation> out;
    QStringList files;
    for (QDirIterator it(src.path(), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    // The iterator promises no order; sorting keeps the report the same from run to run.
    files.sort();
    for (const QString &path : std::as_const(files)) {
        const QString relToSrc = src.relativeFilePath(path);
        const QString from = areaOf(relToSrc);
        if (!isFeature(from) && from != u"presentation/kit")
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            out.append({root.relativeFilePath(path), 0, {}, false, QStringLiteral("cannot be read")});
            continue;
        }
        const QStringList lines = codeOnly(QString::fromUtf8(f.readAll())).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Starts afresh on each line: a type named twice on one line is reported once, on two
            // lines twice.
            QSet<QString> seen;
            for (auto m = name.globalMatch(lines.at(i)); m.hasNext();) {
                const QString type = m.next().captured(1);
                const auto area = areas.constFind(type);
                // Names outside the map, such as Item from QtQuick, belong to no folder of src/
                // and are passed over.
                if (area == areas.cend() || seen.contains(type))
                    continue;
                seen.insert(type);
                const QString why = refusal(from, *area, type);
                if (!why.isEmpty())
                    out.append({root.relativeFilePath(path), int(i + 1), {}, false, why});
            }
        }
    }
    return out;
}

} // namespace QmlRules
