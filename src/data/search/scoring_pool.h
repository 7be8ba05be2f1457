#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that wait for the parts of one batch at a time. The caller takes parts too and
// returns once every part is done, so a batch never outlives the call that scores it.
class ScoringPool
{
public:
    explicit ScoringPool(int helpers)
    {
        for (int i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~ScoringPool()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    [[nodiscard]] int helpers() const { return int(m_threads.size()); }

    // Runs job(0) .. job(parts - 1), each once, on the helpers and the calling thread.
    void run(int parts, const std::function<void(int)> &job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_job = &job;
            m_parts = parts;
            m_next = 0;
            m_pending = parts;
        }
        m_wake.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        takeParts(lock);
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_job = nullptr;
    }

private:
    // Called with the lock held; runs parts without it while any are left.
    void takeParts(std::unique_lock<std::mutex> &lock)
    {
        while (m_job && m_next < m_parts) {
            const int part = m_next++;
            const std::function<void(int)> *job = m_job;
            lock.unlock();
            (*job)(part);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_all();
        }
    }
    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || (m_job && m_next < m_parts); });
            if (m_stop)
                return;
            takeParts(lock);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)> *m_job = nullptr;
    int m_parts = 0;
    int m_next = 0;
    int m_pending = 0;
    bool m_stop = false;
};
