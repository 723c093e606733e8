/*
 * Sets GTK's dark preference from the session bus, once at the start and again at each change.
 * FollowColorScheme only begins an asynchronous chain: BusReady subscribes and asks for the
 * current value, then ColorSchemeRead and SettingChanged both end in TakeColorScheme. The
 * callbacks need GLib's main context to be iterated. A failure at any step leaves the setting as
 * it was.
 */
#include "color_scheme.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace platform::gtk {

namespace {

// Light or dark, as the desktop asks through its settings portal (0 no
// preference, 1 dark, 2 light): GTK 4.8 follows the desktop's theme but not
// this wish, which phone shells and desktops express this way.
void TakeColorScheme(GVariant *value)
{
    // Takes over the caller's reference. Read's answer may still hold a variant within a variant
    // after its "(v)" is opened, while the signal's value may come bare; the loop opens either
    // down to the number.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant *inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    // 1 sets the preference; 0, 2 and any other number clear it, so a change back from dark takes
    // effect.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     g_variant_get_uint32(value) == 1, nullptr);
    if (value)
        g_variant_unref(value);
}

void ColorSchemeRead(GObject *bus, GAsyncResult *result, gpointer data)
{
    (void)data;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply)
        return; // no portal: the desktop's theme alone
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    TakeColorScheme(value);
}

void SettingChanged(GDBusConnection *bus, const char *sender, const char *path, const char *interface,
                    const char *signal, GVariant *parameters, gpointer data)
{
    (void)bus, (void)sender, (void)path, (void)interface, (void)signal, (void)data;
    const char *group = nullptr, *key = nullptr;
    GVariant *value = nullptr;
    // The two strings point into parameters and aren't freed; value is a new reference, which each
    // branch must give up.
    g_variant_get(parameters, "(&s&sv)", &group, &key, &value);
    if (g_str_equal(group, "org.freedesktop.appearance") && g_str_equal(key, "color-scheme"))
        TakeColorScheme(value);
    else if (value)
        g_variant_unref(value);
}

void BusReady(GObject *source, GAsyncResult *result, gpointer data)
{
    (void)source;
    (void)data;
    GDBusConnection *bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return;
    constexpr const char *kPortal = "org.freedesktop.portal.Desktop";
    constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    constexpr const char *kSettings = "org.freedesktop.portal.Settings";
    // Subscribed before the read, so that a change made in between isn't missed.
    g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, SettingChanged, nullptr, nullptr);
    g_dbus_connection_call(bus, kPortal, kPath, kSettings, "Read",
                           g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, ColorSchemeRead, nullptr);
    // Kept for the signal, for the life of the process.
}

} // namespace

bool SessionBusThere()
{
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR=/run/user/1000 this looks for /run/user/1000/bus; it counts only when
    // the address is unset or empty.
    std::string bus = runtime ? std::string(runtime) + "/bus" : "";
    return (address && *address) || (!bus.empty() && access(bus.c_str(), F_OK) == 0);
}

void FollowColorScheme()
{
    if (SessionBusThere())
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, BusReady, nullptr);
}

} // namespace platform::gtk
