#pragma once

#include "data/api/server_config.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "presentation/shell/screen_state.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// The edit-reel screen ("/edit-reel" with the reel's id): the caption, the linked title and the
// cover of one of the user's reels. Saving is local first: the edit goes into the reels' edit
// store and shows at once in every list that lays it over the server's (the feed, the manage
// list), the screen closes, and the server is told behind it. When the server refuses or the
// update fails, an error toast says so; the local edit stays, so nothing typed is lost here.
//
// From the load-error state the save is disabled: an empty form never replaces the reel's
// caption and title.
class EditReelScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // Set by the route: the reel's id (0: none).
    Q_PROPERTY(double reelId READ reelIdValue WRITE setReelIdValue NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    // What the cover box shows: a picked or earlier local file (a file URL) or the server's
    // cover; `coverIsLocal` tells which.
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY changed)
    Q_PROPERTY(bool coverIsLocal READ coverIsLocal NOTIFY changed)
    Q_PROPERTY(ReelTitlePicker *picker READ picker CONSTANT)

public:
    static inline const QString kNotFound = QStringLiteral("ریل موردنظر یافت نشد");

    explicit EditReelScreenState(QObject *parent = nullptr);
    explicit EditReelScreenState(ScreenContext context, QObject *parent = nullptr);
    ~EditReelScreenState() override;

    [[nodiscard]] double reelIdValue() const { return double(m_reelId); }
    void setReelIdValue(double id);
    [[nodiscard]] qint64 reelId() const { return m_reelId; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool canSave() const { return !m_saving && !m_loading && m_error.isEmpty() && m_reel.has_value(); }
    [[nodiscard]] QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    [[nodiscard]] QString coverSource() const;
    [[nodiscard]] bool coverIsLocal() const;
    [[nodiscard]] ReelTitlePicker *picker() const { return m_picker; }
    [[nodiscard]] std::optional<QJsonObject> reel() const { return m_reel; }
    [[nodiscard]] QString pickedCover() const { return m_coverFile; }

    // "تلاش مجدد".
    Q_INVOKABLE void retry();
    // A tap on the cover box: the image dialog. `context`: an item of the window.
    Q_INVOKABLE void pickCover(QQuickItem *context);
    // "ذخیره".
    Q_INVOKABLE void save();
    // "انصراف" and the error state's close button.
    Q_INVOKABLE void close();

    QCoro::Task<> loadReel();
    QCoro::Task<bool> saveEdit();

Q_SIGNALS:
    void changed();
    void captionChanged();
    // Tests wait on these.
    void loadFinished();
    void saved();
    void coverPickEnded();

protected:
    void started() override;

private:
    QCoro::Task<> pick(QPointer<QQuickItem> context);
    QCoro::Task<std::optional<QJsonObject>> fetchReel();

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;
    ReelTitlePicker *m_picker;
    qint64 m_reelId = 0;
    std::optional<QJsonObject> m_reel;
    bool m_loading = true;
    QString m_error;
    bool m_saving = false;
    QString m_caption;
    QString m_coverFile;
    bool m_closed = false;
};
