#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// Holds the stored theme mode. The interface is always dark: both theme slots hold the same
// dark theme, so the mode only picks the brightness of the system overlay style.
class ThemeProvider : public QObject
{
    Q_OBJECT
    // Declared to QML (without a name) so that tooling can follow AppState.theme.
    QML_ANONYMOUS
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool overlayIconsLight READ overlayIconsLight NOTIFY themeModeChanged)

public:
    enum ThemeMode { Light, Dark };
    Q_ENUM(ThemeMode)

    static constexpr auto kThemeModeKey = "nivra_theme_mode";

    // Reads the stored mode at once (the key is only ever read).
    explicit ThemeProvider(Preferences *prefs, QObject *parent = nullptr);

    [[nodiscard]] ThemeMode themeMode() const { return m_mode; }
    // System overlay: light bar icons in dark mode, dark icons otherwise.
    [[nodiscard]] bool overlayIconsLight() const { return m_mode == Dark; }

Q_SIGNALS:
    void themeModeChanged();

private:
    void load();

    Preferences *m_prefs;
    ThemeMode m_mode = Dark;
};
