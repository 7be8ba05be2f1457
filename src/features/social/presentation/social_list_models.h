#pragma once

#include "features/social/domain/social_rows.h"
#include "foundation/list_model.h"

#include <QHash>
#include <QList>

// The rows of a social list. Each list comes whole with every answer; there are no pages. An
// answer with as many rows as are shown changes only the rows that differ (a notification read
// since, a request busy), so the views keep their delegates; any other answer is a new list.
template<typename Row>
class SocialListModel : public ListModel<Row>
{
public:
    using ListModel<Row>::ListModel;

    void setRows(QList<Row> rows)
    {
        if (rows.size() != this->rowCount()) {
            this->replaceRows(std::move(rows));
            return;
        }
        for (int i = 0; i < int(rows.size()); ++i) {
            if (!(rows.at(i) == this->rowAt(i)))
                this->setRow(i, std::move(rows[i]), {});
        }
    }
    // Takes one row out; nothing when `row` is outside the list.
    void removeAt(int row) { this->removeRow(row); }

protected:
    void fetchNextPage() override {}
};

// ---- notifications ----

struct NotificationCardRow
{
    SocialRows::NotificationCard card;
    // The notification has an id: its delete icon shows.
    bool deletable = false;

    bool operator==(const NotificationCardRow &) const = default;
};

class NotificationCardModel : public SocialListModel<NotificationCardRow>
{
    Q_OBJECT

public:
    // "avatarOpens": the actor has an id, so the circle leads to a profile. "typeColor" is the
    // type's tint, "glyph" its icon.
    enum Role {
        SenderNameRole = Qt::UserRole + 1,
        VerifiedRole,
        BodyRole,
        TimeTextRole,
        HasActorRole,
        AvatarUrlRole,
        AvatarInitialRole,
        AvatarOpensRole,
        HasPictureRole,
        PictureUrlRole,
        UnreadRole,
        GlyphRole,
        TypeColorRole,
        DeletableRole,
    };
    using SocialListModel::SocialListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
};

// ---- own comments ----

// One of the user's comments as its card shows it: the numbers in Persian digits, the age
// against the screen's clock.
struct UserCommentRow
{
    QString title;
    QString year;
    QString posterUrl;
    QString comment;
    bool spoiler = false;
    // Empty when the comment has no rating.
    QString ratingText;
    QString likesText;
    QString repliesText;
    QString ageText;
    // The row names its title, so a tap opens it.
    bool opens = false;

    bool operator==(const UserCommentRow &) const = default;
};

class UserCommentModel : public SocialListModel<UserCommentRow>
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        YearRole,
        PosterUrlRole,
        CommentRole,
        SpoilerRole,
        RatingTextRole,
        LikesTextRole,
        RepliesTextRole,
        AgeTextRole,
        OpensRole,
    };
    using SocialListModel::SocialListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
};

// ---- follow requests ----

struct FollowRequestEntry
{
    // The requesting user; 0 when the row names none.
    qint64 id = 0;
    QString name;
    QString username;
    bool verified = false;
    // Only a web address; empty shows the letter.
    QString avatarUrl;
    QString avatarLetter;
    // An accept or reject of this user is on its way.
    bool busy = false;

    bool operator==(const FollowRequestEntry &) const = default;
};

class FollowRequestModel : public SocialListModel<FollowRequestEntry>
{
    Q_OBJECT

public:
    // "actionable": the row has an id, so its buttons work.
    enum Role {
        NameRole = Qt::UserRole + 1,
        UsernameRole,
        VerifiedRole,
        AvatarUrlRole,
        AvatarLetterRole,
        BusyRole,
        ActionableRole,
    };
    using SocialListModel::SocialListModel;

    // Marks every row of `userId` busy or not; only their busy role changes.
    void setBusy(qint64 userId, bool busy);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
};

// ---- advertisement slides ----

class SlideModel : public SocialListModel<SocialRows::Slide>
{
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, DescriptionRole, ImageUrlRole };
    using SocialListModel::SocialListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
};
