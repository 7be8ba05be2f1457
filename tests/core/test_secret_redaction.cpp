/*
 * Checks how secrets are masked in text bound for a log or for the screen. Values the caller
 * passes in are searched for in several encodings, while shapes such as token=... or Bearer ...
 * are masked whatever value they hold. forLog() keeps the rest of a URL's query for diagnosis;
 * forDisplay() cuts the query and the fragment off altogether.
 */
#include "foundation/secret_redaction.h"

#include <QTest>

namespace {

// The plus, the slash and the blank are characters that the encodings below write differently;
// with letters and digits alone, those rows would all test the same spelling.
const QString kToken = QStringLiteral("Zq8+Lw/3mN9x V2eT");

} // namespace

class TestSecretRedaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each spelling in which a request or an answer repeats the token.
    void knownValueInEverySpelling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("as it is") << "session " + kToken + " expired" << "session *** expired";
        QTest::newRow("percent-encoded") << QStringLiteral("/api.php?x=Zq8%2BLw%2F3mN9x%20V2eT") << "/api.php?x=***";
        // In form encoding a blank becomes + and a real plus becomes %2B, so the + here stands for
        // the blank. The parameter is called x, so only the value can give it away, and y=1 after
        // it must survive.
        QTest::newRow("form-encoded") << QStringLiteral("body: x=Zq8%2BLw%2F3mN9x+V2eT&y=1") << "body: x=***&y=1";
        QTest::newRow("JSON-escaped") << QStringLiteral("{\"m\":\"Zq8+Lw\\/3mN9x V2eT\"") << "{\"m\":\"***\"";
        // Each occurrence gets its own three asterisks; neighbours are not merged.
        QTest::newRow("twice") << kToken + kToken << "******";
    }
    void knownValueInEverySpelling()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(SecretRedaction::forLog(text, {kToken}), cleaned);
    }

    void knownValueInHtml()
    {
        const QStringList secrets{QStringLiteral("a<b&c\"d")};
        QCOMPARE(SecretRedaction::forLog(QStringLiteral("<p>a&lt;b&amp;c&quot;d</p>"), secrets), QStringLiteral("<p>***</p>"));
    }

    // Shapes that give a secret away, whoever's it is.
    void shapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("display");
        // The log form removes the parameter with its separator and keeps action and page. The
        // display form cuts from the question mark to the next blank, so "failed" stays.
        QTest::newRow("token parameter in a URL")
            << "GET http://h/nivra/api.php?action=get_movies&token=abc&page=2 failed"
            << "GET http://h/nivra/api.php?action=get_movies&page=2 failed" << "GET http://h/nivra/api.php failed";
        // The question mark stays and the next parameter moves up to it, with no stray & between
        // them.
        QTest::newRow("token parameter first") << "http://h/api.php?token=abc&action=x"
                                               << "http://h/api.php?action=x" << "http://h/api.php";
        // Behind an &amp; separator the log form masks the value and does not remove the
        // parameter.
        QTest::newRow("HTML-escaped query") << "/api.php?action=x&amp;token=abc" << "/api.php?action=x&amp;token=***"
                                            << "/api.php";
        QTest::newRow("bare query") << "see api.php?action=x for details" << "see api.php?action=x for details"
                                    << "see api.php for details";
        QTest::newRow("bearer") << "(Authorization: Bearer abc.def)" << "(Authorization: Bearer ***)"
                                << "(Authorization: Bearer ***)";
        QTest::newRow("key value") << "token=abc password: hunter2 new_password=x" << "token=*** password: *** new_password=***"
                                   << "token=*** password: *** new_password=***";
        QTest::newRow("JSON member") << "{\"token\":\"abc\",\"id\":3}" << "{\"token\":\"***\",\"id\":3}"
                                     << "{\"token\":\"***\",\"id\":3}";
        QTest::newRow("credentials in a URL") << "https://u:pw@h/x" << "https://h/x" << "https://h/x";
        QTest::newRow("fragment") << "https://h/x#token" << "https://h/x#token" << "https://h/x";
        // The word "tokens" with no separator and value after it is not a shape.
        QTest::newRow("ordinary text stays") << "خطای سرور (HTTP 500): tokens left 3" << "خطای سرور (HTTP 500): tokens left 3"
                                             << "خطای سرور (HTTP 500): tokens left 3";
    }
    void shapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, log);
        QFETCH(QString, display);
        QCOMPARE(SecretRedaction::forLog(text), log);
        QCOMPARE(SecretRedaction::forDisplay(text), display);
    }

    // A short value would blank out ordinary words: only its shapes are caught.
    void shortValuesAreNotSearched()
    {
        // Searching for "t" would turn this into "a ***iny ca***".
        QCOMPARE(SecretRedaction::forLog(QStringLiteral("a tiny cat"), {QStringLiteral("t")}), QStringLiteral("a tiny cat"));
        QCOMPARE(SecretRedaction::forLog(QStringLiteral("token=t"), {QStringLiteral("t")}), QStringLiteral("token=***"));
        // An empty value has to be skipped, since an empty search string matches at every
        // position.
        QCOMPARE(SecretRedaction::forLog(QStringLiteral("x"), {QString()}), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "test_secret_redaction.moc"
