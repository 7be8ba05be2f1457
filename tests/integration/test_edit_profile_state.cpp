// The profile form's state objects against an in-process dev server of their own (a password
// change or a deletion touches no other test): the username rule with a fake clock, the sync
// that fills only empty fields, the bio limit, the save (fields, file part, refusal, one
// request for a double tap, the temporary crop removed), the password and delete sheets (empty
// fields, mismatch, refusal, busy, remembered login), the picker with a file-dialog double, and
// the crop model and export.
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "data/session/remembered_login.h"
#include "features/profile/presentation/account_sheets_state.h"
#include "features/profile/presentation/avatar_crop_state.h"
#include "features/profile/presentation/avatar_picker_state.h"
#include "features/profile/presentation/edit_profile_state.h"
#include "foundation/credential_store.h"
#include "foundation/detached.h"
#include "foundation/preferences.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "signed_in_state.h"
#include "test_support.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QCoroSignal>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

using namespace nivra::test;

namespace {

// The line that goes with the "idle" status: on opening, after the field is emptied and after a
// failed check.
const QString kRule = QStringLiteral("نام کاربری باید حداقل ۳ نویسه و فقط شامل حروف انگلیسی، عدد و زیرخط باشد.");

// A file dialog that answers when told to.
class FakeFilePicker final : public FilePicker
{
public:
    // Suspends until answerWith() is called, and reads `answer` only after waking, so one object
    // can serve several dialogs in a row.
    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList, QQuickItem *) override
    {
        // Counted before the suspension, so a test can check at once whether a tap opened a
        // dialog.
        ++opened;
        co_await qCoro(&relay, &QObject::objectNameChanged);
        co_return answer;
    }
    void answerWith(std::optional<QString> path)
    {
        // Must be set before the name changes, because that change wakes the coroutine that reads
        // it.
        answer = std::move(path);
        // setObjectName() signals only a real change. The name grows by one letter per answer, so
        // the second and third answers wake the dialog too.
        relay.setObjectName(relay.objectName() + QLatin1Char('x'));
    }
    int opened = 0;
    // An empty optional stands for a cancelled dialog.
    std::optional<QString> answer;
    QObject relay;
};

// Returns an empty path when writing fails. With no format given, the writer goes by the file's
// suffix.
QString writeImage(const QString &dir, const QString &name, const QImage &image, const char *format = nullptr)
{
    const QString path = dir + QLatin1Char('/') + name;
    QImageWriter writer(path, format);
    return writer.write(image) ? path : QString();
}

// The checksum PNG puts on its chunks, worked out bit by bit. For the type "IEND" without data it
// gives 0xAE426082.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 8000, which is 0x1F40, becomes 00 00 1F 40.
QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The length is given because zero bytes are part of the value and would end a C string.
    return QByteArray(bytes, 4);
}

// The length field counts the data alone, while the checksum covers type and data. An empty chunk
// is therefore 12 bytes long.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG whose header is whole and whose pixels are not: what its size and depth cost is known
// before any pixel, so such a file is enough to show a refusal from the header.
QByteArray pngHeaderOnly(quint32 width, quint32 height, char depth, char colourType)
{
    // IHDR takes 13 bytes: two sizes of 4, depth, colour type, and three zeros for compression,
    // filter and interlace. IDAT holds just the two bytes that open a zlib stream, so there are no
    // pixels.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
           + pngChunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray(1, depth) + QByteArray(1, colourType) + QByteArray(3, '\0'))
           + pngChunk("IDAT", QByteArray("\x78\x9c", 2)) + pngChunk("IEND", {});
}

} // namespace

