// The window table: one slot a window, found from the handle.  A handle
// carries its slot's index and the slot's serial number at the time; a slot
// taken again gets the next serial, so an old handle to it names nothing.
// Bit 0 stays clear, as callers may set it as a flag, and the first handle
// is well above zero.
#include <vector>

#include "internal.h"

namespace platform {

namespace {

constexpr uintptr_t kFirstHandle = 0x10000;
constexpr int kStepBits = 2;   // handles go four apart
constexpr int kIndexBits = 12; // slots; the serial takes the bits above, to 32
constexpr uintptr_t kMaxSlots = uintptr_t(1) << kIndexBits;
constexpr uintptr_t kMaxSerial = (uintptr_t(1) << (32 - kStepBits - kIndexBits)) - 1;

struct Slot {
    std::unique_ptr<Window> window; // nullptr: free
    uintptr_t serial = 0;           // what a handle to the slot carries now
};

std::vector<Slot> s_slots;
int s_callDepth;

HWND HandleOf(size_t index, uintptr_t serial)
{
    return reinterpret_cast<HWND>(kFirstHandle + (((serial << kIndexBits) | index) << kStepBits));
}

// A window whose handle its slot no longer carries has been destroyed.
bool IsDestroyed(const Slot &slot, size_t index)
{
    return slot.window && slot.window->handle != HandleOf(index, slot.serial);
}

void FreeDestroyed()
{
    for (size_t i = 0; i < s_slots.size(); ++i) {
        if (IsDestroyed(s_slots[i], i))
            s_slots[i].window.reset();
    }
}

} // namespace

Window *FromHandleOrDestroying(HWND hwnd)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd) - kFirstHandle;
    if (value % (uintptr_t(1) << kStepBits) != 0)
        return nullptr;
    value >>= kStepBits;
    size_t index = value % kMaxSlots;
    uintptr_t serial = value >> kIndexBits;
    if (index >= s_slots.size() || s_slots[index].serial != serial)
        return nullptr;
    return s_slots[index].window.get();
}

Window *FromHandle(HWND hwnd)
{
    Window *w = FromHandleOrDestroying(hwnd);
    return w && !w->destroying ? w : nullptr;
}

HWND AddWindow(std::unique_ptr<Window> window)
{
    size_t index = 0;
    while (index < s_slots.size() && s_slots[index].window)
        ++index;
    if (index == s_slots.size()) {
        if (index == kMaxSlots)
            return nullptr;
        s_slots.emplace_back();
    }
    Slot &slot = s_slots[index];
    window->handle = HandleOf(index, slot.serial);
    slot.window = std::move(window);
    return slot.window->handle;
}

void RemoveWindow(HWND hwnd)
{
    if (!FromHandleOrDestroying(hwnd))
        return;
    size_t index = ((reinterpret_cast<uintptr_t>(hwnd) - kFirstHandle) >> kStepBits) % kMaxSlots;
    Slot &slot = s_slots[index];
    slot.serial = slot.serial == kMaxSerial ? 0 : slot.serial + 1;
    if (s_callDepth == 0)
        FreeDestroyed();
}

void EnterCall()
{
    ++s_callDepth;
}

void LeaveCall()
{
    if (--s_callDepth == 0)
        FreeDestroyed();
}

} // namespace platform
