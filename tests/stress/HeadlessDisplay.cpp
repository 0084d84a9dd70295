#include "HeadlessDisplay.h"

#include <X11/Xlib.h>

#include <memory>

namespace
{
    struct DisplayCloser
    {
        void operator() (Display* display) const { XCloseDisplay (display); }
    };

    // Held open for the whole run: the server forgets its atoms when its last client disconnects.
    std::unique_ptr<Display, DisplayCloser> atomKeeper;
} // namespace

void prepareHeadlessDisplay()
{
    static constexpr const char* names[] {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "_NET_WM_PING",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
    };

    atomKeeper.reset (XOpenDisplay (nullptr));

    if (atomKeeper == nullptr)
        return;

    for (const auto* name : names)
        XInternAtom (atomKeeper.get(), name, False);

    XSync (atomKeeper.get(), False);
}
