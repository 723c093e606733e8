// The program's window as a GTK window, drawn from the frames the core
// presents: a header bar with the title and the primary menu, a banner when
// there is no battery, the report view, the soft keys at the two ends of a
// bar at the bottom, and a message box up over it as a modal dialog.  Private
// to gtk/.
#ifndef CELLORA_GTK_TOP_WINDOW_H
#define CELLORA_GTK_TOP_WINDOW_H

#include <string>

#include <gtk/gtk.h>

#include "seam/frame.h"
#include "report_view.h"
#include "window_size.h"

namespace platform::gtk {

class GtkHost;

class TopWindow {
public:
    explicit TopWindow(GtkHost &host);
    ~TopWindow();
    TopWindow(const TopWindow &) = delete;
    TopWindow &operator=(const TopWindow &) = delete;

    void Show(const Frame &frame);
    void Remeasured();

    // For the drawn-text file.
    const Frame &Shown() const { return frame_; }
    unsigned long Frames() const { return view_.Frames(); }
    GtkWindow *Window() const { return window_; }
    GtkWidget *Key(int i) const { return keys_[i]; }
    GtkWidget *Bar() const { return bar_; }
    GtkWindow *Dialog() const { return dialog_; }
    GtkWidget *DialogButton() const { return dialogOk_; }
    std::string BannerText() const;
    void WriteDrawn() const;

private:
    friend struct WindowInput;
    void ShowKeys(const Frame &frame);
    void ShowBanner();
    void OpenDialog(const FrameBox &box);
    void CloseDialog();
    void Present();
    void PresentWith(const std::string &token);
    void DefaultSize();
    WindowSize FittedSize();
    void Refit();
    void KeepSize();
    void Announce(const std::string &text);
    GtkWidget *NewPrimaryMenu();
    void ShowAbout();
    void PressSoftKey(UINT vk);
    void ShowShortcuts();

    GtkHost &host_;
    ReportView view_;
    GtkWindow *window_ = nullptr;
    GtkWidget *banner_ = nullptr, *bannerLabel_ = nullptr;
    GtkWidget *bar_ = nullptr;
    GtkWidget *keys_[2] = {};
    UINT keyVks_[2] = {};
    std::u16string keyLabels_[2];
    bool shownKeys_ = false;
    bool chargerSeen_ = false;        // a reading has told the charger's state
    Frame frame_;
    bool presented_ = false;
    bool drawnOnce_ = false;          // the window has been on the screen
    guint dialogSource_ = 0;
    unsigned long raises_ = 0;

    GtkWindow *dialog_ = nullptr;
    GtkWidget *dialogOk_ = nullptr;
    std::u16string dialogText_;
    GtkWindow *shortcuts_ = nullptr;
    GtkWindow *about_ = nullptr;
    WindowSize fitted_;
};

} // namespace platform::gtk

#endif
