#pragma once

#include "features/social/presentation/social_list_state.h"
#include "data/api/server_config.h"

#include <QAbstractItemModel>
#include <QQmlEngine>

class UserCommentModel;

// The own comments screen (route "/user-comments"): the comments the signed-in user wrote on
// titles, newest first as the server sends them. A reopening shows this user's last list at once
// and replaces it silently; a tap opens the title at the comment.
class UserCommentsScreenState : public SocialListState
{
    Q_OBJECT
    QML_ELEMENT

    // One row a comment (UserCommentModel's roles).
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)

public:
    static inline const QString kSignedOut = QStringLiteral("ابتدا وارد شوید");

    explicit UserCommentsScreenState(QObject *parent = nullptr);
    ~UserCommentsScreenState() override;

    [[nodiscard]] QAbstractItemModel *rows() const;
    [[nodiscard]] UserCommentModel *rowModel() const { return m_rows; }

    // The retry button.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(int index);

    QCoro::Task<> loadComments();

protected:
    void started() override;
    void itemsReplaced() override;

private:
    [[nodiscard]] QString absolute(const QString &path) const;

    ServerConfig m_server;
    UserCommentModel *m_rows;
};
