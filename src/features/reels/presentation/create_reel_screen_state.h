#pragma once

#include "presentation/media/media_engine.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "presentation/shell/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class NavigationProvider;
class ReelMediaPlayer;

// The create-reel wizard ("/create-reel", optionally with the user id to post as): four steps on
// one page (0 video, 1 cover, 2 title, 3 details) and one multipart upload that streams the
// files from disk and reports its progress.
//
// Only files picked in the system's dialogs are previewed or sent. One preview player exists at
// a time: a new pick hands the old one to a background release first, and leaving the wizard
// releases the last. The upload's outcome is told truthfully: an answer that is no envelope is
// a failure (the wizard keeps every choice); a posted reel always raises ReelsEvents, also when
// the wizard closed meanwhile, while its toast shows only on a wizard still shown.
class CreateReelScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Set by the route: the user to post as (0: the signed-in user at the time of posting).
    Q_PROPERTY(double userId READ userIdValue WRITE setUserIdValue NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY changed)
    Q_PROPERTY(bool pickingVideo READ pickingVideo NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(MediaEngine *engine READ engine NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    // The video's length in Persian digits ("۱:۰۵").
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY changed)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY changed)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(int uploadProgress READ uploadProgress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString overlayText READ overlayText NOTIFY progressChanged)
    Q_PROPERTY(ReelTitlePicker *picker READ picker CONSTANT)

public:
    static constexpr qint64 kDurationWaitMs = 4000;
    static constexpr qint64 kPreviewBufferBytes = 16 * 1024 * 1024;

    explicit CreateReelScreenState(QObject *parent = nullptr);
    explicit CreateReelScreenState(ScreenContext context, QObject *parent = nullptr);
    ~CreateReelScreenState() override;

    [[nodiscard]] double userIdValue() const { return m_userId ? double(*m_userId) : 0; }
    void setUserIdValue(double id);
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] QString stepTitle() const;
    [[nodiscard]] bool pickingVideo() const { return m_pickingVideo; }
    [[nodiscard]] bool hasVideo() const { return !m_videoFile.isEmpty(); }
    [[nodiscard]] bool hasPreview() const;
    [[nodiscard]] MediaEngine *engine() const;
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] QString durationText() const { return m_durationText; }
    [[nodiscard]] QString durationLabel() const;
    [[nodiscard]] QString videoFile() const { return m_videoFile; }
    [[nodiscard]] bool hasCover() const { return !m_coverFile.isEmpty(); }
    [[nodiscard]] QString coverFile() const { return m_coverFile; }
    [[nodiscard]] QString coverSource() const;
    [[nodiscard]] QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    [[nodiscard]] bool uploading() const { return m_uploading; }
    [[nodiscard]] int uploadProgress() const { return m_uploadProgress; }
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QString overlayText() const;
    [[nodiscard]] ReelTitlePicker *picker() const { return m_picker; }

    // Step 0: the video dialog, then the preview. `context`: an item of the window.
    Q_INVOKABLE void pickVideo(QQuickItem *context);
    Q_INVOKABLE void togglePlayPause();
    // Step 0's "بعدی": the preview pauses.
    Q_INVOKABLE void nextFromVideo();
    // Step 1: the image dialog.
    Q_INVOKABLE void pickCover(QQuickItem *context);
    // Step 1's "بعدی": the catalogue starts loading.
    Q_INVOKABLE void nextFromCover();
    // Step 2's "تایید و ادامه" (only with a title chosen).
    Q_INVOKABLE void confirmTitle();
    // The chosen-title chip's "تغییر" on step 3.
    Q_INVOKABLE void changeTitle();
    // The app bar's back button: a step back, or out on step 0.
    Q_INVOKABLE void appBarBack();
    // "انتشار ریل".
    Q_INVOKABLE void submit();
    // What Escape and the mouse back button do here; true when the wizard took the action.
    bool softBack();

    QCoro::Task<> pickVideoNow(QPointer<QQuickItem> context);
    QCoro::Task<> pickCoverNow(QPointer<QQuickItem> context);
    QCoro::Task<bool> upload();

Q_SIGNALS:
    void changed();
    void captionChanged();
    void progressChanged();
    // The search field loses keyboard focus (a back action emptied it).
    void searchFocusCleared();
    // Tests wait on these.
    void videoPickEnded();
    void coverPickEnded();
    void uploadFinished(bool ok);

protected:
    void started() override;

private:
    void releasePreview();
    void setStep(int step);
    void setPlaying(bool playing);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ReelTitlePicker *m_picker;
    std::optional<qint64> m_userId;
    int m_step = 0;
    QString m_videoFile;
    std::unique_ptr<ReelMediaPlayer> m_player;
    // The engine of a video still being opened: the preview's view draws it (hidden under the
    // skeleton) from the start, since a video engine loads only once it has a surface.
    QPointer<MediaEngine> m_pendingEngine;
    bool m_playing = false;
    bool m_pickingVideo = false;
    bool m_dialogOpen = false;
    QString m_durationText;
    QString m_coverFile;
    QString m_caption;
    bool m_uploading = false;
    int m_uploadProgress = 0;
    bool m_closed = false;
};
