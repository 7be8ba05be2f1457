/*
 * Runs the create-reel wizard: picks and previews a video, picks a cover, has a title chosen, and
 * posts the result. Each step leaves its choice in a member or in the title picker, and upload()
 * gathers them into one request. The picks and the upload are coroutines started detached, so they
 * can outlive the wizard: after a wait they test `self` and `m_closed` before touching a member.
 * The preview player belongs to the running pick until its file has opened, and only then replaces
 * `m_player`.
 */
#include "create_reel_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/catalogue/app_bootstrap.h"
#include "features/reels/domain/own_reel_rules.h"
#include "features/reels/presentation/reel_file_pick.h"
#include "features/reels/presentation/reel_media_player.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "foundation/signal_wait.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/media_module.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/change_channels.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Compared with the navigator's pushed route, so that a back action or a finished upload does not
// act on some other page.
const QString kRoute = QStringLiteral("/create-reel");
const QString kVideoAction = QStringLiteral("انتخاب ویدیو");
const QString kCoverAction = QStringLiteral("انتخاب کاور");
const QString kUploadAction = QStringLiteral("آپلود ویدیو");
const QString kVideoTitle = QStringLiteral("انتخاب ویدیوی ریلز");
const QString kCoverTitle = QStringLiteral("انتخاب کاور ریلز");
const QString kVideoFilter = QStringLiteral("ویدیوها (*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)");
// Spelt with the Arabic yeh, as the server's own messages spell the word.
const QString kPosted = QStringLiteral("ريل با موفقیت منتشر شد");

} // namespace

CreateReelScreenState::CreateReelScreenState(QObject *parent)
    : CreateReelScreenState(ScreenContext::current(), parent)
{
}

CreateReelScreenState::CreateReelScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_picker(new ReelTitlePicker(ReelTitlePicker::Mode::Browse, this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    QPointer<CreateReelScreenState> self(this);
    // The catalogue is looked up at each call and not kept, so one that appears later is still
    // found; without one the list is empty.
    m_picker->setSources(ctx.api(), ctx.services ? ctx.services->searchEngine() : nullptr, ctx.clock(), [self] {
        AppBootstrap *home = self ? self->screenContext().existingCatalogue() : nullptr;
        return home ? home->allMovies() : QList<Movie>();
    });
    // Gives the label a text for length 0 before a video is picked.
    m_durationText = OwnReelRules::durationText(0);
}

CreateReelScreenState::~CreateReelScreenState()
{
    // A QPointer to this object clears only in the QObject destructor, which runs later. Until
    // then this flag is what tells a callback that the wizard is going away.
    m_closed = true;
    // The handler holds a plain `this`, so it must be gone before the object is.
    BackActionInterceptor::unregisterHandler(this);
    releasePreview();
}

void CreateReelScreenState::started()
{
    m_nav = screenContext().navigation();
    BackActionInterceptor::registerHandler(this, [this] { return softBack(); });
}

void CreateReelScreenState::setUserIdValue(double id)
{
    // QML passes the id as a double: 42.0 becomes 42, while 0 or less becomes none, which makes
    // upload() ask the context for the user.
    const std::optional<qint64> value = id > 0 ? std::optional<qint64>(qint64(id)) : std::nullopt;
    if (value == m_userId)
        return;
    m_userId = value;
    Q_EMIT changed();
}

QString CreateReelScreenState::stepTitle() const
{
    switch (m_step) {
    case 0:
        return QStringLiteral("انتخاب ویدیو");
    case 1:
        return QStringLiteral("انتخاب کاور");
    case 2:
        return QStringLiteral("انتخاب فیلم/سریال");
    default:
        return QStringLiteral("جزئیات ریل");
    }
}

bool CreateReelScreenState::hasPreview() const
{
    // Both are needed: after a failed second pick the earlier file is still set but its player is
    // gone.
    return !m_videoFile.isEmpty() && m_player;
}

MediaEngine *CreateReelScreenState::engine() const
{
    // While a video is opening there is no `m_player` yet, so the view gets the pending engine.
    return m_player ? m_player->engine() : m_pendingEngine.data();
}

QString CreateReelScreenState::durationLabel() const
{
    return PersianUtils::toFaDigits(m_durationText);
}

QString CreateReelScreenState::coverSource() const
{
    return m_coverFile.isEmpty() ? QString() : QUrl::fromLocalFile(m_coverFile).toString();
}

void CreateReelScreenState::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
}

