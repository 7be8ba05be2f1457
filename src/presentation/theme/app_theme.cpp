/*
 * Registers the bundled fonts and hands out the shared theme object and its fonts. loadFonts()
 * scans the resources once and records the family name each file reports; the family getters and
 * persianFont() read those names, so text built before loading uses the default names. The atomic
 * result both remembers the outcome and tells other threads that loading has run.
 */
#include "app_theme.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcTheme, "nivra.theme")

namespace {
// These defaults stay in use for any family whose file is absent or fails to load.
struct Families
{
    QString persian = QStringLiteral("Vazirmatn");
    QString latin = QStringLiteral("Outfit");
    QString iconsRegular = QStringLiteral("uicons-regular-rounded");
    QString iconsSolid = QStringLiteral("uicons-solid-rounded");
};
Families &families()
{
    static Families f;
    return f;
}
} // namespace

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
{
}

AppTheme *AppTheme::instance()
{
    // Created on first use and never deleted, so it outlives every QML engine that uses it.
    static AppTheme *theme = new AppTheme();
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    auto *t = instance();
    // Without this the QML engine would take ownership of the singleton and delete an object that
    // C++ still shares.
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

namespace {
// -1 until loadFonts() has run, then 1 (all loaded) or 0. Read by probes on the render thread.
std::atomic<int> fontLoadResult{-1};
} // namespace

bool AppTheme::fontsRegistered()
{
    return fontLoadResult.load() >= 0;
}

bool AppTheme::loadFonts()
{
    if (const int result = fontLoadResult.load(); result >= 0)
        return result == 1;
    bool ok = true;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.woff2")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int loaded = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qCWarning(lcTheme) << "could not load font" << path;
            // One bad file makes the result false, but the remaining fonts are still registered.
            ok = false;
            continue;
        }
        ++loaded;
        const QStringList fams = QFontDatabase::applicationFontFamilies(id);
        if (fams.isEmpty())
            continue;
        if (path.contains(QLatin1String("/uicons/"))) {
            // Any icon file without "regular" in its path counts as solid. Where several files
            // match one slot, the last one visited sets the name.
            if (path.contains(QLatin1String("regular")))
                families().iconsRegular = fams.first();
            else
                families().iconsSolid = fams.first();
        } else if (path.contains(QLatin1String("/vazirmatn/"))) {
            families().persian = fams.first();
        } else if (path.contains(QLatin1String("/outfit/"))) {
            families().latin = fams.first();
        }
    }
    // Finding no usable font file at all is a failure too, even though no single load failed.
    if (loaded == 0)
        ok = false;
    // Stored last, so a thread that sees fontsRegistered() return true also sees the final family
    // names.
    fontLoadResult.store(ok ? 1 : 0);
    return ok;
}

QString AppTheme::persianFamily() { return families().persian; }
QString AppTheme::latinFamily() { return families().latin; }
QString AppTheme::iconsRegularFamily() { return families().iconsRegular; }
QString AppTheme::iconsSolidFamily() { return families().iconsSolid; }

QFont AppTheme::persianFont(int pixelSize, int weight, double letterSpacing)
{
    QFont f(persianFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}
