// One copy per user: how a program finds and raises a top-level window of a
// copy of itself that runs in another process of the same user, on Linux.
// Internal to the platform layer; the terminal host calls it from its
// foreign-window hooks.
//
// How it works
//   Directory  A private per-user folder: $XDG_RUNTIME_DIR/cellora when that
//              variable holds an absolute path, else /tmp/cellora-<uid>.  It
//              is created with mode 0700 and, before any use, opened without
//              following symbolic links and checked with fstat: a directory,
//              owned by us, permission bits exactly 0700.  Anything else is
//              refused (Open fails, Error says why) and the program runs as
//              if it were alone.  Sockets in a folder whose path is too long
//              for a socket address are reached through that descriptor.
//   Lock       Per window class (ignoring case) one lock file, w-<key>.lock,
//              held with flock(LOCK_EX) by the one process that answers for
//              that class.  The kernel drops the lock with the process, so a
//              copy that died, even by SIGKILL, leaves nothing that blocks.
//              Lock files are never removed (removing them would race).  The
//              holder writes its process id into it.
//   Socket     Beside it a Unix stream socket, w-<key>.sock, bound only by
//              the lock holder after it has removed any stale one.  The
//              holder answers FIND (class, title) and RAISE (handle) there.
//              A live copy still listening there although its lock could be
//              taken (its lock file was replaced) is asked all the same; a
//              holder that can't bind the socket keeps the lock and says so
//              (TakeNotice).
//              Peers of another uid are dropped unheard (SO_PEERCRED); the
//              asking side checks the answerer's uid as well.
//   Race       The first Find for a class that finds no holder takes the lock
//              at that moment and so becomes the holder before its window
//              exists.  A second launch that finds the lock held asks the
//              holder; while the holder has not published any window of that
//              class yet it answers "pending" and the asker keeps asking for
//              up to two seconds.  Two launches at the same instant therefore
//              end with one copy running and the other one finding it.
//              A holder still alive that has not answered by then (stopped,
//              hung, its socket gone) is found all the same, by the process
//              id in its lock file or on its socket.
//   Serving    The holder never polls: Fd() is an epoll descriptor, stable
//              from Open on, that becomes readable when a peer waits.  Each
//              Serve() does a bounded amount of work (at most 16 connections,
//              never blocks); requests are length-limited, malformed ones are
//              dropped, a connection that stays silent or incomplete is kept
//              without blocking for at most a second, and at most 16 are
//              kept at a time (the oldest goes first).  Out of descriptors,
//              a spare one taken at Open lets a waiting peer be answered;
//              without it the socket is left unwatched for a moment.
//   Handles    A window of another process is known here by a token with a
//              tag in its high bits that no window handle of this process
//              carries (IsForeignHandle); bit 0 stays clear, and the handle |
//              1 that SetForegroundWindow is given is accepted as well.  A
//              token remembers the answering process, so it never raises a
//              window of a later copy that reused the same handle value.
//
// Not thread-safe: one registry is used from the thread that runs the event
// loop.  A window published while another process holds its class's lock is
// not findable from outside (only a program that skips the search gets
// there).
#ifndef CELLORA_INSTANCE_INSTANCE_H
#define CELLORA_INSTANCE_INSTANCE_H

#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

#include "coredll/coredll.h"

namespace platform {

// True for a handle that Find handed out (with or without bit 0 set).
bool IsForeignHandle(HWND hwnd);

// The copy that a Raise brought to the front.
struct RaisedCopy {
    pid_t pid = 0;
    std::string where;  // where it shows its windows, as it said; may be empty
    bool answered = true; // false: it runs but did not answer (stopped, hung)
};

// Called for a RAISE of one of our published windows: true when it was
// raised, with where it is shown (a phrase for the asker's user, such as
// "on the terminal /dev/pts/3") in where.
using RaiseHandler = std::function<bool(HWND local, std::string &where)>;

class InstanceRegistry {
public:
    InstanceRegistry();
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry &) = delete;
    InstanceRegistry &operator=(const InstanceRegistry &) = delete;

    // Opens (creating if need be) and checks the private directory.  Done
    // once; later calls return the first result.  Until it has succeeded
    // every other call finds nothing and does nothing.
    bool Open();
    // Why Open failed, as one line for the user.
    const std::string &Error() const;
    // The private directory in use (empty before Open).
    const std::string &Directory() const;

    // A top-level window of another process of this user whose class and
    // title both match, ignoring case (a null title matches any), or
    // nullptr; with no class, nullptr.  When no process answers for the class,
    // this process becomes the one that does.  May wait up to about two
    // seconds for a copy that is still starting.  A live copy that holds the
    // class but does not answer in that time is found all the same (Raise
    // then tells it did not answer).
    HWND Find(LPCWSTR className, LPCWSTR title);
    // Brings a window found by Find to the front of its process; false when
    // that process is gone or refused.  Waits at most about two seconds.
    // raised, if given, learns which process it was (also on failure) and
    // where it shows.  A copy that runs but does not answer counts as
    // raised, as a hung window does, with answered false.  activation,
    // this copy's token for bringing a window to the front, goes with it.
    bool Raise(HWND foreign, RaisedCopy *raised = nullptr, const std::string &activation = {});

    // What the last calls found that this copy's user should know, once:
    // that it answers for a class but others can't reach it.  Empty when
    // there is nothing to tell.
    std::string TakeNotice();

    // Our top-level window, findable by other processes until withdrawn.
    // Publishing a handle again replaces its class and title.
    void Publish(HWND local, LPCWSTR className, LPCWSTR title);
    void Withdraw(HWND local);

    // Readable when a peer waits; add it to the event loop's poll set and
    // call Serve when it is readable.  -1 before Open.
    int Fd() const;
    // Answers waiting peers without blocking.  onRaise is called for a RAISE
    // of one of our published windows; its answer goes back to the asker.
    // Returns how many connections it handled.
    int Serve(const RaiseHandler &onRaise);
    // While onRaise runs: the activation token the asker sent (may be empty).
    const std::string &RaiseActivation() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace platform

#endif
