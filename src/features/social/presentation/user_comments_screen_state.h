#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;
class ScreenCache;

// The own comments screen (route "/user-comments"): the comments the signed-in user wrote on
// titles, newest first as the server sends them. A reopening shows this user's last list at once
// and replaces it silently; a tap opens the title at the comment.
class UserCommentsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map a row: title, year, posterUrl, comment, spoiler, ratingText, likesText,
    // repliesText, ageText, opens.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    static inline const QString kSignedOut = QStringLiteral("ابتدا وارد شوید");

    explicit UserCommentsScreenState(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] int count() const { return int(m_comments.size()); }

    // The retry button.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadComments();

Q_SIGNALS:
    void changed();
    void loadFinished();

protected:
    void started() override;

private:
    [[nodiscard]] QString cacheKey() const;
    [[nodiscard]] QString absolute(const QString &path) const;

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ScreenCache *m_cache = nullptr;
    ServerConfig m_server;

    QList<QJsonObject> m_comments;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
};
