#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>

// The one dark theme. Screens mostly style themselves; this carries the defaults they share:
// fonts, surfaces, text colours and the text styles. Exposed to QML as the singleton `Theme`.
//
// "Ravi" (Persian text) is served by the vendored Vazirmatn family and "Gilmer" (Latin
// labels and numbers) by Outfit; `persianFamily` / `latinFamily` give the loaded names.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QString persianFamily READ persianFamily CONSTANT)
    Q_PROPERTY(QString latinFamily READ latinFamily CONSTANT)
    Q_PROPERTY(QString iconsRegularFamily READ iconsRegularFamily CONSTANT)
    Q_PROPERTY(QString iconsSolidFamily READ iconsSolidFamily CONSTANT)

    Q_PROPERTY(QColor windowBackground MEMBER windowBackground CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER tertiary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentLight MEMBER accentLight CONSTANT)
    Q_PROPERTY(QColor accentDeep MEMBER accentDeep CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor darkBox MEMBER darkBox CONSTANT)
    Q_PROPERTY(QColor card MEMBER card CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(QColor bottomSheet MEMBER bottomSheet CONSTANT)
    Q_PROPERTY(QColor navigationBar MEMBER navigationBar CONSTANT)
    Q_PROPERTY(QColor textSubdued MEMBER textSubdued CONSTANT)
    Q_PROPERTY(QColor controlFill MEMBER controlFill CONSTANT)
    Q_PROPERTY(QColor groupedSecondary MEMBER groupedSecondary CONSTANT)
    Q_PROPERTY(QColor groupedFaint MEMBER groupedFaint CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER hairline CONSTANT)

    Q_PROPERTY(int cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(int buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(int bottomSheetRadius MEMBER bottomSheetRadius CONSTANT)
    Q_PROPERTY(int iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(int inputPadding MEMBER inputPadding CONSTANT)
    Q_PROPERTY(int themeAnimationMs MEMBER themeAnimationMs CONSTANT)

    // Text styles (family, pixel size, weight, letter spacing).
    Q_PROPERTY(QFont displayLarge READ displayLarge CONSTANT)
    Q_PROPERTY(QFont displayMedium READ displayMedium CONSTANT)
    Q_PROPERTY(QFont displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont appBarTitle READ appBarTitle CONSTANT)
    Q_PROPERTY(QFont raisedButton READ raisedButton CONSTANT)
    Q_PROPERTY(QFont textButton READ textButton CONSTANT)
    Q_PROPERTY(QFont inputLabel READ inputLabel CONSTANT)
    Q_PROPERTY(QColor bodyMediumColor MEMBER bodyMediumColor CONSTANT)
    Q_PROPERTY(QColor bodySmallColor MEMBER bodySmallColor CONSTANT)
    Q_PROPERTY(double bodyMediumLineHeight MEMBER bodyMediumLineHeight CONSTANT)

public:
    explicit AppTheme(QObject *parent = nullptr);
    static AppTheme *create(QQmlEngine *, QJSEngine *);
    static AppTheme *instance();

    // Loads the vendored fonts once per process; returns false when one failed to load.
    static bool loadFonts();
    // Whether loadFonts() has run in this process.
    static bool fontsRegistered();

    [[nodiscard]] static QString persianFamily();
    [[nodiscard]] static QString latinFamily();
    [[nodiscard]] static QString iconsRegularFamily();
    [[nodiscard]] static QString iconsSolidFamily();

    // A "Ravi" (Persian family) font of `pixelSize` / `weight`, with letter spacing in px.
    static QFont persianFont(int pixelSize, int weight, double letterSpacing = 0);

    QFont displayLarge() const { return persianFont(34, 800, -0.8); }
    QFont displayMedium() const { return persianFont(28, 800, -0.6); }
    QFont displaySmall() const { return persianFont(24, 700, -0.4); }
    QFont headlineMedium() const { return persianFont(20, 700, -0.3); }
    QFont headlineSmall() const { return persianFont(18, 600, -0.2); }
    QFont titleLarge() const { return persianFont(16, 600); }
    QFont titleMedium() const { return persianFont(14, 600); }
    QFont bodyLarge() const { return persianFont(16, 400); }
    QFont bodyMedium() const { return persianFont(14, 400); }
    QFont bodySmall() const { return persianFont(12, 500); }
    QFont appBarTitle() const { return persianFont(18, 700); }
    QFont raisedButton() const { return persianFont(15, 700, -0.2); }
    QFont textButton() const { return persianFont(14, 600); }
    QFont inputLabel() const { return persianFont(14, 400); }

    const QColor windowBackground{0xFF0A0A0AU};
    const QColor primary{Qt::white};
    const QColor onPrimary{Qt::black};
    const QColor secondary{0xFFB0B0B0U};
    const QColor tertiary{0xFF666666U};
    const QColor error{0xFFFF453AU};
    const QColor surface{0xFF141414U};
    const QColor background{0xFF121212U};
    const QColor textPrimary{Qt::white};
    const QColor textSecondary{0xFFB0B0B0U};
    const QColor textMuted{0xFF666666U};
    const QColor accent{0xFFA78BFAU};
    const QColor accentLight{0xFFC4B0FDU};
    const QColor accentDeep{0xFF7C3AEDU};
    const QColor border{0xFF222222U};
    const QColor darkBox{0xFF141414U};
    const QColor card{0xFF141414U};
    const QColor divider{0xFF181818U};
    const QColor bottomSheet{0xFF141414U};
    const QColor navigationBar{0xFF0A0A0AU};
    // Glyphs and hint lines a step quieter than textSecondary: a field's icons, the line under an error.
    const QColor textSubdued{0xFF8A8A8AU};
    // Fill of the small round controls that float on a page (back, skip).
    const QColor controlFill{0xFF161616U};
    // Secondary labels of the grouped settings lists: a row's value, an option's note.
    const QColor groupedSecondary{0xFF8E8E93U};
    // The faintest marks of the grouped lists: disclosure chevrons, an empty selector ring.
    const QColor groupedFaint{0xFF5A5A5EU};
    // The faint white edge along raised and frosted surfaces (badges, pills, groups, dialogs).
    const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.08f);
    const QColor bodyMediumColor{0xFFB0B0B0U};
    const QColor bodySmallColor{0xFF666666U};
    const double bodyMediumLineHeight = 1.5;

    const int cardRadius = 24;
    const int buttonRadius = 16;
    const int bottomSheetRadius = 32;
    const int iconSize = 22;
    const int inputPadding = 14;
    const int themeAnimationMs = 200;
};