// Each test gets a new server with a signed-in user, so a changed password or a deleted account
// ends with it. Two kinds of time are in play: the form's typing delay moves only with
// clock->advance(), while requests take real time and are awaited through signals.
class TestEditProfileState : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInState> world;

    // Goes through `world` on each call, so it also reaches the new server after a test has
    // replaced the world.
    [[nodiscard]] devserver::DevServer &server() { return world->fx->server(); }
    // Made afresh from the current app on each call, for the same reason as server().
    [[nodiscard]] ScreenContext context() { return ScreenContext::of(world->app.get()); }
    // Counts since the last clearRequestLog(), so a test that does not clear the log sees a
    // running total.
    [[nodiscard]] int requests(const QString &action) { return server().requestsFor(action).size(); }

    // An opened form whose server sync has ended.
    std::unique_ptr<EditProfileState> openForm()
    {
        auto form = std::make_unique<EditProfileState>(context(), world->clock.get());
        // The spy has to exist before start(), or a sync that ended early would be missed.
        QSignalSpy synced(form.get(), &EditProfileState::syncFinished);
        form->start();
        // QVERIFY cannot be used in a function that returns a value, so a timeout gives nullptr
        // and the caller checks it.
        if (!synced.wait(10000))
            return nullptr;
        // The sync's own requests are dropped here, so each test counts from zero.
        server().clearRequestLog();
        return form;
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<SignedInState>();
        QVERIFY(world->start());
    }
    // Runs after a failed test as well, so a server with its faults does not live on into the next
    // one.
    void cleanup() { world.reset(); }

    // An empty `looked` means that no request may go out; otherwise it is the exact name the
    // server must be asked for.
    void usernameRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("looked");
        QTest::newRow("two characters") << "ab" << "invalid" << "حداقل ۳ نویسه" << "";
        QTest::newRow("hyphen") << "ab-c" << "invalid" << "فقط حروف انگلیسی، عدد و زیرخط" << "";
        // The blanks are trimmed before both the check and the request.
        QTest::newRow("blanks around a free name") << "  fresh_name1 " << "available" << "نام کاربری آزاد است"
                                                   << "fresh_name1";
        // The request carries the capitals as typed; the name is taken although it is stored in
        // another case.
        QTest::newRow("taken, another case") << "KAVEH" << "taken" << "نام کاربری قبلاً گرفته شده" << "KAVEH";
        // Emptying the field goes back to idle and the rule text instead of complaining of too few
        // characters.
        QTest::newRow("emptied") << "" << "idle" << kRule << "";
    }
    void usernameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(QString, line);
        QFETCH(QString, looked);
        auto form = openForm();
        QVERIFY(form);
        // The initial name is never looked up.
        QCOMPARE(form->usernameStatus(), QStringLiteral("idle"));
        QCOMPARE(form->usernameLine(), kRule);
        QSignalSpy ended(form.get(), &EditProfileState::usernameCheckEnded);
        form->setUsername(typed);
        // 600 ms is the delay from the last keystroke to the lookup.
        world->clock->advance(600);
        // Waits only where a lookup is due: in the other rows no signal may come, and the wait
        // would run out.
        if (!looked.isEmpty())
            QVERIFY(ended.wait(10000));
        QCOMPARE(form->usernameStatus(), status);
        QCOMPARE(form->usernameLine(), line);
        const auto sent = server().requestsFor(QStringLiteral("check_username"));
        QCOMPARE(sent.size(), looked.isEmpty() ? 0 : 1);
        // The name may travel in the query or in the form. The missing one reads as empty, so
        // joining the two gives the name in either case.
        if (!looked.isEmpty())
            QCOMPARE(sent.first().queryValue(QStringLiteral("username")) + sent.first().formValue(QStringLiteral("username")),
                     looked);
    }

    // Three rules of the lookup follow in one test: it waits for a pause in typing, it ignores a
    // late answer, and it recovers from a failed one.
    void usernameLookupTiming()
    {
        auto form = openForm();
        QVERIFY(form);
        QSignalSpy ended(form.get(), &EditProfileState::usernameCheckEnded);
        // One more character within 600 ms: one request, for the longer name.
        form->setUsername(QStringLiteral("abcd"));
        // Halfway through the delay the name changes, which must start the delay anew.
        world->clock->advance(300);
        form->setUsername(QStringLiteral("abcde"));
        // "checking" shows as soon as the name passes the rule, before a request is sent.
        QCOMPARE(form->usernameStatus(), QStringLiteral("checking"));
        // By now 899 ms have passed since the first name but 599 since the second. A delay that
        // had not been restarted would have sent a request already.
        world->clock->advance(599);
        QCOMPARE(requests(QStringLiteral("check_username")), 0);
        world->clock->advance(1);
        QVERIFY(ended.wait(10000));
        QCOMPARE(requests(QStringLiteral("check_username")), 1);
        QCOMPARE(form->usernameStatus(), QStringLiteral("available"));

        // An answer for a name no longer in the field is dropped.
        server().clearRequestLog();
        devserver::Fault slow;
        slow.delayMs = 400;
        server().setFault(QStringLiteral("check_username"), slow);
        form->setUsername(QStringLiteral("kaveh"));
        world->clock->advance(600);
        // The request must have reached the server before the name changes; otherwise no late
        // answer would be on its way.
        QTRY_COMPARE(requests(QStringLiteral("check_username")), 1);
        // "k" is too short and is judged without the server, so the pending answer about the
        // longer name finds a status it must not overwrite.
        form->setUsername(QStringLiteral("k"));
        // The signal comes even for a dropped answer, which lets the test look after its arrival.
        QVERIFY(ended.wait(10000));
        QCOMPARE(form->usernameStatus(), QStringLiteral("invalid"));
        QCOMPARE(form->usernameLine(), QStringLiteral("حداقل ۳ نویسه"));

        // A failed check returns to idle and the rule text.
        server().clearFaults();
        devserver::Fault broken;
        // A page instead of JSON cannot be read as taken or free.
        broken.answer = devserver::Fault::Answer::HtmlError;
        server().setFault(QStringLiteral("check_username"), broken);
        form->setUsername(QStringLiteral("another_one"));
        world->clock->advance(600);
        QVERIFY(ended.wait(20000));
        QCOMPARE(form->usernameStatus(), QStringLiteral("idle"));
        QCOMPARE(form->usernameLine(), kRule);
    }

    void cursorMoveLooksUpAnUncheckedName()
    {
        auto form = openForm();
        QVERIFY(form);
        QSignalSpy ended(form.get(), &EditProfileState::usernameCheckEnded);
        // The text has not changed; the touch alone makes the form look up its initial name.
        form->usernameTouched();
        QCOMPARE(form->usernameStatus(), QStringLiteral("checking"));
        world->clock->advance(600);
        QVERIFY(ended.wait(10000));
        QCOMPARE(requests(QStringLiteral("check_username")), 1);
        // The user's own name counts as taken by the server; a second move asks nothing more.
        form->usernameTouched();
        world->clock->advance(600);
        // A request that must not come gives no signal to wait for, so the event loop runs for a
        // moment to let a stray one reach the server.
        QTest::qWait(50);
        QCOMPARE(requests(QStringLiteral("check_username")), 1);
    }

    void syncFillsOnlyEmptyFieldsAndBioStopsAt200()
    {
        auto form = std::make_unique<EditProfileState>(context(), world->clock.get());
        form->setDisplayName(QStringLiteral("typed meanwhile"));
        QSignalSpy synced(form.get(), &EditProfileState::syncFinished);
        form->start();
        // start() fills the fields from the session first; the user types before the answer.
        form->setDisplayName(QStringLiteral("typed meanwhile"));
        // Emptied after start(), so the sync finds one filled and one empty field and may fill
        // only the bio.
        form->setBio(QString());
        QVERIFY(synced.wait(10000));
        QCOMPARE(form->displayName(), QStringLiteral("typed meanwhile"));
        // The expected text comes from the session, which keeps the test free of the server's
        // sample data.
        QCOMPARE(form->bio(), world->app->auth()->bio().value_or(QString()));

        form->setBio(QString(199, QLatin1Char('a')));
        QCOMPARE(form->bioCounter(), QStringLiteral("199/200"));
        QVERIFY(!form->bioFull());
        // A paste beyond the limit keeps the first 200.
        form->setBio(QString(199, QLatin1Char('a')) + QStringLiteral("bcd"));
        QCOMPARE(form->bio().size(), 200);
        // Of the added "bcd" only the "b" fits: 199 + 1 = 200.
        QVERIFY(form->bio().endsWith(QLatin1Char('b')));
        QCOMPARE(form->bioCounter(), QStringLiteral("200/200"));
        QVERIFY(form->bioFull());
    }

    // A bio the server stored longer than the form's limit (it keeps 500) opens whole and is
    // saved whole when only the photo changes; typing cannot lengthen it, deleting shortens it.
    void storedLongBioStaysWhole()
    {
        // 5 + 280 + 6 = 291 characters: above the form's 200 and below the server's 500.
        const QString stored = QStringLiteral("شروع ") + QString(280, QLatin1Char('b')) + QStringLiteral(" پایان");
        // Sent through the API directly, as the form would not accept so long a text by typing.
        QVERIFY(await(world->services->api()->updateProfile(stored, QStringLiteral("Demo"), QStringLiteral("demo"))));
        // The session must hold the long bio before the form opens, since the form fills its
        // fields from it.
        await(context().session()->refreshProfile());
        QCOMPARE(context().session()->bio(), stored);

        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(form->bio(), stored);
        QVERIFY(form->bioFull());
        QSignalSpy told(form.get(), &EditProfileState::bioChanged);
        form->setBio(stored + QLatin1Char('x'));
        QCOMPARE(form->bio(), stored);
        // The refused text still gives one change signal, so a bound text field can go back to the
        // bio the form kept.
        QCOMPARE(told.count(), 1);
        // 290 characters is still over the limit but shorter than before, so it is accepted.
        form->setBio(stored.chopped(1));
        QCOMPARE(form->bio(), stored.chopped(1));
        // One character more than the current 290 is refused, even though this very text was there
        // before: the bound follows the bio down.
        form->setBio(stored);
        QCOMPARE(form->bio(), stored.chopped(1));

        // Nothing was saved, so a new form gets the full 291 characters again.
        form.reset();
        form = openForm();
        QVERIFY(form);
        // The directory has to live until the save has ended, because the upload reads the picture
        // from it.
        QTemporaryDir dir;
        form->setPickedAvatar(writeImage(dir.path(), QStringLiteral("a.png"), QImage(360, 360, QImage::Format_RGB32)));
        QSignalSpy finished(form.get(), &EditProfileState::saveFinished);
        form->save();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        const auto sent = server().requestsFor(QStringLiteral("update_profile"));
        QCOMPARE(sent.size(), 1);
        // The bio goes out in full along with the photo; a form that cut it to 200 would have
        // shortened the stored text here.
        QCOMPARE(sent.first().formValue(QStringLiteral("bio")), stored);
        QCOMPARE(context().session()->bio(), stored);
    }

    void avatarCircle()
    {
        auto form = openForm();
        QVERIFY(form);
        AuthProvider *auth = world->app->auth();
        QCOMPARE(form->avatarLetter(), auth->initial());
        // Until a picture is picked the circle shows the session's avatar, or nothing but the
        // letter's empty source if there is none.
        QCOMPARE(form->avatarSource(), auth->avatar().value_or(QString()));
        QTemporaryDir dir;
        const QString file = writeImage(dir.path(), QStringLiteral("a.png"), QImage(8, 8, QImage::Format_RGB32));
        form->setPickedAvatar(file);
        // A picked file wins over the session's avatar. It is kept as a path but shown as a file
        // URL.
        QCOMPARE(form->avatarSource(), QUrl::fromLocalFile(file).toString());
    }

    void save()
    {
        auto form = openForm();
        QVERIFY(form);
        // A name of blanks is sent as an empty one, not left out and not refused.
        form->setDisplayName(QStringLiteral("  "));
        form->setBio(QStringLiteral("  سلام  "));
        // The fake clock is not moved on, so no lookup of this name has run: the save does not
        // wait for one.
        form->setUsername(QStringLiteral(" demo_new "));
        QSignalSpy finished(form.get(), &EditProfileState::saveFinished);
        form->save();
        // The second tap comes while the first save is still running and must be ignored; the
        // single request below proves it.
        form->save();
        QVERIFY(finished.wait(20000));
        // The signal's argument tells success, so a refused save finishes too, with false.
        QCOMPARE(finished.first().first().toBool(), true);
        const auto sent = server().requestsFor(QStringLiteral("update_profile"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().formValue(QStringLiteral("display_name")), QString());
        QCOMPARE(sent.first().formValue(QStringLiteral("bio")), QStringLiteral("سلام"));
        QCOMPARE(sent.first().formValue(QStringLiteral("username")), QStringLiteral("demo_new"));
        // No picture was picked, so the request must not carry a file part that could replace the
        // avatar.
        QVERIFY(sent.first().fileParts.isEmpty());
        // The save reads the profile back once, which is how the session comes by the new username
        // checked next.
        QCOMPARE(requests(QStringLiteral("get_profile")), 1);
        QCOMPARE(world->app->auth()->username(), QStringLiteral("demo_new"));
        QCOMPARE(context().toast->message(), QStringLiteral("تغییرات ذخیره شد"));
    }

    void saveWithAvatarAndRefusal()
    {
        auto form = openForm();
        QVERIFY(form);
        AvatarCropState crop;
        // Wider than high and larger than the output, so the export has to crop and scale.
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        crop.setImage(photo);
        QSignalSpy exported(&crop, &AvatarCropState::exported);
        crop.confirm();
        // The export ends later than confirm(); the signal brings the path of the finished file.
        QVERIFY(exported.wait(10000));
        const QString png = exported.first().first().toString();
        QCOMPARE(QImage(png).size(), QSize(360, 360));
        form->setPickedAvatar(png);

        // A refusal keeps everything, the crop included.
        form->setUsername(QString());
        QSignalSpy finished(form.get(), &EditProfileState::saveFinished);
        form->save();
        QVERIFY(finished.wait(20000));
        // takeFirst() empties the spy, so the result read after the second save is its own.
        QCOMPARE(finished.takeFirst().first().toBool(), false);
        QCOMPARE(context().toast->message(), QStringLiteral("نام کاربری باید ۳ تا ۳۰ حرف انگلیسی، رقم، نقطه یا زیرخط باشد"));
        // The picture and its file stay, so the user can correct the name and save again without
        // cropping anew.
        QCOMPARE(form->pickedAvatar(), png);
        QVERIFY(QFile::exists(png));

        // Without this the refused attempt could be counted with the second save.
        server().clearRequestLog();
        form->setUsername(QStringLiteral("demo"));
        form->save();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.takeFirst().first().toBool(), true);
        const auto sent = server().requestsFor(QStringLiteral("update_profile"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().fileParts, QStringList{QStringLiteral("avatar")});
        // Uploaded: the temporary crop is gone.
        QVERIFY(!QFile::exists(png));
    }

    void passwordSheet()
    {
        AuthProvider *auth = world->app->auth();
        Preferences *prefs = world->services->preferences();
        // The demo user's sign-in is remembered (as the sign-in form does it).
        prefs->setString(RememberedLogin::kIdentifierKey, QStringLiteral("Demo"));
        prefs->setBool(RememberedLogin::kRememberKey, true);
        // The secret's name is derived from the server and the identifier, so logins for other
        // servers or accounts have entries of their own.
        const QString secret = RememberedLogin::passwordSecret(auth->serverOrigin(), QStringLiteral("Demo"));
        // waitFor() runs the event loop until the coroutine has ended, so the entry is there
        // before the sheet is used.
        QCoro::waitFor(world->credentials->write(secret, QStringLiteral("nivra-demo-2024")));

        // Declared before the sheet, which is given a pointer to it, so it is destroyed after the
        // sheet.
        SnackBarState snack;
        auto sheet = std::make_unique<PasswordSheetState>(context());
        sheet->setSnackBar(&snack);
        QSignalSpy finished(sheet.get(), &PasswordSheetState::finished);

        // An empty field sends nothing.
        sheet->setCurrentPassword(QStringLiteral("nivra-demo-2024"));
        // The new password and its repeat are still empty; the sheet stays silent and, as the
        // count below shows, sends nothing.
        sheet->submit();
        QCOMPARE(snack.shown(), false);
        // A trailing blank is a difference.
        sheet->setNewPassword(QStringLiteral("brand-new-1"));
        // Passwords are compared untrimmed, unlike the profile fields: a blank that was dropped
        // silently would give the user another password than the one typed.
        sheet->setRepeatPassword(QStringLiteral("brand-new-1 "));
        sheet->submit();
        QCOMPARE(snack.text(), QStringLiteral("رمز و تکرار آن مطابقت ندارند"));
        // Covers both submits so far, as the log has not been cleared.
        QCOMPARE(requests(QStringLiteral("change_password")), 0);

        // A refusal keeps the three fields.
        sheet->setCurrentPassword(QStringLiteral("wrong-one"));
        sheet->setRepeatPassword(QStringLiteral("brand-new-1"));
        sheet->submit();
        // The second submit falls into the running one and must add no request.
        sheet->submit();
        // `finished` is emitted for refusals too; closeRequested is the signal that tells success
        // apart.
        QVERIFY(finished.wait(20000));
        QCOMPARE(requests(QStringLiteral("change_password")), 1);
        QCOMPARE(snack.text(), QStringLiteral("رمز عبور فعلی اشتباه است"));
        QCOMPARE(sheet->currentPassword(), QStringLiteral("wrong-one"));
        QCOMPARE(sheet->newPassword(), QStringLiteral("brand-new-1"));

        // A server failure shows a Persian sentence, never an address. (The dev server's fault
        // replaces the answer of an action that ran: with the wrong password nothing changes.)
        devserver::Fault failing;
        failing.answer = devserver::Fault::Answer::HtmlError;
        failing.httpStatus = 500;
        // Used up by the next submit, so the successful one further down gets the server's real
        // answer.
        failing.times = 1;
        server().setFault(QStringLiteral("change_password"), failing);
        sheet->submit();
        QVERIFY(finished.wait(20000));
        // A running total: the refusal before and this failure.
        QCOMPARE(requests(QStringLiteral("change_password")), 2);
        QVERIFY(!snack.text().isEmpty());
        QVERIFY(!snack.text().contains(QStringLiteral("http")));
        QVERIFY(!snack.text().contains(QStringLiteral("127.0.0.1")));
        // The "-" stands in when there is no token, because contains() with an empty text is true
        // and would fail the check for the wrong reason.
        QVERIFY(!snack.text().contains(world->app->auth()->token().value_or(QStringLiteral("-"))));

        // Attached after the failures, so the count of one belongs to the successful change.
        QSignalSpy closing(sheet.get(), &PasswordSheetState::closeRequested);
        sheet->setCurrentPassword(QStringLiteral("nivra-demo-2024"));
        sheet->submit();
        // wait() asks for a new emission, so the earlier entries still in the spy do not satisfy
        // it.
        QVERIFY(finished.wait(20000));
        QCOMPARE(closing.count(), 1);
        QCOMPARE(snack.text(), QStringLiteral("رمز عبور تغییر کرد"));
        QCOMPARE(sheet->currentPassword(), QString());
        const auto stored = QCoro::waitFor(world->credentials->read(secret));
        // The remembered password follows the change. Left as it was, the next sign-in with it
        // would be refused.
        QCOMPARE(stored.second, QStringLiteral("brand-new-1"));
    }

    void passwordChangeLeavesAnotherAccountsLogin()
    {
        Preferences *prefs = world->services->preferences();
        AuthProvider *auth = world->app->auth();
        // The remembered name belongs to someone other than the signed-in user.
        prefs->setString(RememberedLogin::kIdentifierKey, QStringLiteral("kaveh"));
        prefs->setBool(RememberedLogin::kRememberKey, true);
        const QString secret = RememberedLogin::passwordSecret(auth->serverOrigin(), QStringLiteral("kaveh"));
        QCoro::waitFor(world->credentials->write(secret, QStringLiteral("nivra-sample-2024")));
        // Called on the session directly, without the sheet and the server, to test just the step
        // that updates the stored login.
        QCoro::waitFor(auth->passwordChanged(QStringLiteral("brand-new-1")));
        QCOMPARE(QCoro::waitFor(world->credentials->read(secret)).second, QStringLiteral("nivra-sample-2024"));
    }

    void deletePhraseGate_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("partial") << "حذف" << false;
        // The phrase has to be the whole text; containing it is not enough.
        QTest::newRow("phrase and a word") << "حذف شود لطفا" << false;
        // Blanks at the ends are trimmed before the comparison.
        QTest::newRow("blanks around") << "  حذف شود " << true;
    }
    void deletePhraseGate()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, enabled);
        DeleteAccountSheetState sheet(context());
        sheet.setPhrase(phrase);
        QCOMPARE(sheet.canDelete(), enabled);
        // Submitted even when canDelete() is false: the gate must hold in submit() itself and not
        // just in a disabled button.
        sheet.submit();
        // Gives a request that should not exist a moment to reach the server before it is counted.
        QTest::qWait(20);
        if (!enabled)
            QCOMPARE(requests(QStringLiteral("delete_account")), 0);
    }

    void deleteAccount()
    {
        AuthProvider *auth = world->app->auth();
        Preferences *prefs = world->services->preferences();

        // A failure leaves the user signed in. (The dev server's fault replaces the answer of an
        // action that ran, so the demo account is gone on the server afterwards.)
        {
            // The sheet, its snack bar and the spy live in this block, so they are gone before the
            // world they refer to is replaced.
            SnackBarState snack;
            DeleteAccountSheetState sheet(context());
            sheet.setSnackBar(&snack);
            sheet.setPhrase(QStringLiteral("حذف شود"));
            QSignalSpy finished(&sheet, &DeleteAccountSheetState::finished);
            devserver::Fault failing;
            // An error in the server's own format carries a message, and the snack bar must show
            // it word for word.
            failing.answer = devserver::Fault::Answer::ErrorEnvelope;
            failing.message = QStringLiteral("حذف ممکن نیست");
            failing.times = 1;
            server().setFault(QStringLiteral("delete_account"), failing);
            sheet.submit();
            QVERIFY(finished.wait(20000));
            QCOMPARE(finished.takeFirst().first().toBool(), false);
            QVERIFY(auth->signedIn());
            QCOMPARE(snack.text(), QStringLiteral("حذف ممکن نیست"));
        }

        // A fresh server and sign-in for the deletion that succeeds, remembered as the sign-in
        // form does it.
        world.reset();
        // The old world is destroyed before the new one is built, so the two never exist side by
        // side.
        world = std::make_unique<SignedInState>();
        QVERIFY(world->start());
        // Both pointers belonged to the old world and must be fetched again.
        auth = world->app->auth();
        prefs = world->services->preferences();
        prefs->setString(RememberedLogin::kIdentifierKey, QStringLiteral("demo"));
        prefs->setBool(RememberedLogin::kRememberKey, true);
        const QString secret = RememberedLogin::passwordSecret(auth->serverOrigin(), QStringLiteral("demo"));
        QCoro::waitFor(world->credentials->write(secret, QStringLiteral("nivra-demo-2024")));

        SnackBarState snack;
        DeleteAccountSheetState sheet(context());
        sheet.setSnackBar(&snack);
        sheet.setPhrase(QStringLiteral("حذف شود"));
        QSignalSpy finished(&sheet, &DeleteAccountSheetState::finished);
        server().clearRequestLog();
        sheet.submit();
        // A second tap during the deletion; one request must remain.
        sheet.submit();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.takeFirst().first().toBool(), true);
        QCOMPARE(requests(QStringLiteral("delete_account")), 1);
        QVERIFY(!auth->signedIn());
        // Identifier, flag and password all have to go, or the app would keep a login for an
        // account that no longer exists.
        QVERIFY(!prefs->getString(RememberedLogin::kIdentifierKey));
        QVERIFY(!prefs->getBool(RememberedLogin::kRememberKey));
        QCOMPARE(QCoro::waitFor(world->credentials->read(secret)).first, CredentialStore::Result::NotFound);
        // The account can no longer sign in: the server refuses the sign-in.
        server().clearRequestLog();
        // The session is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while the captures would die with the temporary lambda at the first
        // suspension.
        runDetached([](AuthProvider *provider) -> QCoro::Task<> {
            // A refused login arrives as an exception. It is swallowed here because the test reads
            // the outcome from the server's log.
            try {
                co_await provider->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024"));
            } catch (...) {
            }
        }(auth));
        // The entry appears when the request arrives, and its status stays 0 until it is answered,
        // so both are awaited. The emptiness test must come first to guard first().
        QTRY_VERIFY_WITH_TIMEOUT(!server().requestsFor(QStringLiteral("login")).isEmpty()
                                     && server().requestsFor(QStringLiteral("login")).first().status != 0,
                                 20000);
        QCOMPARE(server().requestsFor(QStringLiteral("login")).first().status, 401);
        QVERIFY(!auth->signedIn());
    }

    void picker()
    {
        FakeFilePicker dialog;
        ScreenContext withDialog = context();
        // Only this copy of the context gets the double. The dialog is declared before the picker,
        // so it outlives a picker that may be waiting for it.
        withDialog.filePicker = &dialog;
        AvatarPickerState picker(withDialog);
        QSignalSpy editor(&picker, &AvatarPickerState::editorRequested);
        QSignalSpy ended(&picker, &AvatarPickerState::dialogEnded);
        QSignalSpy picked(&picker, &AvatarPickerState::picked);

        // The camera entry opens no dialog and just explains itself in a toast.
        picker.pickFromCamera();
        QCOMPARE(dialog.opened, 0);
        QVERIFY(context().toast->message().startsWith(QStringLiteral("برای گرفتن عکس با دوربین")));

        // A second tap during the dialog does nothing; a cancel leaves the tile usable.
        picker.pickFromFiles(nullptr);
        picker.pickFromFiles(nullptr);
        QCOMPARE(dialog.opened, 1);
        // Stays true while the dialog is open, which is what blocks the second tap.
        QVERIFY(picker.picking());
        dialog.answerWith(std::nullopt);
        QVERIFY(ended.wait(5000));
        QVERIFY(!picker.picking());

        // A vanished file.
        picker.pickFromFiles(nullptr);
        // The dialog can return a path whose file has gone in the meantime; the picker checks
        // before it opens the editor.
        dialog.answerWith(QStringLiteral("/nonexistent/gone.png"));
        QVERIFY(ended.wait(5000));
        QCOMPARE(context().toast->message(), QStringLiteral("فایل پیدا نشد"));

        // An image goes to the editor; closing it keeps the sheet, a crop closes it.
        QTemporaryDir dir;
        const QString file = writeImage(dir.path(), QStringLiteral("p.png"), QImage(20, 20, QImage::Format_RGB32));
        picker.pickFromFiles(nullptr);
        dialog.answerWith(file);
        QVERIFY(editor.wait(5000));
        QCOMPARE(editor.first().first().toString(), file);
        // Still busy after the dialog has closed: the editor is part of the same pick and ends it
        // through editorEnded().
        QVERIFY(picker.picking());
        // An empty path means the editor was closed without a crop, so nothing counts as picked.
        picker.editorEnded(QString());
        QVERIFY(!picker.picking());
        QCOMPARE(picked.count(), 0);
        picker.pickFromFiles(nullptr);
        dialog.answerWith(file);
        QVERIFY(editor.wait(5000));
        // The picker passes the path on without needing the file, which is never created here.
        picker.editorEnded(QStringLiteral("/tmp/crop.png"));
        QCOMPARE(picked.count(), 1);
    }
};