QString CreateReelScreenState::progressText() const
{
    // The sign comes before the digits: 45 gives "٪۴۵".
    return QStringLiteral("٪") + PersianUtils::toFaDigits(QString::number(m_uploadProgress));
}

QString CreateReelScreenState::overlayText() const
{
    return m_uploadProgress < 1 ? QStringLiteral("در حال آماده‌سازی...") : QStringLiteral("در حال آپلود...");
}

void CreateReelScreenState::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT changed();
}

void CreateReelScreenState::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT changed();
}

void CreateReelScreenState::releasePreview()
{
    // Moved out first, so `m_player` is already null while the old player shuts down. A second
    // call finds nothing and returns. No signal is emitted here; a caller that stays alive must
    // emit changed().
    std::unique_ptr<ReelMediaPlayer> old = std::move(m_player);
    if (!old)
        return;
    // Without this, the pause below could report back into setPlaying() of a wizard that is being
    // destroyed or is opening another video.
    if (MediaEngine *e = old->engine())
        disconnect(e, nullptr, this, nullptr);
    // Pause, stop and close; the engine goes on the next turn of the event loop.
    old->pause();
    old->release();
}

// ---- step 0: the video ----

void CreateReelScreenState::pickVideo(QQuickItem *context)
{
    // Two flags, because the pick has two phases: the dialog, which the cover pick shares, and the
    // opening of the file after the dialog has closed.
    if (m_dialogOpen || m_pickingVideo)
        return;
    runDetached(pickVideoNow(QPointer<QQuickItem>(context)));
}

// Runs one pick from dialog to preview. The new file becomes the wizard's video only at the end,
// after it has opened, so a cancelled or failed pick leaves the earlier choice in place.
QCoro::Task<> CreateReelScreenState::pickVideoNow(QPointer<QQuickItem> context)
{
    const QPointer<CreateReelScreenState> self(this);
    m_dialogOpen = true;
    auto picking = pickReelFile(screenContext().fileDialog(), kVideoTitle, QStringList{kVideoFilter}, context, kVideoAction);
    const ReelFilePick pick = co_await std::move(picking);
    const std::optional<QString> path = pick.path;
    QString failure = pick.failure;
    if (!self || m_closed)
        co_return;
    m_dialogOpen = false;
    // The dialog was cancelled: the earlier video and its preview stay untouched.
    if (failure.isEmpty() && (!path || path->isEmpty())) {
        Q_EMIT videoPickEnded();
        co_return;
    }
    // Owned by this coroutine until the pick succeeds, so every early return also frees the
    // player.
    std::unique_ptr<ReelMediaPlayer> player;
    if (failure.isEmpty()) {
        m_pickingVideo = true;
        // The old player is let go before the new engine is created, which keeps it to one preview
        // at a time.
        releasePreview();
        setPlaying(false);
        Q_EMIT changed();
        try {
            const ScreenContext &ctx = screenContext();
            MediaEngine *engine = ctx.createEngine ? ctx.createEngine() : MediaModule::instance()->createEngine();
            if (!engine)
                throw MediaEngineError(QStringLiteral("no media engine"));
            player = std::make_unique<ReelMediaPlayer>(engine);
            // Published before open(), because the view needs the engine to give it a surface, and
            // loading waits for that.
            m_pendingEngine = engine;
            Q_EMIT changed();
            // The properties go in before open() so that they already hold for this load. The
            // buffer limit is 16 * 1024 * 1024 = 16777216 bytes.
            MpvProperties properties{{QStringLiteral("demuxer-max-bytes"), QString::number(kPreviewBufferBytes)},
                                     {QStringLiteral("loop-file"), QStringLiteral("yes")},
                                     {QStringLiteral("force-seekable"), QStringLiteral("yes")}};
            co_await player->applyProperties(std::move(properties));
            if (!self || m_closed)
                co_return; // `player` goes with the frame and releases its engine
            co_await player->open(*path);
            if (!self || m_closed)
                co_return;
            // The length: reported with the load, or soon after; at most 4 s are given.
            QPointer<MediaEngine> watched = player->engine();
            QElapsedTimer waited;
            waited.start();
            // A signal may arrive while the length is still 0, so the loop checks again and waits
            // only for what is left: after such a signal at 1500 ms, 2500 ms remain. Running out
            // of time is no failure; the length then counts as 0.
            while (watched && watched->duration() <= 0 && waited.elapsed() < kDurationWaitMs) {
                const auto left = std::chrono::milliseconds(kDurationWaitMs - waited.elapsed());
                co_await signalWithin(watched.data(), &MediaEngine::durationChanged, left);
                if (!self || m_closed)
                    co_return;
            }
            // The last step of the attempt, so a failed open leaves the text that belongs to the
            // earlier file.
            m_durationText = OwnReelRules::durationText(watched ? watched->duration() : 0);
        } catch (...) {
            failure = friendlyError(std::current_exception(), kVideoAction);
            player.reset();
        }
    }
    // Repeated here because an exception jumps past the checks inside the try block.
    if (!self || m_closed)
        co_return;
    m_pickingVideo = false;
    m_pendingEngine.clear();
    if (!failure.isEmpty()) {
        // The earlier file, if any, stays the one to post; only its preview is gone.
        Q_EMIT changed();
        if (AppToast *toast = screenContext().toast)
            toast->error(failure);
        Q_EMIT videoPickEnded();
        co_return;
    }
    MediaEngine *engine = player->engine();
    connect(engine, &MediaEngine::playingChanged, this, [this, engine](bool playing) {
        // Signals from an engine that is no longer the current one are ignored, so an old preview
        // cannot change the play button of a new one.
        if (engine == this->engine())
            setPlaying(playing);
    });
    m_videoFile = *path;
    m_player = std::move(player);
    m_playing = false;
    Q_EMIT changed();
    Q_EMIT videoPickEnded();
}

