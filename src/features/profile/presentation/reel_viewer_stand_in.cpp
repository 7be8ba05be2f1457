/*
 * Pushes the "/reels" route with a target holding only the id of the reel at the given index; a
 * null navigation, an index outside the list or an unusable id pushes nothing.
 */
#include "reel_viewer_stand_in.h"

#include "data/models/route_args.h"
#include "features/profile/domain/public_profile_rules.h"
#include "presentation/navigation/navigation_provider.h"

void showReelViewer(NavigationProvider *navigation, const QList<QJsonObject> &reels, int index)
{
    if (!navigation || index < 0 || index >= reels.size())
        return;
    const std::optional<qint64> id = PublicProfileRules::idOf(reels.at(index).value(QStringLiteral("id")));
    if (!id || *id <= 0)
        return;
    ReelsOpenTarget target;
    target.reelId = *id;
    navigation->push(QStringLiteral("/reels"), QVariant::fromValue(target));
}
