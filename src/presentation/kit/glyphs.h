#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The icon glyphs of the design, by the code point that names them in the design documents
// (U+E0xx..U+F4xx of the "uicons" rounded fonts). The vendored uicons fonts put their glyphs at
// other code points, so one table maps each design code point to a glyph name and the font's
// name -> code point lists (qrc:/fonts/uicons/*.map) give the character to draw.
//
// A glyph is drawn alone in its own Text item (`KitIcon`): many uicons code points carry a
// right-to-left bidi class, so several glyphs in one string would be reordered.
class Glyphs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Glyphs(QObject *parent = nullptr);
    static Glyphs *create(QQmlEngine *, QJSEngine *);
    static Glyphs *instance();

    // The one-character text that draws design glyph `designCodePoint` in the regular (or
    // solid) uicons font; empty for a code point the table does not know.
    Q_INVOKABLE QString text(int designCodePoint, bool solid = false) const;
    // The same for a glyph named as in the uicons lists ("angle-right").
    Q_INVOKABLE QString named(const QString &name, bool solid = false) const;
    // The uicons name a design code point stands for; empty when unknown.
    Q_INVOKABLE QString nameOf(int designCodePoint) const;

    // Every design code point of the table (tests walk it).
    [[nodiscard]] static QList<int> designCodePoints();

private:
    void loadMaps() const;

    mutable bool m_loaded = false;
    mutable QHash<QString, char32_t> m_regular;
    mutable QHash<QString, char32_t> m_solid;
};
