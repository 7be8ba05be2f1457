// The sign-in forms and screens without a server: password strength, user-name rules, the
// register button's rule, the signed-in user's derived values, and each page's QML.
#include "data/session/auth_provider.h"
#include "data/session/remembered_login.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/auth/presentation/bold_word_mark.h"
#include "features/auth/presentation/login_state.h"
#include "features/auth/presentation/onboarding_state.h"
#include "features/auth/presentation/register_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/glyphs.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

// Checks the sign-in code in two ways. The form states, AuthProvider and onboarding logic are
// driven from C++, with a fake clock, a memory credential store and coroutine lambdas in place of
// the server's name check. The pages are then loaded as QML, and their items are found by name,
// clicked, measured or read from a grabbed picture. Slots with a _data partner run once per row.
// The tests keep their objects local, except for AppToast, a singleton whose clock must be handed
// back.
class TestSigninForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before all others, so the shared setup is in place when the
    // first page is loaded.
    void initTestCase() { initUiTests(); }

    // The rows walk along the limits. Under 6 characters the strength is 0 and has no label; 6 or
    // 7 characters give 1 whatever they are made of; from 8 on the mix of characters decides.
    void strength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("strength");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("five") << QStringLiteral("abcde") << 0 << QString();
        QTest::newRow("six") << QStringLiteral("abcdef") << 1 << QStringLiteral("ضعیف");
        // Upper case, lower case and a digit, but only seven characters: the length holds it at 1.
        // The same mix with eight characters gives 3 further down.
        QTest::newRow("seven") << QStringLiteral("Abcdef1") << 1 << QStringLiteral("ضعیف");
        QTest::newRow("eight digits") << QStringLiteral("12345678") << 1 << QStringLiteral("ضعیف");
        QTest::newRow("eight lower") << QStringLiteral("abcdefgh") << 2 << QStringLiteral("متوسط");
        QTest::newRow("eight upper") << QStringLiteral("ABCDEFGH") << 2 << QStringLiteral("متوسط");
        QTest::newRow("lower and digit") << QStringLiteral("abcdefg1") << 2 << QStringLiteral("متوسط");
        QTest::newRow("upper lower digit") << QStringLiteral("Abcdefg1") << 3 << QStringLiteral("قوی");
        // Long enough, but Persian letters and digits earn nothing beyond the length, so it stays
        // at 1.
        QTest::newRow("persian letters") << QStringLiteral("رمزعبورمن۱۲") << 1 << QStringLiteral("ضعیف");
        QTest::newRow("persian digits do not count") << QStringLiteral("Abcdefg۱") << 2 << QStringLiteral("متوسط");
    }
    // The label is looked up from the row's strength, not from the computed one, so the two
    // functions are checked apart from each other.
    void strength()
    {
        QFETCH(QString, password);
        QFETCH(int, strength);
        QFETCH(QString, label);
        QCOMPARE(RegisterState::strengthOf(password), strength);
        QCOMPARE(RegisterState::strengthLabelOf(strength), label);
    }

    // QColor ignores the alpha byte when it is built from a QRgb number, so 0xFF222222 stands for
    // the opaque grey #222222.
    void strengthColors()
    {
        QCOMPARE(RegisterState::strengthColorOf(0), QColor(0xFF222222U));
        QCOMPARE(RegisterState::strengthColorOf(1), QColor(0xFFFF453AU));
        QCOMPARE(RegisterState::strengthColorOf(2), QColor(0xFFFFD60AU));
        QCOMPARE(RegisterState::strengthColorOf(3), QColor(0xFF34D058U));
    }

    // The character rule comes before the length rule: "a " breaks both and gets the message about
    // characters. Only a name that passes both goes on to "checking", and an empty one has neither
    // status nor message.
    void usernameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        const QString chars = QStringLiteral("فقط حروف انگلیسی، اعداد و _ مجاز است");
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("two valid") << QStringLiteral("ab") << QStringLiteral("invalid") << QStringLiteral("حداقل ۳ کاراکتر");
        QTest::newRow("hyphen") << QStringLiteral("a-b") << QStringLiteral("invalid") << chars;
        QTest::newRow("blank") << QStringLiteral("ab c") << QStringLiteral("invalid") << chars;
        QTest::newRow("short with blank") << QStringLiteral("a ") << QStringLiteral("invalid") << chars;
        QTest::newRow("persian") << QStringLiteral("علی") << QStringLiteral("invalid") << chars;
        QTest::newRow("valid") << QStringLiteral("Ali_99") << QStringLiteral("checking") << QStringLiteral("در حال بررسی...");
    }
    // Checks the answer the form gives at once, without the server, and then whether the server is
    // asked at all.
    void usernameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QString, message);
        FakeClock clock;
        int asked = 0;
        // Stands in for the server's name check: it counts the questions and says that every name
        // is free.
        RegisterState form(nullptr, &clock, [&](const QString &) -> QCoro::Task<QJsonObject> {
            ++asked;
            co_return QJsonObject{{QStringLiteral("available"), true}};
        });
        // Gives the form a name to move away from. In the "empty" row the second call is then a
        // real change, which has to clear the status that "x" left behind.
        form.setUsername(QStringLiteral("x"));
        form.setUsername(name);
        QCOMPARE(form.usernameStatus(), status);
        QCOMPARE(form.statusMessage(), message);
        // The check waits for a while after the last change, and it waits on the fake clock.
        // Advancing by 600 carries it past that delay without any real waiting.
        clock.advance(600);
        // Names that break a rule must not reach the server. The valid one is asked about once,
        // although the name was set twice.
        QCOMPARE(asked, status == QLatin1String("checking") ? 1 : 0);
    }

    // Only the JSON value true makes a name available. False, the number 1 and a missing entry all
    // count as taken, so an odd answer doesn't free a name.
    void checkVerdicts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("true") << QJsonObject{{QStringLiteral("available"), true}} << QStringLiteral("available");
        QTest::newRow("false") << QJsonObject{{QStringLiteral("available"), false}} << QStringLiteral("taken");
        QTest::newRow("one is not true") << QJsonObject{{QStringLiteral("available"), 1}} << QStringLiteral("taken");
        QTest::newRow("missing") << QJsonObject{} << QStringLiteral("taken");
    }
    void checkVerdicts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, status);
        FakeClock clock;
        // A lambda coroutine reads its captures through the lambda object and doesn't copy them
        // into its own frame. The form therefore has to keep the lambda alive until the answer is
        // returned.
        RegisterState form(nullptr, &clock, [answer](const QString &) -> QCoro::Task<QJsonObject> { co_return answer; });
        form.setUsername(QStringLiteral("someone"));
        clock.advance(600);
        // The answer comes through a coroutine, so the test lets the event loop run until the
        // status has changed or the time limit is reached.
        QTRY_COMPARE(form.usernameStatus(), status);
        QCOMPARE(form.statusColor(), RegisterState::statusColorOf(status));
    }

    // A check that fails says nothing about the name, so the form shows neither available nor
    // taken. Without a verdict the button stays off.
    void failedCheckHidesTheStatus()
    {
        FakeClock clock;
        RegisterState form(nullptr, &clock, [](const QString &) -> QCoro::Task<QJsonObject> {
            // The co_return below is not reached, but it is what makes the lambda a coroutine. The
            // exception is then kept in the task and appears when the task is awaited, as with a
            // real network failure, instead of leaving the call itself.
            throw std::runtime_error("offline");
            co_return QJsonObject{};
        });
        form.setUsername(QStringLiteral("someone"));
        clock.advance(600);
        QTRY_COMPARE(form.usernameStatus(), QString());
        QCOMPARE(form.statusMessage(), QString());
        QVERIFY(!form.canRegister());
    }

    // Fills the form step by step and looks at the button after each one. It needs an available
    // name, a display name that isn't blank, and two equal passwords; the test undoes one
    // condition at a time to see the button go off again.
    void registerButtonRule()
    {
        FakeClock clock;
        RegisterState form(nullptr, &clock, [](const QString &) -> QCoro::Task<QJsonObject> {
            co_return QJsonObject{{QStringLiteral("available"), true}};
        });
        form.setUsername(QStringLiteral("someone"));
        clock.advance(600);
        // The verdict has to be in before the other fields are tried, otherwise the button could
        // be off for that reason alone.
        QTRY_COMPARE(form.usernameStatus(), QStringLiteral("available"));
        form.setPassword(QStringLiteral("abc"));
        form.setConfirmPassword(QStringLiteral("abc"));
        form.setContact(QStringLiteral("a@b.c"));
        QVERIFY(!form.canRegister());
        // Blanks alone don't make a display name.
        form.setDisplayName(QStringLiteral("   "));
        QVERIFY(!form.canRegister());
        form.setDisplayName(QStringLiteral("نام"));
        QVERIFY(form.canRegister()); // a weak password is advice only
        // The passwords are compared as typed: the blank at the end is part of the password and
        // makes the two differ.
        form.setConfirmPassword(QStringLiteral("abc "));
        QVERIFY(form.showMatchRow());
        QVERIFY(!form.passwordsMatch());
        QVERIFY(!form.canRegister());
        form.setConfirmPassword(QStringLiteral("abc"));
        QVERIFY(form.canRegister());
        // Clearing the name must also withdraw the earlier "available", or the button would stay
        // on for a name nobody checked.
        form.setUsername(QString());
        QCOMPARE(form.usernameStatus(), QString());
        QVERIFY(!form.canRegister());
    }

    // Whether a display name exists counts for more than what it holds. One that is present but
    // empty or blank gives the fallback letter, not the user name's first letter; the user name is
    // used only when there is no display name at all.
    void initials_data()
    {
        QTest::addColumn<QVariant>("displayName");
        QTest::addColumn<QVariant>("username");
        QTest::addColumn<QString>("initial");
        QTest::newRow("leading blanks") << QVariant(QStringLiteral("  سارا")) << QVariant(QStringLiteral("sara")) << QStringLiteral("س");
        QTest::newRow("empty display name") << QVariant(QString()) << QVariant(QStringLiteral("sara")) << QStringLiteral("ن");
        QTest::newRow("blank display name") << QVariant(QStringLiteral("  ")) << QVariant(QStringLiteral("sara")) << QStringLiteral("ن");
        QTest::newRow("no display name") << QVariant() << QVariant(QStringLiteral("sara")) << QStringLiteral("s");
        QTest::newRow("nothing") << QVariant() << QVariant() << QStringLiteral("ن");
    }
    void initials()
    {
        QFETCH(QVariant, displayName);
        QFETCH(QVariant, username);
        QFETCH(QString, initial);
        // An invalid QVariant becomes "no value". QVariant(QString()) is valid though its text is
        // empty, so it becomes a value with empty text, and the rows can tell the two cases apart.
        auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        QCOMPARE(AuthProvider::initialOf(opt(displayName), opt(username)), initial);
    }

    // Two values derived from the stored user: the avatar's full address, built from what the
    // preferences hold, and the unread count, which notifies only when it really changes.
    void avatarAndUnreadCount()
    {
        TempDir dir;
        MemoryCredentialStore credentials;
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.memoryPreferences = true;
        // The options carry a plain pointer. credentials is declared before services and is
        // therefore destroyed after it.
        o.credentialStore = &credentials;
        o.server = ServerConfig(QStringLiteral("https://example.org"), QStringLiteral("nivra"));
        AppServices services(o);
        // The three forms a stored avatar can have. A path with a leading slash is joined to the
        // host, a bare name goes below the server's nivra folder, and a full address is kept as it
        // is.
        const QList<std::pair<QString, QString>> rows{
            {QStringLiteral("/uploads/a.png"), QStringLiteral("https://example.org/uploads/a.png")},
            {QStringLiteral("a.png"), QStringLiteral("https://example.org/nivra/a.png")},
            {QStringLiteral("https://cdn.example.com/a.png"), QStringLiteral("https://cdn.example.com/a.png")},
        };
        // The preference is written before the provider is made, and each row gets a new provider,
        // so no row sees the address of the one before.
        for (const auto &[raw, expected] : rows) {
            services.preferences()->setString(QStringLiteral("nivra_avatar"), raw);
            const auto auth = FeatureWiring::makeAuthProvider(&services);
            QCOMPARE(auth->avatar(), std::optional<QString>(expected));
        }
        // An empty stored text means that there is no avatar; it must not turn into the address of
        // the server's folder.
        services.preferences()->setString(QStringLiteral("nivra_avatar"), QString());
        const auto authOwner = FeatureWiring::makeAuthProvider(&services);
        AuthProvider &auth = *authOwner;
        QVERIFY(!auth.avatar());

        QSignalSpy changed(&auth, &AuthProvider::changed);
        auth.setUnreadNotifications(3);
        // Setting 3 again is no change, so the count stays at 1. Clearing twice adds just one more
        // for the same reason.
        auth.setUnreadNotifications(3);
        QCOMPARE(changed.count(), 1);
        auth.clearUnreadNotifications();
        auth.clearUnreadNotifications();
        QCOMPARE(changed.count(), 2);
    }

    // The password is filed by server and remembered identifier; an entry under any other name
    // (the one older versions shared between folders, another server's, another identifier's)
    // may belong to someone else and never fills the form.
    void rememberedLoginFillsTheForm_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("storedUnder"); // credential-store entry holding the password, or none
        QTest::addColumn<bool>("filled");
        // The entry's name joins three parts with bars: a fixed word, the server's address and the
        // identifier. The rows below change one part at a time, and each such entry must be passed
        // over.
        const QString mine = QStringLiteral("saved_password|https://example.org|demo");
        QTest::newRow("remembered") << true << mine << true;
        QTest::newRow("flag off") << false << mine << false;
        QTest::newRow("no password") << true << QString() << false;
        QTest::newRow("only the entry older versions shared") << true << QStringLiteral("saved_password") << false;
        QTest::newRow("another server's entry") << true << QStringLiteral("saved_password|https://other.example|demo") << false;
        QTest::newRow("another identifier's entry") << true << QStringLiteral("saved_password|https://example.org|someone") << false;
    }
    // Stores the identifier, the flag and perhaps a password, then lets the form load them. The
    // form is filled completely or not at all.
    void rememberedLoginFillsTheForm()
    {
        QFETCH(bool, remembered);
        QFETCH(QString, storedUnder);
        QFETCH(bool, filled);
        Preferences prefs;
        MemoryCredentialStore credentials;
        AuthProvider::Collaborators with;
        // The server half of the entry's name comes from this configuration; the identifier half
        // is the "demo" stored in the preferences.
        with.server = ServerConfig(QStringLiteral("https://example.org"), QStringLiteral("nivra"));
        AuthProvider auth(with);
        prefs.setString(QStringLiteral("nivra_saved_identifier"), QStringLiteral("demo"));
        prefs.setBool(QStringLiteral("nivra_saved_remember"), remembered);
        // The "no password" row has no entry name, so nothing is written for it. The blanks around
        // the password in the other rows show later that it comes back untrimmed.
        if (!storedUnder.isEmpty())
            QCoro::waitFor(credentials.write(storedUnder, QStringLiteral(" pw ")));
        LoginState form(&auth, &prefs, &credentials, nullptr);
        // Runs the event loop until the coroutine has finished, so the fields can be read straight
        // away.
        QCoro::waitFor(form.loadSavedCredentials());
        // The identifier stays empty too when no password can be used, although the preferences do
        // hold "demo".
        QCOMPARE(form.identifier(), filled ? QStringLiteral("demo") : QString());
        QCOMPARE(form.password(), filled ? QStringLiteral(" pw ") : QString());
        QVERIFY(form.remember()); // ticked whenever the form opens
        // Reading never removes an entry, not even one it does not use.
        if (!storedUnder.isEmpty())
            QVERIFY(credentials.secrets().contains(storedUnder));
    }

    // Steps through the onboarding logic without a view. next() asks for a page through
    // pageRequested and setPage() reports where the view stands; done comes from next() on the
    // last page or from skip() on any page, here the first.
    void onboardingSteps()
    {
        OnboardingState s;
        QSignalSpy done(&s, &OnboardingState::done);
        QSignalSpy requested(&s, &OnboardingState::pageRequested);
        QCOMPARE(s.buttonText(), QStringLiteral("ادامه"));
        s.next();
        // Pages count from 0, so the first tap asks for page 1.
        QCOMPARE(requested.last().first().toInt(), 1);
        s.setPage(2); // a swipe to the last page
        QCOMPARE(s.buttonText(), QStringLiteral("شروع کنید"));
        // Arriving at the last page changes the button's text but doesn't finish; that takes
        // another next().
        QCOMPARE(done.count(), 0);
        s.next();
        QCOMPARE(done.count(), 1);
        OnboardingState first;
        QSignalSpy skipped(&first, &OnboardingState::done);
        first.skip();
        QCOMPARE(skipped.count(), 1);
        QCOMPARE(first.pages().size(), 3);
    }

    // Every page builds without QML errors and shows its main parts.
    void pagesLoad_data()
    {
        // Each row names a QML type and a few items that must be found in it, so a renamed or
        // missing item is reported by its name.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("splash") << QStringLiteral("SplashPage")
                                << QStringList{QStringLiteral("splashWordmark"), QStringLiteral("splashSpinner"), QStringLiteral("splashVersion")};
        QTest::newRow("onboarding") << QStringLiteral("OnboardingPage")
                                    << QStringList{QStringLiteral("onboardingSkip"), QStringLiteral("onboardingNext"), QStringLiteral("onboardingDots")};
        QTest::newRow("login") << QStringLiteral("LoginPage")
                               << QStringList{QStringLiteral("loginIdentifier"), QStringLiteral("loginPassword"), QStringLiteral("loginButton")};
        QTest::newRow("register") << QStringLiteral("RegisterPage")
                                  << QStringList{QStringLiteral("registerUsername"), QStringLiteral("registerConfirm"), QStringLiteral("registerButton")};
    }
    void pagesLoad()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, parts);
        QmlScreen screen(type);
        // root() is null when the QML doesn't load; the message then shows the errors of the QML
        // engine.
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        for (const QString &name : parts)
            QVERIFY2(screen.find(name), qPrintable(name));
    }

    // Enter (either key) in the password field signs in, as the button does. There is no
    // sign-in service behind this page, so the attempt ends in the form's failure signal.
    void enterInThePasswordFieldSubmits_data()
    {
        // The main Enter key and the one on the keypad have different key codes in Qt, so a
        // handler for one doesn't catch the other.
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void enterInThePasswordFieldSubmits()
    {
        QFETCH(int, key);
        QmlScreen screen(QStringLiteral("LoginPage"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        // The page makes its own LoginState. The test fills that one directly, so only the key
        // press is left to the user interface.
        auto *form = screen.root()->property("formState").value<LoginState *>();
        QVERIFY(form);
        form->setIdentifier(QStringLiteral("demo"));
        form->setPassword(QStringLiteral("pw"));
        QQuickItem *input = screen.find(QStringLiteral("loginPasswordInput"));
        QVERIFY(input);
        // Key events go to the window, which passes them to the item with active focus. The test
        // waits for that focus before it presses the key.
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        QSignalSpy attempted(form, &LoginState::failed);
        QTest::keyClick(screen.view(), Qt::Key(key));
        // Read without waiting: the failure must come during the key press itself. A count of 1
        // also shows that one press makes one attempt.
        QCOMPARE(attempted.count(), 1);
    }

    // In its error state the splash page shows a message and three buttons in place of the
    // spinner. Each button must emit its own signal and nothing else.
    void splashErrorState()
    {
        QmlScreen screen(QStringLiteral("SplashPage"), {{QStringLiteral("showError"), true}});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(screen.find(QStringLiteral("splashError"))->isVisible());
        QVERIFY(!screen.find(QStringLiteral("splashSpinner"))->isVisible());
        QCOMPARE(screen.find(QStringLiteral("splashErrorMessage"))->property("text").toString(),
                 QStringLiteral("ارتباط با سرور برقرار نشد"));
        // Waits for the fade-in to end, so the clicks meet the page in its final state.
        QTRY_COMPARE(screen.root()->property("fade").toDouble(), 1.0);
        // These signals are declared in QML and have no C++ member to point to, hence the text
        // form of the spy.
        QSignalSpy retry(screen.root(), SIGNAL(retry()));
        QSignalSpy downloads(screen.root(), SIGNAL(openDownloads()));
        QSignalSpy clear(screen.root(), SIGNAL(clearCacheAndRetry()));
        // Clicks the middle of an item. mapToScene() turns the item's own coordinates into the
        // window's, which mouseClick() expects.
        auto click = [&](const QString &name) {
            QQuickItem *item = screen.find(name);
            QTest::mouseClick(screen.view(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        click(QStringLiteral("splashRetry"));
        click(QStringLiteral("splashDownloads"));
        click(QStringLiteral("splashClearCache"));
        // Counted after all three clicks, so a button that set off another one's signal would show
        // up as a 2.
        QCOMPARE(retry.count(), 1);
        QCOMPARE(downloads.count(), 1);
        QCOMPARE(clear.count(), 1);
    }

    // The word mark may be scaled down to fit the window but not enlarged. In a wide window the
    // scale stays at or below 1; at 320 it has to be below 1.
    void splashWordmarkShrinksButNeverGrows()
    {
        for (const int width : {900, 1280, 2400}) {
            QmlScreen screen(QStringLiteral("SplashPage"), {}, QSize(width, 800));
            QVERIFY2(screen.root(), qPrintable(screen.errors()));
            QQuickItem *mark = screen.find(QStringLiteral("splashWordmark"));
            QVERIFY(mark->scale() <= 1.0);
            // An item's scale changes how it is drawn, not its width property, so the drawn width
            // is the product of the two.
            QVERIFY(mark->width() * mark->scale() <= width);
        }
        QmlScreen narrow(QStringLiteral("SplashPage"), {}, QSize(320, 600));
        QVERIFY(narrow.find(QStringLiteral("splashWordmark"))->scale() < 1.0);
    }

    // The pager reads right to left under the window's mirroring: the next page waits left of
    // the current one and comes in from the left, moving right, as the dots advance.
    void onboardingPagesComeInFromTheLeft()
    {
        QmlScreen screen(QStringLiteral("OnboardingPage"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QQuickItem *pager = screen.find(QStringLiteral("onboardingPager"));
        QVERIFY(pager);
        // Asks the list view for the item of a page through its invokable method. The result is
        // null while the view has not built that page or has already released it.
        auto pageAt = [&](int index) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(pager, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            return item;
        };
        auto sceneX = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).x(); };
        const qreal left = pager->mapToScene(QPointF(0, 0)).x();
        // The view owns its pages and may delete one that has left the screen. The QPointer then
        // becomes null, where a plain pointer would dangle.
        QPointer<QQuickItem> first = pageAt(0);
        QVERIFY(first);
        QTRY_COMPARE(sceneX(first), left);
        // The view need not have built the next page yet; its waiting place is checked only if it
        // has.
        QQuickItem *second = pageAt(1);
        if (second)
            QVERIFY(sceneX(second) < left);

        QQuickItem *next = screen.find(QStringLiteral("onboardingNext"));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
        // Assigns and tests in one go: the page is asked for again at each attempt until the view
        // has built it.
        QTRY_VERIFY((second = pageAt(1)));
        // On its way in it stands left of its place and moves right; the first page leaves
        // to the right.
        QList<qreal> path{sceneX(second)};
        // The comma expression records a position at each poll and then tests whether the page has
        // arrived, so path collects samples of the movement until it ends at the pager's left
        // edge.
        QTRY_VERIFY((path.append(sceneX(second)), path.last() == left));
        // Each sample may lie at most half a pixel left of the one before; a page coming from the
        // right or swinging back would break this.
        for (qsizetype i = 1; i < path.size(); ++i)
            QVERIFY2(path[i] >= path[i - 1] - 0.5, qPrintable(QStringLiteral("step %1: %2 -> %3").arg(i).arg(path[i - 1]).arg(path[i])));
        // The first sample must lie more than half a page away, or the loop above would have had
        // hardly any movement to judge.
        QVERIFY(path.first() < left - pager->width() / 2);
        if (first) // unless the view has released it
            QVERIFY(sceneX(first) >= left + pager->width() - 1);
    }

    // A held drag moves the dots only once the next page covers the pager's middle.
    void onboardingDotsChangeHalfwayThroughADrag_data()
    {
        // The share is the part of the pager's width that the pointer travels: 0.25 stays short of
        // the middle, 0.6 goes past it.
        QTest::addColumn<qreal>("share");
        QTest::addColumn<int>("page");
        QTest::newRow("a quarter") << 0.25 << 0;
        QTest::newRow("three fifths") << 0.6 << 1;
    }
    void onboardingDotsChangeHalfwayThroughADrag()
    {
        QFETCH(qreal, share);
        QFETCH(int, page);
        QmlScreen screen(QStringLiteral("OnboardingPage"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *pager = screen.find(QStringLiteral("onboardingPager"));
        auto *state = nivra::test::find<OnboardingState>(screen.root(), QStringLiteral("onboardingState"));
        QVERIFY(pager && state);
        QCOMPARE(state->page(), 0);
        // Right to left: the next page comes in from the left, so the drag goes to the right.
        const QPoint from = pager->mapToScene(QPointF(pager->width() * 0.55, pager->height() / 2)).toPoint();
        // With a pager 1000 wide the pointer starts at 550 and travels 250 in the first row and
        // 600 in the second.
        const int distance = int(pager->width() * share);
        QTest::mousePress(screen.view(), Qt::LeftButton, {}, from);
        // Twenty small moves, 16 ms apart, look like a finger and not like a jump. Multiplying
        // before dividing keeps each step within a pixel of its place and brings the last one
        // exactly to the full distance.
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(screen.view(), from + QPoint(distance * step / 20, 0), 16);
        // The user holds the pointer still for a moment, as people do mid-swipe: the view's
        // own settling then runs with the page still under the finger.
        QTest::mouseMove(screen.view(), from + QPoint(distance, 0), 150);
        // Checked while the button is still down, so the page follows from the drag and not from
        // the view settling after the release. In the first row, page 0 is already true at the
        // start; the pause before the last move gives a wrong change the time to appear.
        QTRY_COMPARE(state->page(), page);
        QTest::mouseRelease(screen.view(), Qt::LeftButton, {}, from + QPoint(distance, 0));
    }

    // The gate's downloads page puts its back button where every back button of this
    // right-to-left app stands, the top-right corner, with the same glyph.
    // An error toast at 1280 x 800 falls below each form: the button and the footer stay above
    // the card, and the form's top stays in the window.
    void errorToastFallsBelowTheForm_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("footer");
        QTest::newRow("login") << QStringLiteral("LoginPage") << QStringLiteral("loginEmblem") << QStringLiteral("loginButton") << QStringLiteral("loginFooter");
        QTest::newRow("register") << QStringLiteral("RegisterPage") << QStringLiteral("registerBack") << QStringLiteral("registerButton") << QStringLiteral("registerFooter");
    }
    void errorToastFallsBelowTheForm()
    {
        QFETCH(QString, page);
        QFETCH(QString, top);
        QFETCH(QString, button);
        QFETCH(QString, footer);
        // The toast measures its time with this clock, so it stays up for as long as the layout is
        // being measured, however slow the machine is.
        FakeClock clock;
        AppToast::instance()->setClock(&clock);
        // Puts the page and the toast overlay into one small scene, the overlay last so that it
        // lies on top.
        const QByteArray source = "import QtQuick\nimport Nivra\nItem {\n " + page.toUtf8()
            + " { anchors.fill: parent }\n ToastOverlay {}\n}\n";
        QmlScene scene(source, QSize(1280, 800), QUrl(QStringLiteral("toastOverForm.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *card = scene.find(QStringLiteral("toastCard"));
        QVERIFY(card);
        AppToast::instance()->error(QStringLiteral("این نام کاربری قبلاً گرفته شده"));
        // Full opacity means that the card has finished appearing, and its position can then be
        // taken.
        QTRY_COMPARE(card->opacity(), 1.0);
        // Gives an item's rectangle in window coordinates, so items with different parents can be
        // compared.
        const auto sceneRect = [&](const QString &name) {
            auto *item = scene.find(name);
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const qreal cardTop = sceneRect(QStringLiteral("toastCard")).top();
        // Tried repeatedly, because the form may still be moving out of the toast's way. The
        // rectangle is measured anew each time.
        QTRY_VERIFY2(sceneRect(footer).bottom() <= cardTop,
                     qPrintable(QStringLiteral("footer ends at %1, toast starts at %2").arg(sceneRect(footer).bottom()).arg(cardTop)));
        QVERIFY(sceneRect(button).bottom() < cardTop);
        QVERIFY2(sceneRect(top).top() >= 0, qPrintable(QStringLiteral("form top at %1").arg(sceneRect(top).top())));
        // Takes the fake clock to the end of the error toast's time. The toast has to be gone
        // before its clock is taken away.
        clock.advance(AppToast::kErrorMs);
        QTRY_VERIFY(!AppToast::instance()->active());
        // The toast object outlives this test, but the clock is a local variable; left in place,
        // the pointer would lead to a destroyed clock.
        AppToast::instance()->setClock(nullptr);
    }

    void gatePlaceholderBackSitsTopRight()
    {
        QmlScreen screen(QStringLiteral("GatePlaceholder"), {{QStringLiteral("title"), QStringLiteral("دانلودهای من")}, {QStringLiteral("showBack"), true}},
                         QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QQuickItem *back = screen.find(QStringLiteral("gatePlaceholderBack"));
        QVERIFY(back && back->isVisible());
        const QPointF topLeft = back->mapToScene(QPointF(0, 0));
        // The left edge plus the width gives the right edge: in a window 1280 wide it must stand
        // at 1260, 20 from the side, just as the top edge stands 20 from the top.
        QCOMPARE(topLeft.x() + back->width(), 1280.0 - 20);
        QCOMPARE(topLeft.y(), 20.0);
        QCOMPARE(screen.find(QStringLiteral("gatePlaceholderBackGlyph"))->property("text").toString(), Glyphs::instance()->text(57487));
        QSignalSpy backs(screen.root(), SIGNAL(back()));
        // The point is given in the button's own coordinates, so the click lands 20 inside its
        // top-left corner.
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, back->mapToScene(QPointF(20, 20)).toPoint());
        QCOMPARE(backs.count(), 1);
    }

    // The theme's inputs have no border in any state: the box's edge is its fill, focused or
    // not. The splash ring's stroke is 2 px.
    void borderlessFieldsAndThinSplashRing()
    {
        // The field fills a window of 300 x 56, so the outermost pixels of the picture are the
        // edge of the field itself.
        QmlScreen field(QStringLiteral("AuthSoftField"), {{QStringLiteral("objectName"), QStringLiteral("field")}}, QSize(300, 56));
        QVERIFY2(field.root(), qPrintable(field.errors()));
        auto *input = field.find(QStringLiteral("fieldInput"));
        QVERIFY(input);
        for (bool focused : {false, true}) {
            if (focused) {
                input->forceActiveFocus();
                QTRY_VERIFY(input->hasActiveFocus());
            }
            const QImage shot = field.view()->grabWindow();
            // Compares the outermost pixel with one 2 further in, at the middle of the top edge
            // and, at half of the height 56, of the left edge. A border would give the two
            // different colours; the middles are used because corners may be rounded.
            QCOMPARE(QColor(shot.pixel(150, 0)).name(), QColor(shot.pixel(150, 2)).name());
            QCOMPARE(QColor(shot.pixel(0, 28)).name(), QColor(shot.pixel(2, 28)).name());
        }
        QmlScreen splash(QStringLiteral("SplashPage"));
        QVERIFY2(splash.root(), qPrintable(splash.errors()));
        QCOMPARE(splash.find(QStringLiteral("splashSpinner"))->property("strokeWidth").toReal(), 2.0);
    }

    // Half-way through the fade-in the picture band is one faded picture: its foot, where the
    // gradient reaches the opaque background, is the background, not the picture's edge.
    void splashBandFadesAsOne()
    {
        QmlScreen screen(QStringLiteral("SplashPage"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        // The page's own fade-in has to be over first; while it runs, it could overwrite the 0.5
        // set below.
        QTRY_COMPARE(screen.root()->property("fade").toReal(), 1.0);
        // If picture and gradient faded separately, the picture would show through at the foot:
        // half of it drawn, then half of that covered, leaves a quarter. Faded as one, the opaque
        // foot of the gradient hides it completely.
        screen.root()->setProperty("fade", 0.5);
        QQuickItem *band = screen.find(QStringLiteral("splashBand"));
        QVERIFY(band);
        // The last pixel row of the band, counted from the top of the window.
        const int foot = int(band->height()) - 1;
        const QImage shot = screen.view()->grabWindow();
        const QColor background = shot.pixelColor(640, 799);
        // Samples the row from side to side, since the picture's brightness differs along it. The
        // 3 steps allowed in each channel absorb rounding in the blending.
        for (int x : {100, 400, 640, 900, 1180}) {
            const QColor got = shot.pixelColor(x, foot);
            QVERIFY2(std::abs(got.red() - background.red()) <= 3 && std::abs(got.green() - background.green()) <= 3
                         && std::abs(got.blue() - background.blue()) <= 3,
                     qPrintable(QStringLiteral("x %1: %2, background %3").arg(x).arg(got.name(), background.name())));
        }
    }

    // A letter drawn from overlapping contours ("V" of a heavy cut) is filled whole: no dark
    // pixel lies enclosed by the white word.
    void wordmarkLettersHaveNoHoles()
    {
        for (const QString &word : {QStringLiteral("V"), QStringLiteral("VIE")}) {
            BoldWordMark mark;
            mark.setWord(word);
            QImage image(QSize(int(mark.implicitWidth()), int(mark.implicitHeight())), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            {
                // The braces end the painter before the picture is read; QPainter finishes its
                // work on the image in its destructor.
                QPainter p(&image);
                mark.paint(&p);
            }
            // Flood the not-white pixels from the image's border; a not-white pixel left over
            // is enclosed by ink (these letters have no counters).
            const int w = image.width();
            const int h = image.height();
            // Counts a pixel as ink from a red value of 200 up, so the dimmer pixels of smoothed
            // edges belong to the dark side.
            auto dark = [&](int x, int y) { return qRed(image.pixel(x, y)) < 200; };
            // One flag per pixel, row after row: pixel (x, y) has the index y * w + x.
            QList<bool> reached(qsizetype(w) * h, false);
            QList<QPoint> todo;
            // All pixels of the border are starting points. The outside may be split into several
            // parts by letters that touch the edge, and a single starting corner would miss some
            // of them.
            for (int x = 0; x < w; ++x)
                todo << QPoint(x, 0) << QPoint(x, h - 1);
            for (int y = 0; y < h; ++y)
                todo << QPoint(0, y) << QPoint(w - 1, y);
            // Uses its own list as a stack instead of recursion, which could go as deep as the
            // picture has pixels.
            while (!todo.isEmpty()) {
                const QPoint pt = todo.takeLast();
                // Neighbours are added without a look at the borders, so points outside the
                // picture are dropped here, before they are used as an index.
                if (pt.x() < 0 || pt.y() < 0 || pt.x() >= w || pt.y() >= h)
                    continue;
                const qsizetype i = qsizetype(pt.y()) * w + pt.x();
                // A pixel already reached is not expanded again, which ends the loop; ink stops
                // the flood.
                if (reached[i] || !dark(pt.x(), pt.y()))
                    continue;
                reached[i] = true;
                // Spreads to the four direct neighbours only, so the flood doesn't slip diagonally
                // between two ink pixels that touch at a corner.
                todo << pt + QPoint(1, 0) << pt - QPoint(1, 0) << pt + QPoint(0, 1) << pt - QPoint(0, 1);
            }
            int holes = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    holes += dark(x, y) && !reached[qsizetype(y) * w + x];
            QVERIFY2(holes == 0, qPrintable(QStringLiteral("%1: %2 enclosed dark pixels").arg(word).arg(holes)));
        }
    }

    // Goes through the onboarding with the button alone: two taps lead over the three pages, and
    // the third finishes.
    void onboardingButtonFinishes()
    {
        QmlScreen screen(QStringLiteral("OnboardingPage"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QSignalSpy done(screen.root(), SIGNAL(done()));
        QQuickItem *next = screen.find(QStringLiteral("onboardingNext"));
        QQuickItem *label = screen.find(QStringLiteral("onboardingNextText"));
        auto tap = [&] {
            QTest::mouseClick(screen.view(), Qt::LeftButton, {}, next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
        };
        tap();
        // Comes straight after the first tap, without waiting for the page to slide in; both must
        // count for the last page to be reached.
        tap();
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("شروع کنید"));
        // The text has changed, so the last page is current, and yet nothing may have finished
        // before the next tap.
        QCOMPARE(done.count(), 0);
        tap();
        QCOMPARE(done.count(), 1);
    }
};

// Supplies main() with the application object that the QML pages need. The moc output is included
// below because the class is declared in this .cpp file.
QTEST_MAIN(TestSigninForms)
#include "test_signin_forms.moc"
