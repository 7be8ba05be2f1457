#include "layer_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace LayerRules {
namespace {

// Where a file sits: its layer's rank and, for features, the feature's name.
struct Place
{
    int rank = -1;
    QString feature; // empty outside src/features
    QString layer;   // for messages
};

constexpr int kFoundation = 0;
constexpr int kData = 1;
constexpr int kFeatureDomain = 2;
constexpr int kServices = 3;
constexpr int kPlatform = 4;
constexpr int kPresentation = 5;
constexpr int kFeaturePresentation = 6;
constexpr int kRuntime = 7;
constexpr int kApp = 8;

Place placeOf(const QString &rel)
{
    const QStringList parts = rel.split(u'/');
    const QString top = parts.value(0);
    if (top == u"foundation")
        return {kFoundation, {}, QStringLiteral("foundation")};
    if (top == u"data")
        return {kData, {}, QStringLiteral("data")};
    if (top == u"services")
        return {kServices, {}, QStringLiteral("services")};
    if (top == u"platform")
        return {kPlatform, {}, QStringLiteral("platform")};
    if (top == u"presentation")
        return {kPresentation, {}, QStringLiteral("presentation")};
    if (top == u"runtime")
        return {kRuntime, {}, QStringLiteral("runtime")};
    if (top == u"app")
        return {kApp, {}, QStringLiteral("app")};
    if (top == u"features" && parts.size() >= 4) {
        const QString feature = parts.at(1);
        const QString layer = parts.at(2);
        if (layer == u"domain" || layer == u"data")
            return {kFeatureDomain, feature, QStringLiteral("features/%1/%2").arg(feature, layer)};
        if (layer == u"presentation")
            return {kFeaturePresentation, feature, QStringLiteral("features/%1/presentation").arg(feature)};
    }
    return {};
}

// Why `from` may not include `to`; empty when it may.
QString refusal(const Place &from, const Place &to)
{
    if (from.rank < 0)
        return QStringLiteral("file outside the layer folders");
    if (to.rank < 0)
        return QStringLiteral("included file outside the layer folders");
    if (to.rank == kApp && from.rank != kApp)
        return QStringLiteral("nothing includes app/");
    if (to.rank > from.rank)
        return QStringLiteral("%1 may not include %2 (layers depend one way)").arg(from.layer, to.layer);
    if (!to.feature.isEmpty() && !from.feature.isEmpty() && to.feature != from.feature) {
        if (from.rank == kFeatureDomain)
            return QStringLiteral("%1 may not include another feature (%2): move the shared type down to data/")
                .arg(from.layer, to.layer);
        if (to.rank == kFeaturePresentation)
            return QStringLiteral("%1 may not include another feature's screens (%2): move the shared part to presentation/kit/")
                .arg(from.layer, to.layer);
    }
    return {};
}

} // namespace

QString Violation::toString() const
{
    return QStringLiteral("%1:%2: #include \"%3\": %4").arg(file).arg(line).arg(include, reason);
}

QList<Violation> check(const QString &srcRoot)
{
    const QDir root(srcRoot);
    QSet<QString> files;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(root.relativeFilePath(it.next()));

    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QList<Violation> out;
    QStringList sorted(files.cbegin(), files.cend());
    sorted.sort();
    for (const QString &rel : std::as_const(sorted)) {
        QFile f(root.filePath(rel));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            out.append({rel, 0, {}, QStringLiteral("cannot be read")});
            continue;
        }
        const Place from = placeOf(rel);
        const QString dir = QFileInfo(rel).path();
        QTextStream in(&f);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNo;
            const auto m = includeLine.match(line);
            if (!m.hasMatch())
                continue;
            const QString inc = m.captured(1);
            if (inc.endsWith(u".moc"))
                continue;
            QString target = QDir::cleanPath(dir == u"." ? inc : dir + u'/' + inc);
            if (!files.contains(target))
                target = QDir::cleanPath(inc);
            if (!files.contains(target)) {
                out.append({rel, lineNo, inc, QStringLiteral("names no file beside it or below src/")});
                continue;
            }
            const QString why = refusal(from, placeOf(target));
            if (!why.isEmpty())
                out.append({rel, lineNo, inc, why});
        }
    }
    return out;
}

} // namespace LayerRules
