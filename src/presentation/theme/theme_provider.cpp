/*
 * Reads the stored theme mode once, at construction; anything but exactly "light", null
 * preferences included, gives Dark.
 */
#include "theme_provider.h"

#include "foundation/preferences.h"

ThemeProvider::ThemeProvider(Preferences *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    load();
}

void ThemeProvider::load()
{
    const QString stored = m_prefs ? m_prefs->string(QLatin1String(kThemeModeKey)) : QString();
    m_mode = stored == QLatin1String("light") ? Light : Dark;
    Q_EMIT themeModeChanged();
}
