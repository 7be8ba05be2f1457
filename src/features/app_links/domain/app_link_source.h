#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// Where app links come from: the link the program was started with, and links that arrive
// while it runs (handed over by a second start, or by the system).
class AppLinkSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppLinkSource() override = default;

    // The launch link, or nothing. Throws std::exception when it cannot be read.
    virtual QCoro::Task<std::optional<QString>> launchLink() = 0;

Q_SIGNALS:
    // A later link, as text.
    void linkArrived(const QString &link);
    // The delivery of later links failed once; it goes on.
    void streamFailed(const QString &error);
};

// A source with a fixed launch link and no later links of its own (tests, and an app that
// does not claim the single-instance channel).
class FixedAppLinkSource : public AppLinkSource
{
    Q_OBJECT

public:
    explicit FixedAppLinkSource(std::optional<QString> launch, QObject *parent = nullptr)
        : AppLinkSource(parent)
        , m_launch(std::move(launch))
    {
    }
    QCoro::Task<std::optional<QString>> launchLink() override { co_return m_launch; }

private:
    std::optional<QString> m_launch;
};