// The crop model needs no server.
class TestAvatarCrop : public QObject
{
    Q_OBJECT

    // A pattern whose colour tells the pixel it came from.
    static QImage coordinatePattern(int w, int h)
    {
        // Red rises with x and green with y, from 0 to 255: at width 720, column 359 gives 359 *
        // 255 / 719 = 127. Both sides must be at least 2, or the division is by zero.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 128));
        return image;
    }

private Q_SLOTS:
    void baseScaleAndMiddle()
    {
        AvatarCropState crop;
        crop.setWindowSize(QSizeF(1280, 800));
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The middle 500x500 in white.
        for (int y = 0; y < 500; ++y)
            for (int x = 250; x < 750; ++x)
                image.setPixel(x, y, qRgb(255, 255, 255));
        crop.setImage(image);
        // The shorter side is made to fill the 360-pixel crop: 360 / 500 = 0.72.
        QCOMPARE(crop.baseScale(), 0.72);
        const QImage out = crop.renderCrop();
        QCOMPARE(out.size(), QSize(360, 360));
        QVERIFY(!out.hasAlphaChannel());
        // The white middle of 500 pixels times 0.72 is exactly 360 wide. These two points lie five
        // pixels inside the left and right edges, so a crop off centre would show blue in one of
        // them.
        QCOMPARE(QColor(out.pixel(5, 180)), QColor(Qt::white));
        QCOMPARE(QColor(out.pixel(354, 180)), QColor(Qt::white));
    }