void CreateReelScreenState::togglePlayPause()
{
    if (!m_player)
        return;
    // `m_playing` is not changed here; it follows the engine's playingChanged signal, so the
    // button shows what the engine really does.
    if (m_playing)
        m_player->pause();
    else
        m_player->play();
}

void CreateReelScreenState::nextFromVideo()
{
    // Asks for a file, not for a preview: with an earlier file kept after a failed pick the user
    // can still go on.
    if (m_step != 0 || m_videoFile.isEmpty())
        return;
    if (m_player)
        m_player->pause();
    setStep(1);
}

// ---- step 1: the cover ----

void CreateReelScreenState::pickCover(QQuickItem *context)
{
    if (m_dialogOpen)
        return;
    runDetached(pickCoverNow(QPointer<QQuickItem>(context)));
}

// Works like the video pick but opens nothing: the chosen path is only stored. The end signal is
// sent for a cancelled dialog too, as long as the wizard is open.
QCoro::Task<> CreateReelScreenState::pickCoverNow(QPointer<QQuickItem> context)
{
    const QPointer<CreateReelScreenState> self(this);
    m_dialogOpen = true;
    auto picking = pickReelFile(screenContext().fileDialog(), kCoverTitle, QStringList{FilePicker::imageFilter()}, context, kCoverAction);
    const ReelFilePick pick = co_await std::move(picking);
    if (!self || m_closed)
        co_return;
    m_dialogOpen = false;
    if (takeReelFilePick(pick, &m_coverFile, screenContext().toast))
        Q_EMIT changed();
    Q_EMIT coverPickEnded();
}

void CreateReelScreenState::nextFromCover()
{
    if (m_step != 1)
        return;
    // Not waited for: step 2 shows at once while the titles load. A cover is not required to get
    // there.
    runDetached(m_picker->loadCatalogue());
    setStep(2);
}

// ---- steps 2 and 3 ----

void CreateReelScreenState::confirmTitle()
{
    if (m_step == 2 && m_picker->hasSelection())
        setStep(3);
}

void CreateReelScreenState::changeTitle()
{
    if (m_step == 3)
        setStep(2);
}

void CreateReelScreenState::appBarBack()
{
    // The page stays as it is while a file dialog is open, since the pick returns to this wizard.
    if (FilePickGuard::count() > 0)
        return;
    if (m_step > 0) {
        setStep(m_step - 1);
        return;
    }
    if (m_nav)
        m_nav->pop();
}

