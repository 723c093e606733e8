#include "reading_thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <signal.h>

namespace platform::battery {

// What the caller and the thread share: the one reading out, and whose
// turn it is.  The reading is the thread's from the moment it is asked for
// until busy is false again; only then does the caller touch it.
struct ReadingThread::Shared {
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable answered;
    bool busy = false;
    bool quit = false;
    FolderReading reading;
};

ReadingThread::ReadingThread(uint64_t deadlineMs) : deadlineMs_(deadlineMs) {}

ReadingThread::~ReadingThread()
{
    if (!shared_)
        return;
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    shared_->asked.notify_one();
}

void *ReadingThread::Serve(void *argument)
{
    // The thread's own hold on what it shares, so that the caller may go
    // while the thread is still stuck in a read.
    std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared> *>(argument));
    auto &shared = **held;
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.asked.wait(lock, [&] { return shared.busy || shared.quit; });
        if (shared.quit)
            return nullptr;
        lock.unlock();
        Read(shared.reading);
        lock.lock();
        shared.busy = false;
        shared.answered.notify_one();
    }
}

bool ReadingThread::Start()
{
    if (shared_)
        return true;
    auto shared = std::make_shared<Shared>();
    auto *held = new std::shared_ptr<Shared>(shared);
    pthread_attr_t attributes;
    sigset_t all;
    sigfillset(&all);
    int error = pthread_attr_init(&attributes);
    if (!error) {
        error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        // Whatever mask the caller has: the process's signals are its loop's.
        if (!error)
            error = pthread_attr_setsigmask_np(&attributes, &all);
        pthread_t thread;
        if (!error)
            error = pthread_create(&thread, &attributes, Serve, held);
        pthread_attr_destroy(&attributes);
    }
    if (error) {
        delete held;
        threadError_ = error;
        return false;
    }
    threadError_ = 0;
    shared_ = std::move(shared);
    return true;
}

ReadingThread::Outcome ReadingThread::Run(FolderReading &reading)
{
    if (!Start())
        return Outcome::NoThread;
    Shared &shared = *shared_;
    std::unique_lock lock(shared.mutex);
    if (shared.busy)
        return Outcome::Stuck;
    shared.reading = reading;
    shared.busy = true;
    shared.asked.notify_one();
    if (!shared.answered.wait_for(lock, std::chrono::milliseconds(deadlineMs_), [&] { return !shared.busy; }))
        return Outcome::Late;
    reading = std::move(shared.reading);
    return Outcome::Answered;
}

} // namespace platform::battery
