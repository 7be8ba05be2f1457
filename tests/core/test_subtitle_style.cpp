// The subtitle style: libmpv's and ASS's colour texts, the ASS override and the libmpv
// properties of the default style and of a stroked one, and the twelve settings in the
// preference store (defaults, out-of-range values, a restart with a real file).
#include "presentation/media/subtitle_style.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QTest>

using namespace nivra::test;

// Pins the exact texts a subtitle style is turned into for libmpv, and how the style is read from
// and written to the preference store. Qt Test runs a slot once per row of its _data partner, so
// the columns and the QFETCH calls must agree in name and type. A style reaches libmpv in two
// forms that have to agree, plain properties and the comma-separated ASS override carried inside
// one of them, and several tests check both. The class has no fields, so styles and stores live
// within a single test and the order of the tests does not matter.
class TestSubtitleStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // libmpv's text keeps the order alpha, red, green, blue and drops the alpha when it is 255.
    // ASS reverses the colour bytes and counts alpha as transparency, so 0 is opaque there.
    void colours_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<QString>("mpv");
        QTest::addColumn<QString>("ass");
        QTest::newRow("opaque white") << quint32(0xFFFFFFFF) << "#ffffff" << "&H00ffffff";
        // Alpha 0xC7 is 199, and ASS gets 255 - 199 = 56, which is 0x38. Black cannot show a wrong
        // byte order; the cyan and blue rows do that.
        QTest::newRow("black at 199") << quint32(0xC7000000) << "#c7000000" << "&H38000000";
        QTest::newRow("transparent black") << quint32(0x00000000) << "#00000000" << "&Hff000000";
        QTest::newRow("cyan") << quint32(0xFF66E0FF) << "#66e0ff" << "&H00ffe066";
        // An alpha below 0x10 needs its leading zero, or the libmpv text would have seven digits.
        // For ASS, 255 - 10 = 245 gives f5, and 1e88e5 turns into e5881e.
        QTest::newRow("blue at 0x0a") << quint32(0x0A1E88E5) << "#0a1e88e5" << "&Hf5e5881e";
    }
    void colours()
    {
        QFETCH(quint32, argb);
        QFETCH(QString, mpv);
        QFETCH(QString, ass);
        QCOMPARE(SubtitleStyle::mpvColor(argb), mpv);
        QCOMPARE(SubtitleStyle::assColor(argb), ass);
    }

    void defaultStyleOverrides()
    {
        const SubtitleStyle s;
        QCOMPARE(s.backgroundRgb(), quint32(0xC7000000)); // 0.78 × 255 = 198.9 → 199
        // The whole string is compared, so order, spelling and the missing trailing comma all
        // count. Fontsize is eight times the style's size, here 18 × 8 = 144. With the stroke off
        // the outline is 0 and black.
        QCOMPARE(s.assOverride(),
                 QStringLiteral("Fontname=Ravi,Fontsize=144,Bold=1,Italic=0,Underline=0,StrikeOut=0,PrimaryColour=&H00ffffff,"
                                "SecondaryColour=&H00ffffff,OutlineColour=&H00000000,BackColour=&H38000000,BorderStyle=3,"
                                "Outline=0,Shadow=0,Alignment=2,ScaleX=100,ScaleY=100,Spacing=0"));
        QStringList props;
        for (const auto &[name, value] : s.mpvProperties())
            props << name + QLatin1Char('=') + value;
        // Comparing the full list fixes the number and order of the properties too: one added to
        // mpvProperties() has to be added here at the same place. The override is built from s
        // itself because its text was checked just above.
        QCOMPARE(props, (QStringList{QStringLiteral("sub-ass-override=strip"), QStringLiteral("sub-ass-style-overrides=") + s.assOverride(),
                                     QStringLiteral("sub-scale=1.00"), QStringLiteral("sub-bold=yes"), QStringLiteral("sub-color=#ffffff"),
                                     QStringLiteral("sub-border-color=#000000"), QStringLiteral("sub-border-size=0"),
                                     QStringLiteral("sub-border-style=4"), QStringLiteral("sub-back-color=#c7000000"),
                                     QStringLiteral("sub-visibility=no"), QStringLiteral("sub-delay=0.000"),
                                     QStringLiteral("sub-font=Ravi"), QStringLiteral("sub-forced-only=no")}));
    }

    void derivedValues_data()
    {
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<double>("strokeSize");
        QTest::addColumn<int>("outline");
        QTest::addColumn<QString>("outlineColour");
        // Halves are what tell the rounding rules apart: rounding to the nearest even number would
        // give 0 for 0.5 and 2 for 2.5, where 1 and 3 are expected.
        QTest::newRow("0.5 rounds up") << true << 0.5 << 1 << "#e53935";
        QTest::newRow("2.25 rounds down") << true << 2.25 << 2 << "#e53935";
        QTest::newRow("2.5 rounds away from zero") << true << 2.5 << 3 << "#e53935";
        // The size of 4.0 and the red set in the test stay in the style, but neither may show
        // while the stroke is off.
        QTest::newRow("stroke off: 0 and black") << false << 4.0 << 0 << "#000000";
    }
    void derivedValues()
    {
        QFETCH(bool, stroke);
        QFETCH(double, strokeSize);
        QFETCH(int, outline);
        QFETCH(QString, outlineColour);
        SubtitleStyle s;
        s.strokeEnabled = stroke;
        s.strokeSize = strokeSize;
        s.strokeColor = 8; // red
        // Without a background the border style changes in both forms, from 3 to 1 in ASS and from
        // 4 to 0 in libmpv, and the back colour becomes fully transparent.
        s.bgEnabled = false;
        s.fontSize = 64;
        // 500 lies below the weights that count as bold, so sub-bold has to be "no".
        s.fontWeightIndex = SubtitleStyle::weightIndexOf(500);
        s.delayMs = -2500;
        QCOMPARE(s.outlineSize(), outline);
        QCOMPARE(SubtitleStyle::mpvColor(s.outlineRgb()), outlineColour);
        const auto props = s.mpvProperties();
        // A missing property gives an empty string, which equals none of the expected texts, so
        // the comparison fails rather than passing unnoticed.
        auto value = [&props](const char *name) {
            for (const auto &p : props) {
                if (p.first == QLatin1String(name))
                    return p.second;
            }
            return QString();
        };
        QCOMPARE(value("sub-border-size"), QString::number(outline));
        QCOMPARE(value("sub-scale"), QStringLiteral("3.00")); // 64 / 18 clamped to 3
        QCOMPARE(value("sub-bold"), QStringLiteral("no"));
        QCOMPARE(value("sub-border-style"), QStringLiteral("0"));
        QCOMPARE(value("sub-back-color"), QStringLiteral("#00000000"));
        // The style holds milliseconds and libmpv gets seconds with three decimals; the sign is
        // kept.
        QCOMPARE(value("sub-delay"), QStringLiteral("-2.500"));
        // The comma after the number matters: without it an expected 1 would also match an outline
        // of 10 or more.
        QVERIFY(s.assOverride().contains(QStringLiteral("Outline=%1,").arg(outline)));
        QVERIFY(s.assOverride().contains(QStringLiteral("BorderStyle=1,")));
        // Only sub-scale is clamped. The ASS size still follows the style, 64 × 8 = 512.
        QVERIFY(s.assOverride().contains(QStringLiteral("Fontsize=512,")));
    }

    // The libmpv mirror of both players, one style change a row: each expected entry is a libmpv
    // property ("sub-scale=2.00") or an entry of the ASS override ("ass:Fontsize=288").
    void mirrorGolden_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("expected");
        // An empty change matches no branch in the test, so this row checks the untouched style.
        QTest::newRow("default") << "" << 0.0
                                 << QStringList{"sub-color=#ffffff", "ass:PrimaryColour=&H00ffffff", "sub-back-color=#c7000000",
                                                "ass:BackColour=&H38000000", "ass:Bold=1", "sub-bold=yes", "ass:Outline=0",
                                                "ass:OutlineColour=&H00000000", "ass:BorderStyle=3", "sub-border-style=4"};
        QTest::newRow("size 36") << "size" << 36.0 << QStringList{"sub-scale=2.00", "ass:Fontsize=288"};
        // 16 / 18 = 0.888…, written with two decimals as 0.89.
        QTest::newRow("size 16") << "size" << 16.0 << QStringList{"sub-scale=0.89", "ass:Fontsize=128"};
        // 5 / 18 is about 0.28, below the lowest scale of 0.50, while the ASS size is still 5 × 8
        // = 40.
        QTest::newRow("a stored size of 5") << "size" << 5.0 << QStringList{"sub-scale=0.50", "ass:Fontsize=40"};
        QTest::newRow("background off") << "background off" << 0.0
                                        << QStringList{"sub-back-color=#00000000", "ass:BackColour=&Hff000000", "ass:BorderStyle=1",
                                                       "sub-border-style=0"};
        // Full opacity makes the alpha 255, so the libmpv colour switches to its six-digit form.
        QTest::newRow("opaque background") << "opacity" << 1.0 << QStringList{"sub-back-color=#000000", "ass:BackColour=&H00000000"};
        QTest::newRow("delay 1500") << "delay" << 1500.0 << QStringList{"sub-delay=1.500"};
        QTest::newRow("w400") << "weight" << 400.0 << QStringList{"ass:Bold=0", "sub-bold=no"};
        QTest::newRow("w800") << "weight" << 800.0 << QStringList{"ass:Bold=1", "sub-bold=yes"};
    }
    void mirrorGolden()
    {
        QFETCH(QString, change);
        QFETCH(double, value);
        QFETCH(QStringList, expected);
        // A change text that no branch knows leaves the default style, so a new kind of row needs
        // its own branch here.
        SubtitleStyle s;
        if (change == QLatin1String("size"))
            s.fontSize = value;
        else if (change == QLatin1String("background off"))
            s.bgEnabled = false;
        else if (change == QLatin1String("opacity"))
            s.bgOpacity = value;
        else if (change == QLatin1String("delay"))
            s.delayMs = value;
        else if (change == QLatin1String("weight"))
            s.fontWeightIndex = SubtitleStyle::weightIndexOf(int(value));
        QStringList got;
        for (const auto &[name, v] : s.mpvProperties())
            got << name + QLatin1Char('=') + v;
        // The prefix keeps override entries apart from libmpv properties in the one list.
        // Splitting at commas works because no value in the override contains one.
        for (const QString &entry : s.assOverride().split(QLatin1Char(',')))
            got << QStringLiteral("ass:") + entry;
        // Entries must match as a whole, and a row names just those its change concerns; anything
        // else in the style goes unchecked. std::as_const keeps the loop from detaching the Qt
        // list.
        for (const QString &e : std::as_const(expected))
            QVERIFY2(got.contains(e), qPrintable(e + QStringLiteral(" not in ") + got.join(QLatin1Char(' '))));
    }

    // Stored weights and colours: an index of a weight, w700 for none; a colour index outside
    // its palette leaves the colour as it was.
    void storedIndexes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("textColour");
        // The stored number is a position in the list of weights, not the weight: 3 stands for 400
        // and 5 for 600.
        QTest::newRow("weight 3 is w400") << "sub_font_weight" << 3 << 400 << 1;
        QTest::newRow("weight 5 is w600") << "sub_font_weight" << 5 << 600 << 1;
        QTest::newRow("weight 11 is w700") << "sub_font_weight" << 11 << 700 << 1;
        QTest::newRow("colour 9 is ignored") << "sub_color" << 9 << 700 << 1;
        QTest::newRow("colour 6 is taken") << "sub_color" << 6 << 700 << 6;
    }
    void storedIndexes()
    {
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(int, weight);
        QFETCH(int, textColour);
        Preferences prefs;
        prefs.setInt(key, stored);
        const SubtitleStyle s = SubtitleSettings::load(&prefs);
        // A row stores one key, so checking both values also shows that the other setting kept its
        // default.
        QCOMPARE(s.fontWeight(), weight);
        QCOMPARE(s.textColor, textColour);
    }

    // Both the short name in capitals and the longer codec names have to be recognised. Text
    // formats and a null name, as when no codec is known, must give false.
    void bitmapCodecs()
    {
        QVERIFY(SubtitleStyle::isBitmapCodec(QStringLiteral("PGS")));
        QVERIFY(SubtitleStyle::isBitmapCodec(QStringLiteral("hdmv_pgs_subtitle")));
        QVERIFY(SubtitleStyle::isBitmapCodec(QStringLiteral("dvb_subtitle")));
        QVERIFY(!SubtitleStyle::isBitmapCodec(QString()));
        QVERIFY(!SubtitleStyle::isBitmapCodec(QStringLiteral("mov_text")));
        QVERIFY(!SubtitleStyle::isBitmapCodec(QStringLiteral("subrip")));
    }

    void loadRules()
    {
        Preferences prefs;
        // An empty store has to load as the default style, which makes the defaults of the two
        // agree for every field that the comparison covers.
        QCOMPARE(SubtitleSettings::load(&prefs), SubtitleStyle());
        prefs.setInt(QStringLiteral("sub_color"), 9);         // beyond the seven text colours
        prefs.setInt(QStringLiteral("sub_font_weight"), 12);   // no such weight
        // The stroke palette is longer than the text palette: 12 is valid here although 9 is
        // already out of range for sub_color.
        prefs.setInt(QStringLiteral("sub_stroke_color"), 12);  // teal, the last one
        // A negative index is refused like one that is too large, so bgColor stays 0.
        prefs.setInt(QStringLiteral("sub_bg_color"), -1);
        prefs.setDouble(QStringLiteral("sub_font_size"), 70);  // beyond the slider, kept
        prefs.setInt(QStringLiteral("sub_delay_ms"), -2500);   // an integer where a double is usual
        prefs.setString(QStringLiteral("subtitles_enabled"), QStringLiteral("yes")); // wrong type: ignored
        // One load reads good and bad values together, so a refused entry must not stop the others
        // from being taken.
        const SubtitleStyle s = SubtitleSettings::load(&prefs);
        QCOMPARE(s.textColor, 1);
        QCOMPARE(s.fontWeight(), 700);
        QCOMPARE(s.strokeColor, 12);
        QCOMPARE(s.bgColor, 0);
        QCOMPARE(s.fontSize, 70.0);
        QCOMPARE(s.delayMs, -2500.0);
        QCOMPARE(s.enabled, true);
    }

    // What the user chose is there again after a restart (a new store over the same file).
    void survivesRestart()
    {
        // Declared before both stores so that it is destroyed after them and the file's directory
        // outlasts their use.
        TempDir dir;
        const QString file = dir.path() + QStringLiteral("/preferences.json");
        // A setting that is not saved comes back at its default, so a value shows the loss only if
        // it differs from that default, such as weight 400 against 700. Give any new setting such
        // a value here.
        SubtitleStyle chosen;
        chosen.fontSize = 31;
        chosen.fontWeightIndex = SubtitleStyle::weightIndexOf(400);
        chosen.textColor = 2;
        chosen.bgColor = 3;
        chosen.bgOpacity = 0.35;
        chosen.bgEnabled = false;
        chosen.strokeEnabled = true;
        chosen.strokeSize = 3.25;
        chosen.strokeColor = 11;
        chosen.bottomOffset = 150;
        chosen.enabled = false;
        chosen.delayMs = -1200;
        {
            // The block ends the first store before the second opens the file, so what is compared
            // comes from the file and not from a live object. Whatever save() leaves pending must
            // be written by the end of the block.
            Preferences prefs(file);
            SubtitleSettings::save(&prefs, chosen);
        }
        Preferences reopened(file);
        QCOMPARE(SubtitleSettings::load(&reopened), chosen);
        // A round trip alone would still pass if save and load shared the same wrong key or
        // format. Reading the raw entries fixes both: weight 400 is stored as index 3.
        QCOMPARE(reopened.getInt(QStringLiteral("sub_font_weight")), 3);
        QCOMPARE(reopened.getInt(QStringLiteral("sub_color")), 2);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// afterwards because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSubtitleStyle)
#include "test_subtitle_style.moc"
