/*
 * Streams a dataset's result by fetching on a second thread while the calling thread shows
 * batches. The fetcher hands each FetchedBatch to a BatchQueue holding at most one, and the caller
 * pops, shows and reports each batch until the queue closes. A fetch failure travels through
 * close() and is thrown by pop() only after the batches queued before it were taken. When the
 * result has blobs, a mutex makes the two threads take turns with the connection. The fetcher
 * releases it only while it waits to queue a batch.
 */
#include "db/RowStream.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

namespace {

// The batches between the fetching thread and the working one.
class BatchQueue
{
public:
    // Waits for room; drops the batch when the work has ended.
    void push(FetchedBatch batch)
    {
        std::unique_lock lock(m_mutex);
        // The fetcher blocks here while the single slot is full. It wakes when pop frees the slot
        // or abandon is called.
        m_changed.wait(lock, [this] { return m_batches.size() < Capacity || m_abandoned; });
        if (m_abandoned)
            return;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
    }

    // The fetch's end, with its failure if it failed.
    void close(std::exception_ptr failure)
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // The next batch; none after the last, or the fetch's failure thrown.
    std::optional<FetchedBatch> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_closed; });
        // Batches still queued are given out first, so a failure is thrown only after them.
        if (m_batches.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return std::nullopt;
        }
        FetchedBatch batch = std::move(m_batches.front());
        m_batches.pop_front();
        // Wakes a push waiting for room.
        m_changed.notify_all();
        return batch;
    }

    // The work ended early: nothing more is taken.
    void abandon()
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        // Queued batches are dropped. Any waiting push wakes, sees m_abandoned and returns, so the
        // fetcher can go on to its end.
        m_batches.clear();
        m_changed.notify_all();
    }

private:
    static constexpr size_t Capacity = 1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FetchedBatch> m_batches;
    bool m_closed = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};

bool hasBlobs(const Dataset &dataset)
{
    for (int field = 0; field < dataset.fieldCount(); ++field) {
        const FieldKind kind = dataset.fieldKind(field);
        if (kind == FieldKind::TextBlob || kind == FieldKind::BinaryBlob)
            return true;
    }
    return false;
}

} // namespace

void streamRows(Dataset &dataset, int batchRows, const std::function<void()> &shown)
{
    BatchQueue queue;
    std::atomic_bool stop = false;
    // Held by whichever thread uses the connection, when both would.
    std::mutex connectionUse;
    const bool takeTurns = hasBlobs(dataset);
    std::thread fetcher([&] {
        std::unique_lock turn(connectionUse, std::defer_lock);
        if (takeTurns)
            turn.lock();
        std::exception_ptr failure;
        try {
            dataset.fetchBatches(
                batchRows,
                [&](FetchedBatch batch) {
                    // The connection is released while the batch waits for room, letting the
                    // working thread show the batch before and read its blobs. It is taken back
                    // before the next fetch.
                    if (takeTurns)
                        turn.unlock();
                    queue.push(std::move(batch));
                    if (takeTurns)
                        turn.lock();
                },
                &stop);
        } catch (...) {
            failure = std::current_exception();
        }
        // Closed on success too, with a null failure, so that pop ends the loop.
        queue.close(failure);
    });
    // stop is set and the queue abandoned before joining, so a fetcher blocked in push is woken
    // and can finish.
    const auto stopFetching = [&] {
        stop = true;
        queue.abandon();
        fetcher.join();
    };
    try {
        while (std::optional<FetchedBatch> batch = queue.pop()) {
            // The lock ends with each loop pass, so it is free while pop waits for the next batch.
            std::unique_lock turn(connectionUse, std::defer_lock);
            if (takeTurns)
                turn.lock();
            dataset.showBatch(std::move(*batch));
            shown();
        }
    } catch (...) {
        stopFetching();
        throw;
    }
    fetcher.join();
}

} // namespace db