// Returning true means the action was used up here, false leaves it to the caller. The order is:
// another route on top, an open file dialog, a step back, then the search text.
bool CreateReelScreenState::softBack()
{
    if (m_closed || !m_nav || m_nav->pushedRoute() != kRoute)
        return false;
    // Swallowed, not passed on, so that the wizard is not closed beneath its own file dialog.
    if (FilePickGuard::count() > 0)
        return true;
    if (m_step > 0) {
        setStep(m_step - 1);
        return true;
    }
    // Reached only on step 0: text still in the title search is emptied first, and the next back
    // action is passed on.
    if (!m_picker->query().isEmpty()) {
        m_picker->clearQuery();
        Q_EMIT searchFocusCleared();
        return true;
    }
    return false;
}

void CreateReelScreenState::submit()
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with this temporary lambda at the first suspension.
    runDetached([](QPointer<CreateReelScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->upload();
    }(this));
}

// Gives true only when the reel was posted. Missing choices are refused before `m_uploading` is
// set, so those exits have nothing to undo.
QCoro::Task<bool> CreateReelScreenState::upload()
{
    if (m_uploading)
        co_return false;
    AppToast *toast = screenContext().toast;
    if (m_videoFile.isEmpty()) {
        if (toast)
            toast->info(QStringLiteral("ویدیو الزامی است"));
        co_return false;
    }
    if (!m_picker->hasSelection()) {
        if (toast)
            toast->info(QStringLiteral("انتخاب فیلم/سریال الزامی است"));
        co_return false;
    }
    // The user set by the route comes first; without one it is the context's user at this moment.
    const std::optional<qint64> user = m_userId ? m_userId : screenContext().userId();
    if (!user)
        co_return false;
    const QPointer<CreateReelScreenState> self(this);
    const QPointer<ApiService> api = m_api;
    // Taken now, because the context cannot be asked any more if the wizard is gone when the
    // answer comes.
    const QPointer<ReelsEvents> reelsEvents = screenContext().reelsEvents();
    m_uploading = true;
    m_uploadProgress = 0;
    Q_EMIT changed();
    Q_EMIT progressChanged();

    QVariantMap fields{{QStringLiteral("user_id"), *user},
                       {QStringLiteral("caption"), m_caption.trimmed()},
                       {QStringLiteral("duration"), m_durationText},
                       {QStringLiteral("movie_id"), m_picker->selectedId().value_or(0)},
                       {QStringLiteral("is_published"), 1},
                       {QStringLiteral("video"), m_videoFile}};
    // Without a cover the field is left out of the request, not sent empty.
    if (!m_coverFile.isEmpty())
        fields.insert(QStringLiteral("thumbnail"), m_coverFile);
    QString failure;
    try {
        // Thrown so that a missing client ends in the same error text and toast as a failed
        // request.
        if (!api)
            throw std::runtime_error("no API client");
        // The call is its own statement: the callback's copies then end with it, not inside
        // the suspension (GCC 12 destroys some temporaries of a co_await expression twice).
        QCoro::Task<ApiService::ReelPostResult> posting = api->saveReel(fields, [self](int percent) {
            // The callback can run after the wizard has closed, hence the guard. A repeated value
            // emits nothing, and a value beyond the range is held to it: 104 becomes 100.
            if (!self || self->m_closed || percent == self->m_uploadProgress)
                return;
            self->m_uploadProgress = std::clamp(percent, 0, 100);
            Q_EMIT self->progressChanged();
        });
        co_await std::move(posting);
    } catch (...) {
        // From here on an empty `failure` stands for success.
        failure = friendlyError(std::current_exception(), kUploadAction);
    }
    if (failure.isEmpty() && reelsEvents) {
        // Every list of reels learns of the new one, whether or not the wizard is still shown.
        reelsEvents->notifyChanged();
    }
    // The wizard is gone, so no member may be touched, but the caller still gets the real outcome.
    if (!self || m_closed)
        co_return failure.isEmpty();
    m_uploading = false;
    Q_EMIT changed();
    if (!failure.isEmpty()) {
        if (AppToast *t = screenContext().toast)
            t->error(failure);
        Q_EMIT uploadFinished(false);
        co_return false;
    }
    if (AppToast *t = screenContext().toast)
        t->success(kPosted);
    Q_EMIT uploadFinished(true);
    // Asked again after the signal: if the user or a listener has moved to another page, that page
    // must not be popped.
    if (m_nav && m_nav->pushedRoute() == kRoute)
        m_nav->pop();
    co_return true;
}
