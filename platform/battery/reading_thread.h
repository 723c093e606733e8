// Readings of a folder made on a thread of their own, waited for up to a
// deadline: a folder whose files never answer (an embedded controller gone
// quiet, a network or user-space file system that hangs) then holds up
// that thread, never the caller's loop.  The thread is started at the
// first reading, with every signal blocked so that the process's signals
// stay the loop's, and it sleeps between readings.  At most one reading is
// out at a time: while one is stuck, the next ones start nothing.
#ifndef CELLORA_BATTERY_READING_THREAD_H
#define CELLORA_BATTERY_READING_THREAD_H

#include <cstdint>
#include <memory>

#include "supply_files.h"

namespace platform::battery {

class ReadingThread {
public:
    enum class Outcome {
        Answered,  // the reading came back in time, and is given back
        Late,      // it didn't: the thread goes on with it, and its answer is dropped
        Stuck,     // a reading before is still out: none was started
        NoThread,  // no thread could be started (ThreadError tells why)
    };

    explicit ReadingThread(uint64_t deadlineMs);
    // Lets go of the thread, which ends once it is done with whatever it reads.
    ~ReadingThread();
    ReadingThread(const ReadingThread &) = delete;
    ReadingThread &operator=(const ReadingThread &) = delete;

    // Starts the thread, unless it runs already; false, with ThreadError
    // set, when it can't be.  Run starts it too.
    bool Start();
    // Makes the reading on the thread; reading is changed only when it
    // was Answered.
    Outcome Run(FolderReading &reading);
    uint64_t DeadlineMs() const { return deadlineMs_; }
    int ThreadError() const { return threadError_; }

private:
    struct Shared;

    static void *Serve(void *shared);

    uint64_t deadlineMs_;
    std::shared_ptr<Shared> shared_;  // held by the thread as well
    int threadError_ = 0;
};

} // namespace platform::battery

#endif
