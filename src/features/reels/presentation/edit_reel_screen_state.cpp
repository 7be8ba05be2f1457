/*
 * Holds the form behind editing one reel: it loads the reel, lays any earlier local edit over it,
 * fills the caption and title picker, and writes the result back. The reel id has to be set before
 * started(), since setting it starts no load. Loading and picking a cover are coroutines that can
 * outlive the screen, so each checks a QPointer to it after waiting. Saving writes to the local
 * edit store first, announces the change, starts the server update detached and then leaves the
 * screen without waiting for the answer.
 */
#include "edit_reel_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "features/reels/presentation/reel_file_pick.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "foundation/detached.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QUrl>

#include <stdexcept>

namespace {

const QString kLoadAction = QStringLiteral("بارگذاری ریل");
const QString kEditCoverAction = QStringLiteral("انتخاب کاور");
const QString kUpdateAction = QStringLiteral("ویرایش ریل");
const QString kSaved = QStringLiteral("ویرایش ذخیره شد");
const QString kEditCoverTitle = QStringLiteral("انتخاب کاور ریل");

// Null when the context has no services or the services have no stores; both callers then go on
// without local edits.
ReelEditStore *editStoreOf(const ScreenContext &ctx)
{
    return ctx.services && ctx.services->stores() ? ctx.services->stores()->reelEdits() : nullptr;
}

} // namespace

EditReelScreenState::EditReelScreenState(QObject *parent)
    : EditReelScreenState(ScreenContext::current(), parent)
{
}

EditReelScreenState::EditReelScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_picker(new ReelTitlePicker(ReelTitlePicker::Mode::SearchOnly, this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_picker->setSources(ctx.api(), ctx.services ? ctx.services->searchEngine() : nullptr, ctx.clock(), {});
}

EditReelScreenState::~EditReelScreenState()
{
    // A QPointer is cleared only in ~QObject, which runs after this body, so the flag covers the
    // stretch in between for coroutines that test `!self || m_closed`.
    m_closed = true;
}

void EditReelScreenState::setReelIdValue(double id)
{
    // QML passes numbers as double. Zero, negatives and NaN fail `id > 0` and become 0, and
    // fractions are cut: -3 gives 0, 12.9 gives 12. loadReel() answers 0 with kNotFound and asks
    // no server.
    const qint64 value = id > 0 ? qint64(id) : 0;
    if (value == m_reelId)
        return;
    m_reelId = value;
    Q_EMIT changed();
}

void EditReelScreenState::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
}

QString EditReelScreenState::coverSource() const
{
    // The order decides what the box shows: a file picked now, then the local cover of an earlier
    // edit, then the server's picture. coverIsLocal() tests the same first two sources, so the two
    // must change together.
    if (!m_coverFile.isEmpty())
        return QUrl::fromLocalFile(m_coverFile).toString();
    if (!m_reel)
        return {};
    const QString local = ReelRecord::coverOverride(*m_reel);
    if (!local.isEmpty())
        return QUrl::fromLocalFile(local).toString();
    // `thumbnail`, else `cover` (the edit screen does not read `thumbnail_url`).
    for (const char *key : {"thumbnail", "cover"}) {
        const QJsonValue v = m_reel->value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty())
            return ReelRecord::absoluteUrl(m_server, v.toString());
    }
    return {};
}

bool EditReelScreenState::coverIsLocal() const
{
    return !m_coverFile.isEmpty() || (m_reel && !ReelRecord::coverOverride(*m_reel).isEmpty());
}

void EditReelScreenState::started()
{
    m_nav = screenContext().navigation();
    runDetached(loadReel());
}

void EditReelScreenState::retry()
{
    runDetached(loadReel());
}

// Asks for the reel by id, then searches the user's own list. Failures of either request are
// swallowed and end as nullopt; only a missing API client throws, and loadReel() turns that into
// an error text.
QCoro::Task<std::optional<QJsonObject>> EditReelScreenState::fetchReel()
{
    const QPointer<EditReelScreenState> self(this);
    const QPointer<ApiService> api = m_api;
    const qint64 id = m_reelId;
    if (!api)
        throw std::runtime_error("no API client");
    QJsonObject found;
    try {
        found = co_await api->getReelById(id);
    } catch (...) {
        found = {};
    }
    // The members are out of reach once the screen is gone, so this test comes before
    // screenContext() is read again.
    if (!self)
        co_return std::nullopt;
    if (!found.isEmpty())
        co_return found;
    // Not returned by itself (unpublished, or a server that hides it): the user's own list.
    const std::optional<qint64> user = screenContext().userId();
    if (!user || !api)
        co_return std::nullopt;
    try {
        const QList<QJsonObject> own = co_await api->getUserReels(*user);
        for (const QJsonObject &r : own) {
            if (ReelRecord::idOf(r) == id)
                co_return r;
        }
    } catch (...) {
        // Counted as not found.
    }
    co_return std::nullopt;
}

