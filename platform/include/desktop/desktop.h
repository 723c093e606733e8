// The desktop's services to a host of the real machine, shared by the
// terminal and window hosts: the process's signals, the single copy (our
// windows findable, other copies found and raised, their raises answered),
// the close request, and the kernel's power reading with its note said once.
// Each of them reads its descriptor in the host's loop through the Watches.
#ifndef CELLORA_DESKTOP_DESKTOP_H
#define CELLORA_DESKTOP_DESKTOP_H

#include <functional>
#include <initializer_list>
#include <string>

#include "battery/sysfs_power.h"
#include "desktop/watches.h"
#include "instance/single_copy.h"

namespace platform {

// True when fd (the user's terminal, standard error) takes a write now,
// without waiting, and has neither failed nor hung up: a reader that
// stopped reading would otherwise hold up the loop in the write.  Safe
// from a signal handler.
bool TakesOutputNow(int fd);

class Desktop final {
public:
    // program: the name the user's messages start with.
    explicit Desktop(const char *program);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Takes the signals given, which then wake the loop only when sent.
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT close the program through its own
    // close path, and end the process a second later if the loop is held
    // where it can't close it (signals/signals.h); onSignal, given the
    // number, is asked first, and may take one (true) or leave it to that.
    // Called before any thread starts.
    void TakeSignals(std::initializer_list<int> signals, std::function<bool(int signo)> onSignal = {});

    // Opens the single copy, hands it to the core as its other copies and
    // watches its descriptor; it tells this copy's user through Tell.  A
    // raise from another copy brings our window to the front with its owned
    // windows, and answers where it is shown, as where says ("on the
    // terminal /dev/pts/3", "in a window"; empty: nothing to say).
    void OpenSingleCopy(std::function<std::string()> where);
    // Takes the single copy from the core and lets another copy answer.
    void Close();

    // The one copy per user: this copy's activation token goes in before
    // OpenSingleCopy, the token of a raise by another copy comes out.
    SingleCopy singleCopy;

    // Tells the user of this copy a line: on standard error now, or held and
    // said at the close (if standard error takes it then, not waited for)
    // while holdTold says so (a host whose screen covers the terminal),
    // while standard error takes nothing, or behind lines held before.
    void Tell(const std::string &line);
    std::function<bool()> holdTold;
    // A line told before, under a screen since gone: said again at the
    // close, ahead of those held.
    void TellAgainFirst(const std::string &line);

    // The descriptors the loop waits on, ours among them.
    Watches &Loop() { return watches_; }

    // The kernel's power supplies; the first reading that finds no battery
    // says so once, through Tell.
    void ReadPower(SYSTEM_POWER_STATUS_EX &status);
    const std::string &NoBatteryNote() const { return power_.NoBatteryNote(); }

    const char *Program() const { return program_; }

private:
    void ReadSignals();

    const char *program_;
    int signalFd_ = -1;
    std::function<bool(int)> onSignal_;
    bool singleCopyOpen_ = false;
    Watches watches_;
    PowerSupplyReader power_{PowerSupplyFolder()};
    bool powerRead_ = false;
    std::string toldLater_;
};

} // namespace platform

#endif