    void inverseMap_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("rotation");
        QTest::newRow("identity") << 1.0 << QPointF() << 0.0;
        // Here the picture covers 720 * 0.5 * 0.5 = 180 pixels of the 360, so the outer points
        // test the black surround.
        QTest::newRow("half") << 0.5 << QPointF() << 0.0;
        QTest::newRow("zoomed, moved, quarter") << 2.0 << QPointF(10, -20) << std::numbers::pi / 2;
        QTest::newRow("largest, turned") << 6.0 << QPointF() << 1.0;
    }
    void inverseMap()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, offset);
        QFETCH(double, rotation);
        const QImage image = coordinatePattern(720, 720);
        // The scale at which 720 pixels fill the 360 of the output.
        const double base = 0.5;
        const QImage out = AvatarImage::render(image, 360, base, zoom, offset, rotation);
        int checked = 0;
        // Ten positions per axis, from 20 to 353, make 100 sample points.
        for (int oy = 20; oy < 360; oy += 37) {
            for (int ox = 20; ox < 360; ox += 37) {
                // Output pixel centre back to image coordinates.
                const double dx = ox + 0.5 - 180 - offset.x();
                const double dy = oy + 0.5 - 180 - offset.y();
                // Undoes the drawing in reverse order: take off centre and offset, turn back,
                // divide by the scale, add the picture's centre. In the identity row ox = 20 gives
                // -159.5 / 0.5 + 360 = 41.
                const double c = std::cos(-rotation), s = std::sin(-rotation);
                const double ix = (c * dx - s * dy) / (zoom * base) + 360;
                const double iy = (s * dx + c * dy) / (zoom * base) + 360;
                const QRgb got = out.pixel(ox, oy);
                // Within two pixels of the picture's edge the colour is a blend with the surround,
                // so nothing is claimed there. Further out it must be pure black.
                if (ix < 2 || iy < 2 || ix > 718 || iy > 718) {
                    if (ix < -2 || iy < -2 || ix > 722 || iy > 722)
                        QCOMPARE(got, qRgb(0, 0, 0));
                    continue;
                }
                // The same formula as coordinatePattern(), applied to the pixel the point falls
                // in.
                const int ex = int(std::floor(ix)) * 255 / 719;
                const int ey = int(std::floor(iy)) * 255 / 719;
                // Two steps of tolerance per channel allow for interpolation between neighbouring
                // pixels.
                QVERIFY2(std::abs(qRed(got) - ex) <= 2 && std::abs(qGreen(got) - ey) <= 2,
                         qPrintable(QStringLiteral("(%1,%2): %3,%4 vs %5,%6").arg(ox).arg(oy).arg(qRed(got)).arg(qGreen(got)).arg(ex).arg(ey)));
                ++checked;
            }
        }
        // Without this the test would pass even if no sample point fell inside the picture.
        QVERIFY(checked > 0);
    }

    void gestures()
    {
        AvatarCropState crop;
        crop.setImage(QImage(400, 400, QImage::Format_RGB32));
        // A positive amount zooms out.
        crop.scrollBy(100);
        QVERIFY(std::abs(crop.zoom() - 0.852) < 0.001);
        for (int i = 0; i < 100; ++i)
            crop.scrollBy(100);
        // Zoom must stop exactly at its lower bound of 0.5, however many steps follow.
        QCOMPARE(crop.zoom(), 0.5);
        for (int i = 0; i < 100; ++i)
            crop.wheel(QPointF(0, 120), QPointF());
        // The other direction ends at 6.0, the largest zoom.
        QCOMPARE(crop.zoom(), 6.0);
        crop.resetTransform();
        crop.toggleGrid();
        crop.rotate90();
        crop.rotate90();
        QCOMPARE(crop.rotation(), std::numbers::pi);
        crop.resetTransform();
        // The reset takes back zoom, offset and rotation but leaves the grid, which is a setting
        // of the view and not of the crop.
        QVERIFY(crop.showGrid());
        QCOMPARE(crop.rotation(), 0.0);

        // Pinch: lifting one of two pointers gives no jump; a third pointer changes nothing.
        crop.pointerDown(1, QPointF(100, 100));
        crop.pointerDown(2, QPointF(200, 100));
        // The distance between the pointers grows from 100 to 200, so the zoom doubles from 1 to
        // 2.
        crop.pointerMove(2, QPointF(300, 100));
        QCOMPARE(crop.zoom(), 2.0);
        const double zoom = crop.zoom();
        // The pinch may have moved the picture as well, so later checks compare with this value
        // and not with zero.
        const QPointF offset = crop.offset();
        crop.pointerDown(3, QPointF(50, 50));
        crop.pointerMove(3, QPointF(80, 90));
        QCOMPARE(crop.zoom(), zoom);
        QCOMPARE(crop.offset(), offset);
        crop.pointerUp(3);
        // One of the pinching pointers lifts. The other has to become the new reference for
        // dragging, or the picture would jump by its distance from the old middle.
        crop.pointerUp(1);
        QCOMPARE(crop.offset(), offset);
        // Pointer 2 goes from 300 to 310, so the picture moves by 10 and the zoom stays: one
        // pointer drags and does not scale.
        crop.pointerMove(2, QPointF(310, 100));
        QCOMPARE(crop.offset(), offset + QPointF(10, 0));
        QCOMPARE(crop.zoom(), zoom);
    }

    void exportOnce()
    {
        AvatarCropState crop;
        crop.setImage(QImage(500, 500, QImage::Format_RGB32));
        QSignalSpy exported(&crop, &AvatarCropState::exported);
        crop.confirm();
        // The first export is still running, so this call must do nothing.
        crop.confirm();
        QVERIFY(exported.wait(10000));
        // Time for a wrongly started second export to show itself.
        QTest::qWait(100);
        QCOMPARE(exported.count(), 1);
        const QString file = exported.first().first().toString();
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("avatar_cropped_")));
        // No upload follows that would take the file away, so the test removes it.
        QFile::remove(file);
    }

    // The goal is a shorter side of 2160, which is the 360-pixel crop at the largest zoom of 6.
    // Smaller pictures keep their size; larger ones come down, JPEGs in steps of an eighth and
    // PNGs to 2160 exactly.
    void decodeSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("small jpeg kept") << QSize(1200, 900) << QByteArray("jpeg") << QSize(1200, 900);
        QTest::newRow("2160 exactly") << QSize(3840, 2160) << QByteArray("png") << QSize(3840, 2160);
        // 3000 * 6/8 = 2250 is still enough, while 5/8 would give 1875.
        QTest::newRow("12 MP jpeg, 6/8") << QSize(4000, 3000) << QByteArray("jpeg") << QSize(3000, 2250);
        // 6000 * 3/8 = 2250, while 2/8 would give 1500.
        QTest::newRow("48 MP jpeg, 3/8") << QSize(8000, 6000) << QByteArray("jpeg") << QSize(3000, 2250);
        // The width is the shorter side here: 3024 * 6/8 = 2268.
        QTest::newRow("portrait jpeg") << QSize(3024, 4032) << QByteArray("jpeg") << QSize(2268, 3024);
        // The next step, 7/8 of 2300, is about 2012 and too small, so the full size stays.
        QTest::newRow("no step below full size") << QSize(2400, 2300) << QByteArray("jpeg") << QSize(2400, 2300);
        // 2160 / 3000 = 0.72, and 4000 * 0.72 = 2880.
        QTest::newRow("12 MP png, resampled") << QSize(4000, 3000) << QByteArray("png") << QSize(2880, 2160);
    }
    void decodeSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(QSize, decoded);
        QCOMPARE(AvatarImage::decodeSize(size, format), decoded);
    }

    // A large JPEG comes out at the decoder's step above the largest zoom, a large PNG at it.
    void largePicturesScaledOnDecode()
    {
        QTemporaryDir dir;
        const QString jpg = dir.path() + QStringLiteral("/big.jpg");
        const QString png = dir.path() + QStringLiteral("/big.png");
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(qRgb(40, 90, 160));
        QVERIFY(picture.save(jpg, "JPEG"));
        // The PNG is a 3000x2400 piece, so its factor is 2160 / 2400 = 0.9 and its width becomes
        // 2700.
        QVERIFY(picture.copy(0, 0, 3000, 2400).save(png, "PNG"));
        const AvatarImage::Loaded fromJpg = AvatarImage::load(jpg);
        QCOMPARE(fromJpg.image.size(), QSize(3000, 2250));
        const AvatarImage::Loaded fromPng = AvatarImage::load(png);
        QCOMPARE(fromPng.image.size(), QSize(2700, 2160));
    }

    void loads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        // 108 MP fails where the 100 MP of the 1-bit row pass, so the bound on the pixel count
        // lies between them.
        QTest::newRow("huge png") << "huge" << false;
        QTest::newRow("truncated jpeg") << "truncated" << false;
        // Header and part of the scan: decoders fill the rest with grey and report nothing.
        QTest::newRow("jpeg cut in its scan") << "cut" << false;
        // 16-bit RGBA of 8,000 x 8,000 would take 512 MB decoded: refused from the header.
        QTest::newRow("16-bit png past the decode bound") << "deep" << false;
        // 1 bit a pixel, 100 MP: 12 MB decoded, brought down a band at a time.
        QTest::newRow("1-bit png of 100 MP") << "mono" << true;
        QTest::newRow("text named png") << "text" << false;
        QTest::newRow("gif first frame") << "gif" << true;
        QTest::newRow("exif orientation 6") << "exif" << true;
    }
    void loads()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        // The default path; branches that write another format replace it.
        QString path = dir.path() + QStringLiteral("/f.png");
        if (kind == QLatin1String("huge")) {
            // 12000x9000 claimed by the header: refused by its pixel count before decoding.
            QImage small(12000, 9000, QImage::Format_Mono);
            // At one bit a pixel the 108 MP take 13.5 MB in memory, so the test can afford to
            // write a real file.
            small.fill(0);
            QVERIFY(small.save(path, "PNG"));
        } else if (kind == QLatin1String("truncated")) {
            path = dir.path() + QStringLiteral("/f.jpg");
            QByteArray jpg;
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            QImage(400, 300, QImage::Format_RGB32).save(&b, "JPEG");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 200 bytes end before the picture data begins. The file object flushes when it goes
            // out of scope at the end of this branch, before setSource() opens the path.
            f.write(jpg.left(200));
        } else if (kind == QLatin1String("cut")) {
            path = dir.path() + QStringLiteral("/f.jpg");
            QImage photo(800, 600, QImage::Format_RGB32);
            // A busy pattern makes the compressed scan long, so a cut at 60 percent falls inside
            // it and not in the header.
            for (int y = 0; y < photo.height(); ++y) {
                for (int x = 0; x < photo.width(); ++x)
                    photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 13) & 255));
            }
            QByteArray jpg;
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            QVERIFY(photo.save(&b, "JPEG"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(jpg.left(jpg.size() * 6 / 10));
            // Closed by hand because the next check reads the file within the same block.
            f.close();
            // As the decoder sees it, the cut file is a whole picture.
            QCOMPARE(QImage(path).size(), QSize(800, 600));
        } else if (kind == QLatin1String("deep")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 64 MP is below the pixel count that the 1-bit row shows to be allowed, so the
            // refusal must come from the 8 bytes each pixel takes.
            f.write(pngHeaderOnly(8000, 8000, 16, 6));
        } else if (kind == QLatin1String("mono")) {
            // Two colours of its own: the left half the first, the right half the second.
            QImage mono(10000, 10000, QImage::Format_Mono);
            mono.setColorTable({qRgb(200, 30, 30), qRgb(30, 30, 200)});
            mono.fill(0);
            // A row of 10,000 one-bit pixels is 1250 bytes. Setting the last 625 to ones gives the
            // pixels from x = 5000 on the second colour.
            for (int y = 0; y < mono.height(); ++y)
                std::memset(mono.scanLine(y) + 625, 0xFF, 625);
            QVERIFY(mono.save(path, "PNG"));
        } else if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an image at all");
        } else if (kind == QLatin1String("gif")) {
            path = dir.path() + QStringLiteral("/f.gif");
            QImage g(30, 20, QImage::Format_Indexed8);
            g.setColorTable({qRgb(255, 0, 0)});
            g.fill(0);
            // Writing GIF depends on the installed image plugins; without a writer the row is
            // skipped, not failed.
            if (!g.save(path, "GIF"))
                QSKIP("no GIF writer");
        } else {
            // A JPEG 40x20 marked "rotate 90° clockwise": upright it is 20x40.
            path = dir.path() + QStringLiteral("/f.jpg");
            QImageWriter w(path, "JPEG");
            // The writer stores the turn as a mark in the file and leaves the pixels lying, so the
            // loader has to apply it.
            w.setTransformation(QImageIOHandler::TransformationRotate90);
            QVERIFY(w.write(QImage(40, 20, QImage::Format_RGB32)));
        }
        AvatarCropState crop;
        QSignalSpy loaded(&crop, &AvatarCropState::loadChanged);
        crop.setSource(path);
        // Loading ends later than setSource(), so the state is polled until it has settled, for
        // good and bad files alike.
        QTRY_VERIFY_WITH_TIMEOUT(!crop.loading(), 20000);
        QCOMPARE(crop.ready(), ok);
        if (!ok)
            QVERIFY(crop.loadError().startsWith(QStringLiteral("بارگذاری عکس ناموفق بود: ")));
        // These two rows also check the reason: a file refused on other grounds would pass the
        // general check above.
        if (kind == QLatin1String("cut"))
            QVERIFY(crop.loadError().endsWith(QStringLiteral("فایل تصویر ناقص یا آسیب‌دیده است")));
        if (kind == QLatin1String("deep"))
            QVERIFY(crop.loadError().contains(QStringLiteral("بیش از حد بزرگ است")));
        if (kind == QLatin1String("mono")) {
            // Brought down without losing its colours or where they stand.
            QCOMPARE(crop.image().size(), QSize(2160, 2160));
            QCOMPARE(crop.image().pixel(500, 1080), qRgb(200, 30, 30));
            QCOMPARE(crop.image().pixel(1660, 1080), qRgb(30, 30, 200));
        }
        // Width and height have changed places, which shows that the mark was applied.
        if (kind == QLatin1String("exif"))
            QCOMPARE(crop.image().size(), QSize(20, 40));
        if (kind == QLatin1String("gif"))
            QCOMPARE(crop.image().size(), QSize(30, 20));
    }
};

// Written out by hand because two test objects share one process and one application object.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The results are joined with |=, so a failure in the first class is not hidden by a clean
    // second one.
    int status = 0;
    {
        // The block destroys the first test object before the second one runs.
        TestEditProfileState t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAvatarCrop t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_edit_profile_state.moc"
