/*
 * Exposes one composer sheet to QML as bindable properties and a few invokable actions. Related
 * properties share a notify signal, so a setter refreshes the values derived from it too. The view
 * binds to these, calls submit, and closes itself when closeRequested arrives, reporting back
 * through closed. Services and tab are held by guarded pointers and are not owned.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantList>

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

#include "comments_tab_state.h"
#include "data/api/api_service.h"
#include "presentation/kit/app_toast.h"

// The comment composer: a new comment on the tab's title with the four-criteria rating and the
// spoiler switch, or a reply to one comment. One post at a time; a success closes the sheet and
// reloads the comments, a failure keeps everything written.
class CommentComposerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CommentsTabState *tab READ tab WRITE setTab NOTIFY configChanged)
    Q_PROPERTY(QVariant parentCommentId READ parentCommentIdValue WRITE setParentCommentIdValue NOTIFY configChanged)
    Q_PROPERTY(QString replyToName READ replyToName WRITE setReplyToName NOTIFY configChanged)
    Q_PROPERTY(bool replyMode READ replyMode NOTIFY configChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY configChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY configChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool hasSpoiler READ hasSpoiler WRITE setHasSpoiler NOTIFY spoilerChanged)
    Q_PROPERTY(QVariantList criteria READ criteria NOTIFY ratingChanged)
    Q_PROPERTY(QStringList criteriaLabels READ criteriaLabels CONSTANT)
    Q_PROPERTY(int overall READ overall NOTIFY ratingChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    // Shown when submit finds no signed-in user; the sheet stays open.
    static inline const QString kSignInText = QStringLiteral("برای ثبت نظر ابتدا وارد حساب خود شوید");
    static inline const QString kPostedText = QStringLiteral("نظر شما ثبت شد");

    explicit CommentComposerState(QObject *parent = nullptr);

    [[nodiscard]] CommentsTabState *tab() const { return m_tab; }
    void setTab(CommentsTabState *tab);
    [[nodiscard]] QVariant parentCommentIdValue() const;
    void setParentCommentIdValue(const QVariant &value);
    [[nodiscard]] QString replyToName() const { return m_replyToName; }
    void setReplyToName(const QString &name);
    // An id below 1 counts as no reply, so run may dereference m_parentId whenever this is true.
    [[nodiscard]] bool replyMode() const { return m_parentId.has_value() && *m_parentId >= 1; }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool hasText() const { return m_hasText; }
    [[nodiscard]] bool hasSpoiler() const { return m_hasSpoiler; }
    void setHasSpoiler(bool on);
    [[nodiscard]] QVariantList criteria() const;
    [[nodiscard]] QStringList criteriaLabels() const;
    [[nodiscard]] int overall() const;
    [[nodiscard]] bool submitting() const { return m_submitting; }

    Q_INVOKABLE void setCriterion(int index, int value);
    Q_INVOKABLE void tapStar(int criterion, int star, bool rightHalf);
    Q_INVOKABLE QString summaryText(int value) const;
    Q_INVOKABLE void submit();
    // The sheet went away: a request still running ends silently.
    Q_INVOKABLE void closed() { m_closed = true; }

    // Tests without a page: the services and the title commented on.
    void setServices(ApiService *api, AppToast *toast, std::function<std::optional<qint64>()> currentUserId, qint64 titleId);

Q_SIGNALS:
    // Also covers what is derived from the parent id and name: replyMode, heading and sendLabel.
    void configChanged();
    void textChanged();
    void hasTextChanged();
    void spoilerChanged();
    // Covers both the single criteria and the overall value computed from them.
    void ratingChanged();
    void submittingChanged();
    // Only a request to the view: sent after a successful post, and when a new comment has no
    // title to go to.
    void closeRequested();
    // Follows closeRequested after a successful post, unless the sheet was already closed.
    void posted();

private:
    // Takes the text by value so the coroutine keeps its own copy while suspended.
    QCoro::Task<> run(qint64 userId, QString text);
    void setSubmitting(bool on);

    QPointer<CommentsTabState> m_tab;
    std::optional<qint64> m_parentId;
    QString m_replyToName;
    QString m_text;
    // Caches whether the trimmed text is non-empty, so submit can test it directly and setText can
    // detect a flip.
    bool m_hasText = false;
    bool m_hasSpoiler = false;
    bool m_submitting = false;
    // Nothing in the class clears this again, so a composer serves one sheet and a new sheet needs
    // a new object.
    bool m_closed = false;
    // Each value stays within 0 to 10, kept so by setCriterion.
    std::array<int, 4> m_criteria{0, 0, 0, 0};

    // False means submit refills the four fields below from the tab, if there is one.
    bool m_ownServices = false;
    QPointer<ApiService> m_api;
    QPointer<AppToast> m_toast;
    // May be empty; a missing result means nobody is signed in.
    std::function<std::optional<qint64>()> m_currentUserId;
    qint64 m_titleId = 0;
};
