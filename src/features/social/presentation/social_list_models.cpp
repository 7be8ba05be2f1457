/*
 * Exposes four row types to QML as list models, one role for each value a delegate reads. In each
 * model data() picks the field for a role, and roleNames() gives that role the name QML binds to,
 * so a new role needs an entry in both. The rows come from rowAt() and rowCount(), and the values
 * are handed out as stored, apart from a few flags worked out on the spot. Only FollowRequestModel
 * changes a row here, through setBusy().
 */
#include "social_list_models.h"

// ---- notifications ----

QVariant NotificationCardModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row past the end gives an empty QVariant. The check must come first,
    // as rowAt() is called with the row unchecked.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const NotificationCardRow &row = rowAt(index.row());
    const SocialRows::NotificationCard &c = row.card;
    switch (role) {
    case SenderNameRole:
        return c.senderName;
    case VerifiedRole:
        return c.verified;
    case BodyRole:
        return c.body;
    case TimeTextRole:
        return c.timeText;
    case HasActorRole:
        return c.hasActor;
    case AvatarUrlRole:
        return c.avatarUrl;
    case AvatarInitialRole:
        return c.avatarInitial;
    case AvatarOpensRole:
        // The delegate learns only whether the actor has an id, not the id itself.
        return c.actorId.has_value();
    case HasPictureRole:
        return c.hasPicture;
    case PictureUrlRole:
        return c.pictureUrl;
    case UnreadRole:
        return c.unread;
    case GlyphRole:
        return c.look.glyph;
    // QML sees this as "typeColor", while the maps of NotificationsScreenState::cards() call the
    // same value "color"; a delegate can't switch between the two without a rename.
    case TypeColorRole:
        return c.look.color;
    case DeletableRole:
        // Read from the row, not the card: NotificationCardRow keeps this flag beside the card it
        // wraps.
        return row.deletable;
    default:
        return {};
    }
}

// These strings are what delegates bind to. The compiler does not check them against the QML, so a
// rename here has to be made there too.
QHash<int, QByteArray> NotificationCardModel::roleNames() const
{
    return {{SenderNameRole, "senderName"},   {VerifiedRole, "verified"},         {BodyRole, "body"},
            {TimeTextRole, "timeText"},       {HasActorRole, "hasActor"},         {AvatarUrlRole, "avatarUrl"},
            {AvatarInitialRole, "avatarInitial"}, {AvatarOpensRole, "avatarOpens"}, {HasPictureRole, "hasPicture"},
            {PictureUrlRole, "pictureUrl"},   {UnreadRole, "unread"},             {GlyphRole, "glyph"},
            {TypeColorRole, "typeColor"},     {DeletableRole, "deletable"}};
}

// ---- own comments ----

QVariant UserCommentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // A reference into the model's rows, used only within this call; each value is copied into the
    // returned QVariant.
    const UserCommentRow &row = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case YearRole:
        return row.year;
    case PosterUrlRole:
        return row.posterUrl;
    case CommentRole:
        return row.comment;
    case SpoilerRole:
        return row.spoiler;
    case RatingTextRole:
        return row.ratingText;
    case LikesTextRole:
        return row.likesText;
    case RepliesTextRole:
        return row.repliesText;
    case AgeTextRole:
        return row.ageText;
    case OpensRole:
        return row.opens;
    default:
        return {};
    }
}

// Covers the same ten roles as the switch in data(); one left out here could not be reached by
// name from a delegate.
QHash<int, QByteArray> UserCommentModel::roleNames() const
{
    return {{TitleRole, "title"},           {YearRole, "year"},           {PosterUrlRole, "posterUrl"},
            {CommentRole, "comment"},       {SpoilerRole, "spoiler"},     {RatingTextRole, "ratingText"},
            {LikesTextRole, "likesText"},   {RepliesTextRole, "repliesText"}, {AgeTextRole, "ageText"},
            {OpensRole, "opens"}};
}

// ---- follow requests ----

void FollowRequestModel::setBusy(qint64 userId, bool busy)
{
    // Walks the whole list without stopping at a match, so every row with this id gets the same
    // state. An id that is not in the list changes nothing.
    for (int i = 0; i < rowCount(); ++i) {
        const FollowRequestEntry &entry = rowAt(i);
        // Rows already in the wanted state are skipped, so a repeated call does not reach
        // setRow().
        if (entry.id != userId || entry.busy == busy)
            continue;
        // The row is only readable through rowAt(), so a copy is changed and handed back to
        // setRow().
        FollowRequestEntry changed = entry;
        changed.busy = busy;
        // Names BusyRole alone as changed, since the other fields are copied as they were.
        setRow(i, std::move(changed), {BusyRole});
    }
}

QVariant FollowRequestModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FollowRequestEntry &row = rowAt(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case UsernameRole:
        return row.username;
    case VerifiedRole:
        return row.verified;
    case AvatarUrlRole:
        return row.avatarUrl;
    case AvatarLetterRole:
        return row.avatarLetter;
    case BusyRole:
        return row.busy;
    case ActionableRole:
        // Worked out from the id, so a row with id 0 or below is never actionable, whatever its
        // busy flag says.
        return row.id > 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> FollowRequestModel::roleNames() const
{
    return {{NameRole, "name"},         {UsernameRole, "username"},         {VerifiedRole, "verified"},
            {AvatarUrlRole, "avatarUrl"}, {AvatarLetterRole, "avatarLetter"}, {BusyRole, "busy"},
            {ActionableRole, "actionable"}};
}

// ---- advertisement slides ----

QVariant SlideModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The row is the SocialRows::Slide itself, with no wrapper or extra flags around it.
    const SocialRows::Slide &slide = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return slide.title;
    case DescriptionRole:
        return slide.description;
    case ImageUrlRole:
        return slide.imageUrl;
    default:
        return {};
    }
}

QHash<int, QByteArray> SlideModel::roleNames() const
{
    return {{TitleRole, "title"}, {DescriptionRole, "description"}, {ImageUrlRole, "imageUrl"}};
}
