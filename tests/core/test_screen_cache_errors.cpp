/*
 * Checks three separate things: a cache of screen values read back by key and type, the widths at
 * which the layout changes, and the Persian sentence shown for a failure. The failure tests pass a
 * raw text, a FailureInfo or an exception to friendlyError() with the name of the action. The
 * result is either the readable part of the message, with its secrets masked, or one of the two
 * fixed sentences that network() and generic() build. The tests share only kAction and these
 * helpers, so they can run in any order.
 */
#include "data/api/error_messages.h"
#include "data/stores/screen_cache.h"
#include "presentation/kit/responsive_helper.h"

#include <QTest>
#include <QVariantMap>

#include <stdexcept>

namespace {

const QString kAction = QStringLiteral("ارسال کامنت");

// The sentence for failures put down to the connection. Its wording is repeated here, so a change
// in friendlyError() has to be made here as well.
QString network(const QString &action = kAction)
{
    return QStringLiteral("به دلیل مشکل اینترنت، ") + action + QStringLiteral(" انجام نشد — اتصال خود را بررسی کنید و دوباره تلاش کنید");
}

// The sentence for failures with nothing readable to show. The action is joined on as it stands,
// so an empty one leaves the leading blank that the "empty action name" row expects.
QString generic(const QString &action = kAction)
{
    return action + QStringLiteral(" انجام نشد — دوباره تلاش کنید");
}

} // namespace

class TestScreenCacheErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenCacheTypes()
    {
        ScreenCache cache;
        cache.set(QStringLiteral("pp_cansee_7"), true);
        cache.set(QStringLiteral("notifications"), QVariantList{QVariantMap{{QStringLiteral("id"), 1}}});
        QCOMPARE(cache.get<bool>(QStringLiteral("pp_cansee_7")), true);
        QVERIFY(!cache.get<QString>(QStringLiteral("pp_cansee_7"))); // wrong type: nothing, no failure
        QVERIFY(!cache.get<QVariantMap>(QStringLiteral("notifications")));
        // The two lookups with a wrong type leave the entry in place: the list is still there when
        // asked for as a list.
        QCOMPARE(cache.get<QVariantList>(QStringLiteral("notifications"))->size(), 1);
        QVERIFY(!cache.get<bool>(QStringLiteral("missing")));
        // Setting a key again replaces the value together with its type; a key is not bound to the
        // type it first held.
        cache.set(QStringLiteral("pp_cansee_7"), QStringLiteral("later value of another type"));
        QCOMPARE(cache.get<QString>(QStringLiteral("pp_cansee_7")), QStringLiteral("later value of another type"));
        cache.clear(); // sign-out: the next user sees a loading state
        QVERIFY(!cache.get<QVariantList>(QStringLiteral("notifications")));
        QCOMPARE(cache.size(), 0);
    }

    // The three results have their own limits and move apart: from 799.9 to 800 only the desktop
    // flag changes, from 900 to 901 only the padding, and from 901 to 1000 only the columns. Rows
    // on both sides of a limit show which side it belongs to: 800 is already desktop, while 900
    // still has the narrow padding of 20.
    void breakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<double>("padding");
        QTest::addColumn<int>("columns");
        QTest::newRow("400") << 400.0 << false << 20.0 << 3;
        QTest::newRow("500") << 500.0 << false << 20.0 << 4;
        QTest::newRow("799.9") << 799.9 << false << 20.0 << 5;
        QTest::newRow("800") << 800.0 << true << 20.0 << 5;
        QTest::newRow("900") << 900.0 << true << 20.0 << 5;
        QTest::newRow("901") << 901.0 << true << 28.0 << 5;
        QTest::newRow("1000") << 1000.0 << true << 28.0 << 6;
        QTest::newRow("1280") << 1280.0 << true << 40.0 << 6;
        QTest::newRow("1300") << 1300.0 << true << 40.0 << 7;
        QTest::newRow("1600") << 1600.0 << true << 40.0 << 8;
        QTest::newRow("1920") << 1920.0 << true << 48.0 << 8;
    }
    void breakpoints()
    {
        QFETCH(double, width);
        QFETCH(bool, desktop);
        QFETCH(double, padding);
        QFETCH(int, columns);
        QCOMPARE(ResponsiveHelper::useDesktopLayout(width), desktop);
        QCOMPARE(ResponsiveHelper::contentPadding(width), padding);
        QCOMPARE(ResponsiveHelper::posterGridColumns(width), columns);
    }

    void friendlyErrors_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QString() << kAction << generic();
        // Only the "ApiException: " prefix goes. The message speaks of the connection, but in
        // Persian and with no network type name in it, so it is shown as written and not swapped
        // for the network sentence.
        QTest::newRow("client's own Persian message")
            << QStringLiteral("ApiException: اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.") << kAction
            << QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");
        // Texts of other origins (the download engine's failures, a type name in a message):
        // the fragment rule. What the API client itself raises is judged by its kind and is
        // tested against a real server in test_api_errors.
        QTest::newRow("network type name behind a Persian message")
            << QStringLiteral("ApiException: خطای شبکه: QNetworkReply::ConnectionRefusedError") << kAction << network();
        // The fragment rule comes before the Persian one: this text has a readable Persian part,
        // yet the type name in it decides.
        QTest::newRow("transfer failure type name behind a Persian message")
            << QStringLiteral("ApiException: خطای شبکه: TransportError: the connection dropped") << kAction << network();
        QTest::newRow("Timeout in any case, with Persian")
            << QStringLiteral("ApiException: درخواست TimeOut شد") << kAction << network();
        QTest::newRow("Socket") << QStringLiteral("SOCKET closed") << kAction << network();
        QTest::newRow("errno") << QStringLiteral("OS Error: Connection refused, errno = 111") << kAction << network();
        // The brackets are removed first, then the blanks inside them.
        QTest::newRow("square brackets") << QStringLiteral("ApiException: [ نام کاربری تکراری است ]") << kAction
                                         << QStringLiteral("نام کاربری تکراری است");
        // The message is taken line by line and the first line with Persian in it wins. The two
        // Latin lines and the empty one are skipped, the blanks around the third are trimmed, and
        // the last line is dropped.
        QTest::newRow("Latin lines then Persian")
            << QStringLiteral("Exception: Bad state\r\n\r\nat line 3\n   پیام فارسی سرور  \nپیام دوم") << kAction
            << QStringLiteral("پیام فارسی سرور");
        QTest::newRow("English server message") << QStringLiteral("ApiException: Invalid token supplied") << kAction << generic();
        // One Persian character is enough to keep the whole line, Latin words included.
        QTest::newRow("Persian digit counts as Persian") << QStringLiteral("Exception: code ۴") << kAction
                                                         << QStringLiteral("code ۴");
        QTest::newRow("Arabic comma counts as Persian") << QStringLiteral("Exception: a، b") << kAction
                                                        << QStringLiteral("a، b");
        // If only "Exception: " were cut, the word "Format" would be left in front of the message.
        QTest::newRow("data-format prefix removed whole")
            << QStringLiteral("FormatException: پاسخ سرور نامعتبر است") << kAction << QStringLiteral("پاسخ سرور نامعتبر است");
        QTest::newRow("empty action name") << QStringLiteral("Error: unknown") << QString()
                                           << QStringLiteral(" انجام نشد — دوباره تلاش کنید");
        // The action's own blanks are kept, so two stand before the next word: one from the action
        // and one from the sentence.
        QTest::newRow("action name verbatim") << QStringLiteral("Error: unknown") << QStringLiteral(" ورود ")
                                              << QStringLiteral(" ورود  انجام نشد — دوباره تلاش کنید");
        // U+FEFF is a format character, not a space, so QString::trimmed() alone would leave it
        // and the blank behind it in place.
        QTest::newRow("BOM and blanks trimmed") << QStringLiteral("ApiException: \uFEFF\u00A0خطا\u2003") << kAction
                                                << QStringLiteral("خطا");
    }
    void friendlyErrors()
    {
        QFETCH(QString, failure);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QCOMPARE(friendlyError(failure, action), expected);
    }

    // By its text alone this failure would be shown as its Persian word, since nothing in it names
    // the network. The flag set to true is what selects the network sentence.
    void networkKindFromTheClient()
    {
        // A client that knows the request never got an answer says so, whatever the text.
        QCOMPARE(friendlyError(FailureInfo{QStringLiteral("ApiException: خطا"), true}, kAction), network());
    }

    // Each message holds Persian, so friendlyError() shows it and the masking can be seen; a
    // purely English one would end as the generic sentence and prove nothing.
    void noSecretInTheShownText_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // The whole query is cut, not just the token, so the harmless action=x goes too.
        QTest::newRow("URL query") << QStringLiteral("ApiException: خطای سرور: http://h/nivra/api.php?action=x&token=SECRET123")
                                   << QStringLiteral("خطای سرور: http://h/nivra/api.php");
        QTest::newRow("bearer") << QStringLiteral("ApiException: دسترسی رد شد (Authorization: Bearer SECRET123)")
                                << QStringLiteral("دسترسی رد شد (Authorization: Bearer ***)");
        QTest::newRow("key=value") << QStringLiteral("ApiException: خطا token=SECRET123 password: SECRET123")
                                   << QStringLiteral("خطا token=*** password: ***");
        QTest::newRow("credentials in URL") << QStringLiteral("ApiException: خطا https://u:SECRET123@h/x")
                                            << QStringLiteral("خطا https://h/x");
    }
    void noSecretInTheShownText()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        const QString text = friendlyError(failure, kAction);
        QCOMPARE(text, shown);
        // The comparison above already covers this unless a row's expected text contains the
        // secret by mistake; this line catches such a row.
        QVERIFY(!text.contains(QStringLiteral("SECRET123")));
    }

    void fromExceptions()
    {
        // Rethrowing a null exception_ptr is undefined, so it has to be tested for first. It
        // counts as a failure without a message.
        QCOMPARE(friendlyError(std::exception_ptr(), kAction), generic());
        QCOMPARE(friendlyError(std::make_exception_ptr(std::runtime_error("ApiException: کاربر یافت نشد")), kAction),
                 QStringLiteral("کاربر یافت نشد"));
        QCOMPARE(friendlyError(std::make_exception_ptr(std::runtime_error("")), kAction), generic());
        // An int is not a std::exception and has no what(), so reading the exception needs a
        // catch-all branch that falls back to the generic sentence.
        QCOMPARE(friendlyError(std::make_exception_ptr(42), kAction), generic());
    }
};

QTEST_GUILESS_MAIN(TestScreenCacheErrors)
#include "test_screen_cache_errors.moc"
