// One copy per user: how FindWindowW and SetForegroundWindow reach a
// top-level window of a copy of the program that runs in another process of
// the same user, and how that copy answers.  The core's OtherCopies on the
// real machine; the desktop opens it and watches its descriptor.  Internal
// to the platform layer.
//
// How it works
//   Folder     A private per-user folder: $XDG_RUNTIME_DIR/cellora when that
//              variable holds an absolute path, else /tmp/cellora-<uid>
//              (private_dir.h).  Anything but our own folder with mode 0700
//              is refused: Open fails, says why, and the copy runs as if it
//              were alone.  Sockets in a folder whose path is too long for a
//              socket address are reached through its descriptor.
//   Lock       Per window class (ignoring case) one lock file, w-<key>.lock,
//              held with flock(LOCK_EX) by the one process that answers for
//              that class (own.cpp).  The kernel drops the lock with the
//              process, so a copy that died, even by SIGKILL, leaves nothing
//              that blocks.  The holder writes its process id into it, and
//              removes it when it lets the class go: while it still holds it
//              and only if the name still leads, not through a link, to the
//              file it holds.  A lock taken on a file that has lost its name
//              so is given up and taken again on the file made in its place.
//   Socket     Beside it a Unix stream socket, w-<key>.sock, bound only by
//              the lock holder after it has removed any stale one.  The
//              holder answers FIND (class, title) and RAISE (handle) there
//              (serve.cpp; the messages are wire.h's).  A live copy still
//              listening there although its lock could be taken (its lock
//              file was replaced), or could not be opened at all (a folder
//              or a link in its place, mode 000, a read-only mount, no
//              inodes left), is asked all the same (ask.cpp).  A holder that
//              can't bind the socket keeps the lock and says so.  Where
//              neither lock nor socket works, the copy runs and says once
//              that it is not checking for another one.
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
//              id in its lock file or on its socket, as FindWindow finds a
//              hung window.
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
// Not thread-safe: used from the thread that runs the event loop.  A window
// created while another process holds its class's lock is not findable from
// outside (only a program that skips the search gets there).
#ifndef CELLORA_INSTANCE_SINGLE_COPY_H
#define CELLORA_INSTANCE_SINGLE_COPY_H

#include <functional>
#include <memory>
#include <string>

#include "seam/copies.h"

namespace platform {

// True for a handle that Find handed out (with or without bit 0 set).
bool IsForeignHandle(HWND hwnd);

class SingleCopy final : public OtherCopies {
public:
    // Brings one of our windows to the front for another copy's RAISE: true
    // when it did, with where it is shown (a phrase for the asker's user,
    // such as "on the terminal /dev/pts/3"; may be empty) in where.
    using RaiseHandler = std::function<bool(HWND local, std::string &where)>;

    // program: the name this copy's messages start with.
    explicit SingleCopy(const char *program);
    ~SingleCopy() override;
    SingleCopy(const SingleCopy &) = delete;
    SingleCopy &operator=(const SingleCopy &) = delete;

    // Opens (creating if need be) and checks the private folder.  Done once;
    // later calls return the first result.  When it fails, says so through
    // tell, and every other call finds nothing and does nothing, as for a
    // copy that is alone.  onRaise answers the other copies' raises; with
    // none, they are refused.
    bool Open(RaiseHandler onRaise = {});
    // Why Open failed, without the program's name.
    const std::string &Error() const;
    // The private folder in use (empty before Open).
    const std::string &Directory() const;

    // A top-level window of another process of this user whose class and
    // title both match, ignoring case (a null title matches any), or
    // nullptr; with no class, nullptr.  When no process answers for the
    // class, this process becomes the one that does.  May wait up to about
    // two seconds for a copy that is still starting.  A live copy that holds
    // the class but does not answer in that time is found all the same.
    HWND Find(LPCWSTR className, LPCWSTR title) override;
    // Brings a window Find found to the front of its copy, with activation,
    // and tells this copy's user which window, where that copy shows it and
    // its process; or, for a copy that is there but does not answer, that it
    // does not (TRUE all the same, as for a hung window).  When the copy
    // closed before it could be raised, says so and returns FALSE.  Waits
    // at most about two seconds.
    BOOL Raise(HWND foreign) override;
    // Our top-level window, findable by other processes until it is
    // destroyed.  Told again, its class and title are replaced.
    void Created(HWND hwnd, LPCWSTR className, LPCWSTR title) override;
    void Destroyed(HWND hwnd) override;

    // Readable when a peer waits; add it to the event loop's poll set and
    // call Serve when it is readable.  -1 before Open and after Close.
    int Fd() const;
    // Answers waiting peers without blocking; returns how many connections
    // it handled.
    int Serve();
    // The token the last raise by another copy brought, once: the display
    // presents the raised window with it.  Already set while onRaise runs.
    std::string TakeActivation();

    // Lets every class go (its lock file and socket removed while still
    // ours), so that another copy answers; afterwards nothing is found.
    void Close();

    // This copy's token for bringing a window to the front (a launcher's
    // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), sent with each Raise.
    std::string activation;
    // How this copy's user is told something, one line without its line
    // feed: on standard error unless set.
    std::function<void(const std::string &line)> tell;

private:
    // What the last call found that this copy's user should know, once.
    void TellNotice();
    void Tell(const std::string &line);

    struct State;
    std::unique_ptr<State> s_;
};

} // namespace platform

#endif