QCoro::Task<> EditReelScreenState::loadReel()
{
    const QPointer<EditReelScreenState> self(this);
    // Without an id nothing is requested, but loadFinished still goes out, so a listener is not
    // left waiting.
    if (m_reelId <= 0) {
        m_loading = false;
        m_error = kNotFound;
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    m_loading = true;
    // Clearing the error before a retry is no opening for a save: canSave() also needs m_loading
    // to be false.
    m_error.clear();
    Q_EMIT changed();
    std::optional<QJsonObject> reel;
    QString failure;
    try {
        reel = co_await fetchReel();
    } catch (...) {
        failure = friendlyError(std::current_exception(), kLoadAction);
    }
    if (!self || m_closed)
        co_return;
    m_loading = false;
    if (!failure.isEmpty()) {
        m_error = failure;
    } else if (!reel || reel->isEmpty()) {
        m_error = kNotFound;
    } else {
        ReelEditStore *store = editStoreOf(screenContext());
        // overlayList() takes a list, so the one reel is wrapped and the first element read back.
        // The form thus starts from the user's last local edit, even where the server still has
        // the older values.
        const QList<QJsonObject> overlaid = store ? store->overlayList({*reel}) : QList<QJsonObject>{*reel};
        m_reel = overlaid.first();
        setCaption(ReelRecord::caption(*m_reel));
        // A missing or non-positive title id leaves the picker as it is.
        if (const auto movie = ReelRecord::movieId(*m_reel); movie && *movie > 0)
            m_picker->select(*movie, ReelRecord::movieTitle(*m_reel));
    }
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

void EditReelScreenState::pickCover(QQuickItem *context)
{
    runDetached(pick(QPointer<QQuickItem>(context)));
}

QCoro::Task<> EditReelScreenState::pick(QPointer<QQuickItem> context)
{
    const QPointer<EditReelScreenState> self(this);
    auto picking = pickReelFile(screenContext().fileDialog(), kEditCoverTitle, QStringList{FilePicker::imageFilter()}, context, kEditCoverAction);
    const ReelFilePick pick = co_await std::move(picking);
    if (!self || m_closed)
        co_return;
    // The cover properties notify through changed(), so it is sent when the pick was taken into
    // m_coverFile; coverPickEnded follows either way.
    if (takeReelFilePick(pick, &m_coverFile, screenContext().toast))
        Q_EMIT changed();
    Q_EMIT coverPickEnded();
}

void EditReelScreenState::save()
{
    // The screen is passed as a parameter because parameters are copied into the coroutine's
    // frame, while a capture would die with the lambda object at the end of this statement.
    runDetached([](QPointer<EditReelScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->saveEdit();
    }(this));
}

QCoro::Task<bool> EditReelScreenState::saveEdit()
{
    const QPointer<EditReelScreenState> self(this);
    const std::optional<qint64> user = screenContext().userId();
    if (m_reelId <= 0 || !user || !canSave())
        co_return false;
    // canSave() is false from here on, so a second tap during the save returns at the check above.
    m_saving = true;
    Q_EMIT changed();

    const QString reelKey = QString::number(m_reelId);
    const QString caption = m_caption.trimmed();
    // 0 stands for no linked title, both in the local edit and in the server update.
    const qint64 movieId = m_picker->selectedId().value_or(0);
    const QString movieTitle = m_picker->hasSelection() ? m_picker->selectedTitle() : QString();
    // nullopt says that no cover was picked in this session, which keeps it apart from a path.
    const std::optional<QString> cover = m_coverFile.isEmpty() ? std::nullopt : std::optional<QString>(m_coverFile);
    if (ReelEditStore *store = editStoreOf(screenContext()))
        store->applyEdit(reelKey, caption, cover, movieId, movieTitle);
    if (ReelsEvents *events = screenContext().reelsEvents())
        events->notifyChanged();

    // The server is told behind the closed screen; its refusal is told, the local edit stays.
    runDetached([](QPointer<ApiService> api, QPointer<AppToast> toast, QString text, qint64 title, qint64 reel,
                   QString thumbnail, qint64 userId) -> QCoro::Task<> {
        try {
            if (!api)
                throw std::runtime_error("no API client");
            co_await api->updateReel(text, title, reel, thumbnail, userId);
        } catch (...) {
            if (toast)
                toast->error(friendlyError(std::current_exception(), kUpdateAction));
        }
    }(m_api, QPointer<AppToast>(screenContext().toast), caption, movieId, m_reelId, m_coverFile, *user));

    // The signals and the change notice above run other code, which may have closed the screen.
    // The edit is already stored by then, so the result is still true.
    if (!self || m_closed)
        co_return true;
    m_saving = false;
    Q_EMIT changed();
    if (AppToast *toast = screenContext().toast)
        toast->success(kSaved);
    Q_EMIT saved();
    if (m_nav)
        m_nav->pop();
    co_return true;
}

void EditReelScreenState::close()
{
    // The screen stays while a file pick is counted as running.
    if (FilePickGuard::count() > 0)
        return;
    if (m_nav)
        m_nav->pop();
}
