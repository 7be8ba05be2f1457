/*
 * Loads the signed-in user's favourites into a tile model and opens the chosen actor. Opening the
 * screen and reload both run loadFavorites, which checks for a user, requests the whole list
 * without paging and replaces the cards in one step. Each outcome reached while the object lives
 * clears m_loading, then emits changed and loadFinished.
 */
#include "favorite_actors_state.h"

#include "foundation/detached.h"
#include "data/api/api_service.h"
#include "features/actors/domain/actor_format.h"
#include "presentation/navigation/navigation_provider.h"

#include <QPointer>

FavoriteActorsState::FavoriteActorsState(QObject *parent)
    : ScreenState(parent)
{
}

FavoriteActorsState::~FavoriteActorsState() = default;

void FavoriteActorsState::started()
{
    // Must come before reload, which reads the user and the API from m_env.
    m_env = ActorEnvironment::from(screenContext());
    reload();
}

void FavoriteActorsState::reload()
{
    runDetached(loadFavorites());
}

QCoro::Task<> FavoriteActorsState::loadFavorites()
{
    QPointer<FavoriteActorsState> self(this);
    // The look-up function itself may be unset; that counts as signed out.
    const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
    if (!user) {
        // m_loading starts as true, so this early exit has to clear it or the screen would go on
        // showing a load.
        m_loading = false;
        m_error = kSignedOut;
        Q_EMIT changed();
        Q_EMIT loadFinished(false);
        co_return;
    }
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    QPointer<ApiService> api = m_env.api;
    try {
        if (!api)
            throw std::runtime_error("no api");
        auto task = api->getActorFavoritesFull(*user);
        const ApiService::MapList list = co_await std::move(task);
        if (!self)
            co_return;
        // Built aside and handed over whole, so a request that fails leaves the earlier cards in
        // the model.
        QList<ActorTile> cards;
        for (const auto &o : list) {
            ActorTile t;
            t.record = o.toVariantMap();
            t.id = ActorFormat::idOf(t.record.value(QStringLiteral("id")));
            const QString avatar = ActorFormat::textOf(t.record.value(QStringLiteral("avatar")));
            t.avatarUrl = api->server().absoluteMediaUrl(avatar);
            cards.append(t);
        }
        m_cards.setTiles(std::move(cards));
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT loadFinished(true);
    } catch (const std::exception &e) {
        // An exception can also arrive after the screen has closed, so the members are off limits
        // until this check.
        if (!self)
            co_return;
        m_error = ActorFormat::failureText(QString::fromUtf8(e.what()));
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT loadFinished(false);
    }
}

void FavoriteActorsState::openActor(int index)
{
    if (index < 0 || index >= m_cards.count() || !m_env.navigation)
        return;
    const qint64 id = m_cards.rowAt(index).id;
    // 0 is the default id of a tile and means there is no actor to open.
    if (id != 0)
        m_env.navigation->push(QStringLiteral("/actor"), id);
}

void FavoriteActorsState::back()
{
    if (m_env.navigation)
        m_env.navigation->pop();
}
