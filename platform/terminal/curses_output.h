// What curses writes for the screen, on its way to the terminal.  Private
// to terminal/.
#ifndef CELLORA_TERMINAL_CURSES_OUTPUT_H
#define CELLORA_TERMINAL_CURSES_OUTPUT_H

#include <stdio.h>

#include <mutex>
#include <string>
#include <thread>

namespace platform::terminal {

// What curses writes, on its way to the terminal: a pipe curses writes into
// and a thread that empties it into memory as fast as curses fills it, so
// that curses never waits whatever the frame's size; and the bytes not yet
// taken by the terminal, sent by the loop through a descriptor that doesn't
// wait.  A frame is drawn only once the one before has gone, so what is held
// is a frame's worth at most.
class CursesOutput {
public:
    CursesOutput() = default;
    CursesOutput(const CursesOutput &) = delete;
    CursesOutput &operator=(const CursesOutput &) = delete;
    ~CursesOutput();

    // The pipe, the thread and the terminal's descriptor; false when any of
    // them can't be had (curses then writes to the terminal itself).
    bool Start();
    // The end curses writes into, and the terminal's descriptor, to watch
    // for room.
    FILE *CursesEnd() const { return writeEnd_; }
    int TerminalFd() const { return tty_; }
    // Bytes of our own (a title, a flash) in order behind curses's.
    void Add(const std::string &bytes);
    // What the terminal takes now: true once nothing is left.
    bool Send();
    // Once curses is done with the pipe: the thread sees its end.
    void CloseCursesEnd();
    // At the end: what the terminal takes within ms; true if it took all.
    bool SendWithin(int ms);

private:
    void Drain();
    // All curses has written so far, behind what is still unsent.
    void Collect();

    int tty_ = -1;
    int readEnd_ = -1;
    FILE *writeEnd_ = nullptr; // curses's
    std::thread drain_;
    std::mutex lock_;
    std::string drained_;      // taken from the pipe (under lock_)
    std::string unsent_;       // the loop's: for the terminal, in order
};

} // namespace platform::terminal

#endif
