#pragma once

#include "data/api/api_exception.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTest>

#include <memory>
#include <optional>

// How a task ended. QCoro 0.8's waitFor() never returns when the task throws, so tests that
// expect failures run tasks through these helpers instead of nivra::test::await().
template<typename T>
struct Settled
{
    bool done = false;
    std::optional<T> value;
    QString apiError; // the ApiException message
    QString otherError; // what() of any other failure
    bool transportError = false;

    [[nodiscard]] bool failed() const { return !apiError.isEmpty() || !otherError.isEmpty(); }
};

template<>
struct Settled<void>
{
    bool done = false;
    QString apiError;
    QString otherError;
    bool transportError = false;
};

template<typename T>
std::shared_ptr<Settled<T>> startTask(QCoro::Task<T> task, QObject *context)
{
    auto out = std::make_shared<Settled<T>>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<Settled<T>> o) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                o->value = co_await std::move(t);
        } catch (const ApiException &e) {
            o->apiError = e.message();
        } catch (const TransportError &e) {
            o->transportError = true;
            o->otherError = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            o->otherError = QString::fromUtf8(e.what());
            if (o->otherError.isEmpty())
                o->otherError = QStringLiteral("?");
        }
        o->done = true;
    };
    QCoro::connect(run(std::move(task), out), context, [] {});
    return out;
}

// Runs a task to its end on the event loop (at most `timeoutMs` of real time).
template<typename T>
Settled<T> settle(QCoro::Task<T> task, int timeoutMs = 20000)
{
    QObject context;
    auto out = startTask(std::move(task), &context);
    QDeadlineTimer deadline(timeoutMs);
    while (!out->done && !deadline.hasExpired())
        QTest::qWait(2);
    return *out;
}
