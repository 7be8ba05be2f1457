// The title request form of the own profile, opened the way the profile screen opens it (a new
// sheet for every opening, destroyed once closed) and driven by taps and typing against the dev
// server: the exact form fields of "create_request", a blank title that sends nothing, refusals
// that keep everything typed and let the user send again, one request for a double tap, and a
// sheet closed while its request runs that hears nothing of the answer.
#include "features/profile/presentation/request_form_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/screen_context.h"
#include "services_rig.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// The profile screen's part: the sheet made on demand and thrown away when it closes.
const QByteArray kHost = R"(import QtQuick
import Nivra

Item {
    id: root

    property ProfileRequestSheet requestSheet: null

    function showRequestModal() {
        if (root.requestSheet)
            return;
        root.requestSheet = requestSheetComponent.createObject(root);
        root.requestSheet.openSheet(null);
    }

    Component {
        id: requestSheetComponent

        ProfileRequestSheet {
            id: sheet

            onClosed: {
                root.requestSheet = null;
                sheet.destroy();
            }
        }
    }
}
)";

const QString kAction = QStringLiteral("create_request");
const QString kSent = QStringLiteral("درخواست شما ثبت شد");
const QString kGeneric = QStringLiteral("ثبت درخواست انجام نشد — دوباره تلاش کنید");

// The demo user's services with a toast of their own, made the screens' context while it lives.
class RequestRig : public ServicesRig
{
public:
    explicit RequestRig(DevServerFixture &fx)
        : ServicesRig(fx.origin(), fx.demoUserId(), fx.demoToken())
        , toast(&clock)
        , scope(context())
    {
    }

    ScreenContext context()
    {
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.toast = &toast;
        ctx.currentUserId = [this]() -> std::optional<qint64> { return signedIn ? m_user : std::nullopt; };
        return ctx;
    }

    AppToast toast;
    bool signedIn = true;
    ScreenContextScope scope;
};

} // namespace

class TestRequestForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<RequestRig> rig;
    std::unique_ptr<QmlScene> scene;

    [[nodiscard]] devserver::DevServer &server() { return fx->server(); }
    [[nodiscard]] QQuickWindow *window() const { return scene->view.get(); }
    [[nodiscard]] QObject *sheet() const { return scene->root()->property("requestSheet").value<QObject *>(); }
    [[nodiscard]] RequestFormState *form() const
    {
        QObject *s = sheet();
        return s ? s->property("form").value<RequestFormState *>() : nullptr;
    }
    [[nodiscard]] QQuickItem *part(const QString &name) const
    {
        QObject *s = sheet();
        return s ? find(s->property("contentItem").value<QQuickItem *>(), name) : nullptr;
    }

    // Opens a new sheet, as the profile's "درخواست فیلم" tile does.
    bool openSheet()
    {
        QMetaObject::invokeMethod(scene->root(), "showRequestModal");
        QObject *s = sheet();
        if (!s || !form())
            return false;
        return QTest::qWaitFor([s] { return s->property("opened").toBool(); }, 5000);
    }
    void tap(QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Focuses a field by a tap and types into it, one key a character (Persian included).
    void typeInto(const QString &fieldName, const QString &text)
    {
        QQuickItem *field = part(fieldName);
        QVERIFY2(field, qPrintable(fieldName));
        QQuickItem *editor = field->property("editor").value<QQuickItem *>();
        QVERIFY(editor);
        tap(editor);
        QTRY_VERIFY(editor->hasActiveFocus());
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Fills the form through its fields and chips.
    void fill(const QString &title, const QString &type, const QString &year, const QString &description)
    {
        if (!title.isEmpty())
            typeInto(QStringLiteral("requestTitle"), title);
        if (type == QLatin1String("series"))
            tap(part(QStringLiteral("requestSeriesChip")));
        if (!year.isEmpty())
            typeInto(QStringLiteral("requestYear"), year);
        if (!description.isEmpty())
            typeInto(QStringLiteral("requestDescription"), description);
    }
    // The form fields of the `index`th request of the action, by name.
    QMap<QString, QString> sentFields(int index)
    {
        const devserver::LoggedRequest r = server().requestsFor(kAction).at(index);
        QMap<QString, QString> fields;
        for (const QString &name : r.formNames())
            fields.insert(name, r.formValue(name));
        return fields;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
    }
    void init()
    {
        server().clearFaults();
        server().clearRequestLog();
        rig = std::make_unique<RequestRig>(*fx);
        scene = std::make_unique<QmlScene>(kHost, QSize(1280, 800), QUrl(QStringLiteral("qrc:/test/RequestHost.qml")),
                                            QColor(0xFF0A0A0AU));
        QVERIFY2(scene->errors.isEmpty(), qPrintable(scene->errors));
        scene->view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(scene->view.get()));
        QVERIFY(openSheet());
    }
    void cleanup()
    {
        scene.reset();
        rig.reset();
    }

    void opensEmptyAsAMovieRequest()
    {
        RequestFormState *f = form();
        QCOMPARE(f->title(), QString());
        QCOMPARE(f->year(), QString());
        QCOMPARE(f->description(), QString());
        QCOMPARE(f->type(), QStringLiteral("movie"));
        QVERIFY(!f->sending());
        QVERIFY(part(QStringLiteral("requestMovieChip"))->property("selected").toBool());
        QVERIFY(!part(QStringLiteral("requestSeriesChip"))->property("selected").toBool());
        // Equal chips 44 px high, side by side, the movie chip on the right.
        QQuickItem *movie = part(QStringLiteral("requestMovieChip"));
        QQuickItem *series = part(QStringLiteral("requestSeriesChip"));
        QCOMPARE(movie->height(), 44.0);
        QCOMPARE(series->height(), 44.0);
        QCOMPARE(movie->width(), series->width());
        // (The row lays its chips out at the next polish.)
        QTRY_VERIFY(movie->mapToScene({0, 0}).x() > series->mapToScene({0, 0}).x());
        QCOMPARE(movie->mapToScene({0, 0}).x(), series->mapToScene({series->width() + 12, 0}).x());
    }

    // The filled form as the user sees it before sending, in a low window with a description
    // longer than its box (shots/request-form-filled.png).
    void filledFormPicture()
    {
        scene->view->resize(900, 600);
        fill(QStringLiteral("شهر ارواح"), QStringLiteral("series"), QStringLiteral("۱۴۰۲"),
             QStringLiteral("نسخه دوبله فارسی با زیرنویس چسبیده، هر دو فصل اول و دوم، اگر ممکن است با کیفیت بالا. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود. "
                            "بیش از سه خط که در جعبه خود جا نمی‌شود و درون آن می‌لغزد تا مکان‌نما دیده شود."));
        QTRY_VERIFY(part(QStringLiteral("requestSeriesChip"))->property("selected").toBool());
        QVERIFY(waitFrames(window(), 2));
        const QString file = QStringLiteral(NIVRA_SHOTS_DIR "/request-form-filled.png");
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(window()->grabWindow().save(file));
    }

    void sendsTheFormTrimmed_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("sentTitle");
        QTest::addColumn<QString>("sentYear");
        QTest::addColumn<QString>("sentDescription");
        QTest::newRow("series with blanks around") << QStringLiteral("  شهر ارواح  ") << QStringLiteral("series")
                                                   << QStringLiteral(" 1402 ") << QStringLiteral("  فصل دوم  ")
                                                   << QStringLiteral("شهر ارواح") << QStringLiteral("1402")
                                                   << QStringLiteral("فصل دوم");
        QTest::newRow("movie, empty year and description") << QStringLiteral("Inception") << QStringLiteral("movie")
                                                           << QString() << QString() << QStringLiteral("Inception")
                                                           << QString() << QString();
        QTest::newRow("year that is no number") << QStringLiteral("Dune") << QStringLiteral("movie")
                                                << QStringLiteral("حدود ۱۳۹۹") << QString() << QStringLiteral("Dune")
                                                << QStringLiteral("حدود ۱۳۹۹") << QString();
    }
    void sendsTheFormTrimmed()
    {
        QFETCH(QString, title);
        QFETCH(QString, type);
        QFETCH(QString, year);
        QFETCH(QString, description);
        QFETCH(QString, sentTitle);
        QFETCH(QString, sentYear);
        QFETCH(QString, sentDescription);
        fill(title, type, year, description);
        QCOMPARE(form()->title(), title);
        QCOMPARE(form()->type(), type);
        QVERIFY(part(type == QLatin1String("series") ? QStringLiteral("requestSeriesChip") : QStringLiteral("requestMovieChip"))
                    ->property("selected")
                    .toBool());

        tap(part(QStringLiteral("requestSend")));
        // Taken: the sheet closes and says so.
        QTRY_VERIFY(!sheet());
        QCOMPARE(rig->toast.message(), kSent);
        QCOMPARE(rig->toast.type(), AppToast::ToastType::Success);
        QCOMPARE(server().requestCount(kAction), 1);
        const QMap<QString, QString> expected{{QStringLiteral("user_id"), QString::number(fx->demoUserId())},
                                              {QStringLiteral("title"), sentTitle},
                                              {QStringLiteral("type"), type},
                                              {QStringLiteral("year"), sentYear},
                                              {QStringLiteral("description"), sentDescription}};
        // Every key is sent, the empty ones with empty values.
        QCOMPARE(sentFields(0), expected);
    }

    void blankTitleSendsNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
    }
    void blankTitleSendsNothing()
    {
        QFETCH(QString, title);
        fill(title, QStringLiteral("series"), QStringLiteral("1400"), QStringLiteral("هر چه"));
        tap(part(QStringLiteral("requestSend")));
        // Ignored on the spot: nothing under way, nothing said, the sheet as it was.
        QVERIFY(!form()->sending());
        QVERIFY(!rig->toast.active());
        QVERIFY(sheet()->property("visible").toBool());
        QCOMPARE(form()->year(), QStringLiteral("1400"));

        // With a title the same sheet sends, and that is the only request the server saw.
        typeInto(QStringLiteral("requestTitle"), QStringLiteral("x"));
        tap(part(QStringLiteral("requestSend")));
        QTRY_VERIFY(!sheet());
        QCOMPARE(server().requestCount(kAction), 1);
        QCOMPARE(sentFields(0).value(QStringLiteral("title")), title.trimmed() + QStringLiteral("x"));
    }

    void refusalKeepsTheFormForAnotherTry_data()
    {
        QTest::addColumn<int>("answer"); // a fault's answer, -1: none
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("refusedRequests");
        QTest::newRow("server's own message") << int(devserver::Fault::Answer::ErrorEnvelope) << true
                                              << QStringLiteral("این عنوان قبلاً درخواست شده است") << 1;
        QTest::newRow("answer that is no envelope") << int(devserver::Fault::Answer::TopLevelList) << true
                                                    << QStringLiteral("ساختار پاسخ نامعتبر است") << 1;
        QTest::newRow("nobody signed in") << -1 << false << kGeneric << 0;
    }
    void refusalKeepsTheFormForAnotherTry()
    {
        QFETCH(int, answer);
        QFETCH(bool, signedIn);
        QFETCH(QString, toast);
        QFETCH(int, refusedRequests);
        if (answer >= 0) {
            devserver::Fault refuse;
            refuse.answer = devserver::Fault::Answer(answer);
            refuse.message = QStringLiteral("این عنوان قبلاً درخواست شده است");
            server().setFault(kAction, refuse);
        }
        rig->signedIn = signedIn;
        fill(QStringLiteral("شهر ارواح"), QStringLiteral("series"), QStringLiteral("1402"), QStringLiteral("دوبله"));
        tap(part(QStringLiteral("requestSend")));
        QTRY_VERIFY(rig->toast.active());
        QCOMPARE(rig->toast.type(), AppToast::ToastType::Error);
        QCOMPARE(rig->toast.message(), toast);
        QCOMPARE(server().requestCount(kAction), refusedRequests);
        // Everything typed stays, and the send button works again.
        QVERIFY(sheet() && sheet()->property("visible").toBool());
        QVERIFY(!form()->sending());
        QCOMPARE(form()->title(), QStringLiteral("شهر ارواح"));
        QCOMPARE(form()->type(), QStringLiteral("series"));
        QCOMPARE(form()->year(), QStringLiteral("1402"));
        QCOMPARE(form()->description(), QStringLiteral("دوبله"));
        QCOMPARE(part(QStringLiteral("requestTitle"))->property("editor").value<QQuickItem *>()->property("text").toString(),
                 QStringLiteral("شهر ارواح"));

        server().clearFaults();
        rig->signedIn = true;
        tap(part(QStringLiteral("requestSend")));
        QTRY_VERIFY(!sheet());
        QCOMPARE(rig->toast.message(), kSent);
        QCOMPARE(server().requestCount(kAction), refusedRequests + 1);
        QCOMPARE(sentFields(refusedRequests).value(QStringLiteral("description")), QStringLiteral("دوبله"));
    }

    void doubleTapSendsOneRequest()
    {
        devserver::Fault slow;
        slow.delayMs = 400;
        server().setFault(kAction, slow);
        fill(QStringLiteral("Arcane"), QStringLiteral("series"), QString(), QString());
        QQuickItem *send = part(QStringLiteral("requestSend"));
        tap(send);
        QVERIFY(form()->sending());
        tap(send);
        QTRY_VERIFY(!sheet());
        QCOMPARE(rig->toast.message(), kSent);
        QCOMPARE(server().requestCount(kAction), 1);
    }

    void closedWhileSendingHearsNothing_data()
    {
        QTest::addColumn<bool>("stall");
        // The server never answers: the client gives up after its time limit, and tries twice.
        QTest::newRow("stalled, then given up") << true;
        // The server takes the request after the sheet has gone.
        QTest::newRow("taken late") << false;
    }
    void closedWhileSendingHearsNothing()
    {
        QFETCH(bool, stall);
        devserver::Fault fault;
        fault.stall = stall;
        // Long enough for the cancel tap to come first on a busy machine.
        fault.delayMs = stall ? 0 : 1500;
        server().setFault(kAction, fault);
        auto *nam = rig->services->api()->findChild<QNetworkAccessManager *>();
        QVERIFY(nam);
        QSignalSpy ended(nam, &QNetworkAccessManager::finished);

        fill(QStringLiteral("Arcane"), QString(), QString(), QString());
        QPointer<RequestFormState> f = form();
        tap(part(QStringLiteral("requestSend")));
        QVERIFY(f->sending());
        QTRY_COMPARE(server().requestCount(kAction), 1);
        tap(part(QStringLiteral("requestCancel")));
        QTRY_VERIFY(!sheet());
        QTRY_VERIFY(!f); // the sheet and its form are gone

        if (stall) {
            // A write whose answer never comes is not sent again: it may have been filed.
            rig->clock.advance(15000);
            QTRY_COMPARE(ended.count(), 1);
            rig->clock.advance(16000);
            QCOMPARE(server().requestCount(kAction), 1);
        } else {
            QTRY_COMPARE(ended.count(), 1);
        }
        QVERIFY(!rig->toast.active());
        // A new opening starts empty.
        QVERIFY(openSheet());
        QCOMPARE(form()->title(), QString());
        QCOMPARE(form()->type(), QStringLiteral("movie"));
    }
};

QTEST_MAIN(TestRequestForm)
#include "test_request_form.moc"
