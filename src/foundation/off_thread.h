#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>

#include <exception>
#include <type_traits>
#include <utility>

// Runs pure work (no QObject, nothing shared that changes) on a pool thread and gives its
// result as a QFuture, which a coroutine can co_await (QCoroFuture) and resume on its own
// thread. A failure thrown by the work travels in the result as an exception_ptr: the waiting
// side rethrows it, so the work's own exception types reach the caller unchanged.
namespace OffThread {

template<typename T>
struct Result
{
    T value{};
    std::exception_ptr failure;

    // The value, or the work's failure thrown again.
    T take()
    {
        if (failure)
            std::rethrow_exception(failure);
        return std::move(value);
    }
};

template<typename Work, typename T = std::invoke_result_t<Work &>>
QFuture<Result<T>> run(Work work, QThreadPool *pool = QThreadPool::globalInstance())
{
    // QFutureInterface rather than QPromise: with Qt 6.4 a promise's result can be lost.
    QFutureInterface<Result<T>> promise;
    promise.reportStarted();
    QFuture<Result<T>> future = promise.future();
    pool->start([promise, work = std::move(work)]() mutable {
        Result<T> result;
        try {
            result.value = work();
        } catch (...) {
            result.failure = std::current_exception();
        }
        promise.reportResult(result);
        promise.reportFinished();
    });
    return future;
}

} // namespace OffThread
