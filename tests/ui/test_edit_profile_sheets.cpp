// The profile form's password and delete-account sheets as the form opens them: each comes up
// whole, inside the window, with its fields, and leaves nothing behind when it closes.

#include "presentation/navigation/navigation_provider.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Drives the edit-profile screen in a real window and checks its pop-up sheets from opening to
// teardown. Before each test a signed-in app is started and taken to the edit-profile route; the
// test then builds its own screen and calls the QML methods on it by name. Sheets and their fields
// are looked up by object name, so a lookup that starts to fail after closing shows that the body
// was destroyed and not merely hidden. Opening and closing take time, so those states are polled
// rather than read once.
class TestEditProfileSheets : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    // Searches under the screen's root first and falls back to the window's content item, for
    // objects that are not found below the root. Null means that neither search found the name.
    static QObject *named(const QmlScreen &screen, const QString &name)
    {
        if (QObject *o = findObject(screen.root(), name))
            return o;
        return findObject(screen.view()->contentItem(), name);
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    void init()
    {
        // Built anew for each test and each data row, so no navigation state carries over. A
        // failed start returns here, before the navigation is touched.
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        app->nav()->setCurrentIndex(3);
        app->nav()->push(QStringLiteral("/edit-profile"));
    }
    void cleanup() { app.reset(); }

    // Each sheet's body loads as it opens: the card must grow to hold it and stay on screen.
    void sheetOpensWhole_data()
    {
        // The method called on the screen's root, the sheet's object name, and the items its body
        // must hold. The list must not be empty: its first entry also serves to check that the
        // body is gone.
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("password") << QStringLiteral("openPasswordSheet") << QStringLiteral("passwordSheet")
                                  << QStringList{QStringLiteral("passwordCurrent"), QStringLiteral("passwordNew"),
                                                 QStringLiteral("passwordRepeat"), QStringLiteral("passwordSubmit")};
        QTest::newRow("delete account") << QStringLiteral("openDeleteSheet") << QStringLiteral("deleteSheet")
                                        << QStringList{QStringLiteral("deletePhrase"), QStringLiteral("deleteSubmit")};
        QTest::newRow("avatar picker") << QStringLiteral("pickAvatar") << QStringLiteral("avatarPickerSheet")
                                       << QStringList{QStringLiteral("avatarCameraTile"), QStringLiteral("avatarFileTile")};
    }
    void sheetOpensWhole()
    {
        QFETCH(QString, open);
        QFETCH(QString, sheet);
        QFETCH(QStringList, fields);

        QmlScreen screen(QStringLiteral("EditProfileScreen"), {}, {1280, 800});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        QVERIFY(QMetaObject::invokeMethod(screen.root(), open.toLatin1().constData()));
        QObject *popup = named(screen, sheet);
        QVERIFY(popup);
        // A popup's `opened` turns true only when its enter transition has ended, so the geometry
        // below is read at rest.
        QTRY_VERIFY(popup->property("opened").toBool());
        for (const QString &field : fields) {
            auto *item = qobject_cast<QQuickItem *>(named(screen, field));
            QVERIFY2(item, qPrintable(field));
            QTRY_VERIFY2(item->isVisible() && item->height() > 0, qPrintable(field));
            // Wholly inside the window once the sheet has come up.
            QTRY_VERIFY2(item->mapToScene(QPointF(0, item->height())).y() <= screen.view()->height() + 0.5, qPrintable(field));
            QVERIFY2(item->mapToScene(QPointF(0, 0)).y() >= 0, qPrintable(field));
        }
        // The sheet must sit flush with the bottom edge: in a window 800 high, a sheet 420 high
        // needs y = 380.
        const double y = popup->property("y").toDouble();
        const double height = popup->property("height").toDouble();
        QVERIFY(height > 150);
        QCOMPARE(y + height, double(screen.view()->height()));

        QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(!named(screen, fields.first()));
    }

    // The crop editor shows a picked photo: its body is made when it opens with a path.
    void editorShowsThePhoto()
    {
        // Declared before the screen, so it is destroyed after it and the photo stays on disk
        // while the screen exists.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(path));

        QmlScreen screen(QStringLiteral("EditProfileScreen"), {}, {1280, 800});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        // As the picker opens it: from the open picker sheet.
        QVERIFY(QMetaObject::invokeMethod(screen.root(), "pickAvatar"));
        QObject *picker = named(screen, QStringLiteral("avatarPickerSheet"));
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("opened").toBool());
        QObject *editor = named(screen, QStringLiteral("avatarEditor"));
        QVERIFY(editor);
        // Untyped QML parameters are matched as QVariant, so the path is passed as one; the
        // invalid second QVariant arrives as undefined.
        QVERIFY(QMetaObject::invokeMethod(editor, "openFor", Q_ARG(QVariant, path), Q_ARG(QVariant, QVariant())));
        QQuickItem *view = nullptr;
        QTRY_VERIFY((view = qobject_cast<QQuickItem *>(named(screen, QStringLiteral("avatarCropView")))));
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->width(), double(screen.view()->width()));
        QVERIFY(QMetaObject::invokeMethod(editor, "finish", Q_ARG(QVariant, QString())));
        QTRY_VERIFY(!named(screen, QStringLiteral("avatarCropView")));
    }
};

QTEST_MAIN(TestEditProfileSheets)
#include "test_edit_profile_sheets.moc"
