// What the end-to-end tests ask of a window that a window manager would do,
// since they run without one:
//   e2e_window close WINDOW-ID
//       asks the window to close the way a close box does (WM_DELETE_WINDOW);
//   e2e_window sync WINDOW-ID [SECONDS]
//       returns once the program has handled every event sent to it before
//       (the default limit is 60 s; exit code 1 when it is not met).
//
// sync pings the window (_NET_WM_PING) twice: Qt answers a ping on the root
// window while it reads its X events, before it hands the events read with it
// to the widgets; the second answer comes from a later read, so by then the
// handlers of every key and click sent before the first ping have run.
#include <X11/Xlib.h>

#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A window that is gone by the time a message reaches it is an error of the
// server's, which Xlib would end the program for.
bool g_windowGone = false;
int NoteError(Display*, XErrorEvent*)
{
    g_windowGone = true;
    return 0;
}

XEvent ProtocolMessage(Display* display, Window window, const char* protocol, long stamp)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    return event;
}

int Close(Display* display, Window window)
{
    XEvent event = ProtocolMessage(display, window, "WM_DELETE_WINDOW", CurrentTime);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

// Waits for the window's answer to the ping with this stamp.
bool Answered(Display* display, Window window, long stamp, std::chrono::steady_clock::time_point deadline)
{
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.format == 32
                && static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp
                && static_cast<Window>(event.xclient.data.l[2]) == window)
                return true;
        }
        if (g_windowGone)
            return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval timeout { static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000) };
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &timeout);
    }
}

int Sync(Display* display, Window window, int seconds)
{
    // The answers go to the root window, to those who listen for its
    // structure's changes.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (long round = 1; round <= 2; ++round) {
        const long stamp = (static_cast<long>(getpid()) << 4) + round;
        XEvent event = ProtocolMessage(display, window, "_NET_WM_PING", stamp);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        if (!Answered(display, window, stamp, deadline)) {
            if (g_windowGone)
                std::fprintf(stderr, "window %lu is gone\n", window);
            else
                std::fprintf(stderr, "window %lu did not answer within %d s\n", window, seconds);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool sync = (argc == 3 || argc == 4) && std::strcmp(argv[1], "sync") == 0;
    if (!close && !sync) {
        std::fprintf(
            stderr, "usage: %s close WINDOW-ID\n       %s sync WINDOW-ID [SECONDS]\n", argv[0], argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(NoteError);
    const Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const int result
        = close ? Close(display, window) : Sync(display, window, argc == 4 ? std::atoi(argv[3]) : 60);
    XCloseDisplay(display);
    return result;
}
