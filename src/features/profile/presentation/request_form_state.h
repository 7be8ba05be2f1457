#pragma once

#include "presentation/shell/screen_state.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

// The title request form of the own profile: the user asks the service to add a movie or a
// series. It holds what is typed while its sheet is open and sends it with "create_request";
// a success closes the sheet, a failure keeps everything typed for another try. One request at
// a time; a sheet closed while its request runs hears nothing of the answer.
class RequestFormState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY yearChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // "movie" or "series".
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    static inline const QString kMovie = QStringLiteral("movie");
    static inline const QString kSeries = QStringLiteral("series");

    explicit RequestFormState(QObject *parent = nullptr);
    // Tests hand in their own services, toast and signed-in user.
    explicit RequestFormState(ScreenContext context, QObject *parent = nullptr);
    ~RequestFormState() override;

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString year() const { return m_year; }
    void setYear(const QString &year);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &description);
    [[nodiscard]] QString type() const { return m_type; }
    // Anything but "movie" and "series" is ignored.
    void setType(const QString &type);
    [[nodiscard]] bool sending() const { return m_sending; }

    // Sends the request unless the title is blank or one is already on its way.
    Q_INVOKABLE void submit();
    // The sheet went away: a request still running ends without a word.
    Q_INVOKABLE void closed() { m_closed = true; }

Q_SIGNALS:
    void titleChanged();
    void yearChanged();
    void descriptionChanged();
    void typeChanged();
    void sendingChanged();
    // The sheet should close (the request was taken).
    void closeRequested();

private:
    QCoro::Task<> send(QString title, QString type, QString description, QString year);
    void setSending(bool sending);

    QString m_title;
    QString m_year;
    QString m_description;
    QString m_type = kMovie;
    bool m_sending = false;
    bool m_closed = false;
};
