// SPDX-License-Identifier: MIT
// The measuring kit scripts/bench drives. No Qt, so nothing it loads is counted against the
// programs it measures.
//
//   benchkit startup SETTLE_MS PROGRAM [ARGS...]
//       Starts PROGRAM and prints "<microseconds to its first mapped top-level window> <RSS kB
//       SETTLE_MS after that>", then closes it as a user would. Needs an X display with no other
//       client mapping windows.
//   benchkit close PID
//       Closes the top-level windows of process PID as a user would and waits up to 3 s for it
//       to end; fails when it has no window or does not end.
//   benchkit clock PORTS_DIR FRAMES STAMPS_FILE [--now]
//       A pseudo-terminal linked as PORTS_DIR/com1. Once a panel has opened it (its read-device
//       request arrives; with --now at once, for a program that asks nothing), sends FRAMES time
//       frames of UTC, one a second, byte by byte at the pace of a 9600-baud line (the first
//       byte 1 ms after the second), and writes "<frame's UTC second> <ns past that second at
//       which its last byte was due on CLOCK_REALTIME> <ns the latest byte was written behind
//       its moment>" per frame. Prints "done" after the last, then waits to be ended.
//   benchkit flood PORTS_DIR SECONDS
//       The same pseudo-terminal; once a panel has opened it, writes time frames as fast as the
//       panel takes them for SECONDS, waits until it has read them all, and prints "<bytes>
//       <microseconds>".
#include <xcb/xcb.h>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "benchkit: %s\n", what.c_str());
    std::exit(1);
}

long long nanos(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long rssKb(pid_t pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// What a window manager sends when the user clicks the close button.
void closeWindow(xcb_connection_t *x, xcb_window_t window)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(x, "WM_PROTOCOLS");
    ev.data.data32[0] = atom(x, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    xcb_flush(x);
}

int closeProcess(int argc, char **argv)
{
    if (argc < 1)
        fail("close PID");
    const pid_t pid = static_cast<pid_t>(std::atol(argv[0]));
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        fail("no X display");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(x, xcb_query_tree(x, screen->root), nullptr);
    int closed = 0;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t *p = xcb_get_property_reply(
                x, xcb_get_property(x, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (p && xcb_get_property_value_length(p) == 4 &&
                *static_cast<uint32_t *>(xcb_get_property_value(p)) == static_cast<uint32_t>(pid)) {
                closeWindow(x, children[i]);
                ++closed;
            }
            std::free(p);
        }
        std::free(tree);
    }
    xcb_disconnect(x);
    if (!closed)
        fail("process " + std::to_string(pid) + " has no window");
    for (int i = 0; i < 300; ++i) {
        if (kill(pid, 0) != 0)
            return 0;
        usleep(10000);
    }
    fail("process " + std::to_string(pid) + " did not end");
}

int startupTime(int argc, char **argv)
{
    if (argc < 2)
        fail("startup SETTLE_MS PROGRAM [ARGS...]");
    const int settleMs = std::atoi(argv[0]);

    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        fail("no X display");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    // Every top-level window's MapNotify reaches a client watching the root's substructure.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t set =
        xcb_change_window_attributes_checked(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t *e = xcb_request_check(x, set)) {
        std::free(e);
        fail("cannot watch the root window");
    }

    const long long t0 = nanos(CLOCK_MONOTONIC);
    const pid_t pid = fork();
    if (pid < 0)
        fail(std::strerror(errno));
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    long long mapped = 0;
    xcb_window_t window = XCB_NONE;
    const int fd = xcb_get_file_descriptor(x);
    while (!mapped) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        while (xcb_generic_event_t *ev = xcb_poll_for_event(x)) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(ev);
            if ((ev->response_type & 0x7F) == XCB_MAP_NOTIFY && !map->override_redirect &&
                !mapped) {
                mapped = nanos(CLOCK_MONOTONIC);
                window = map->window;
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(x))
            break;
    }
    int status = 0;
    if (!mapped || waitpid(pid, &status, WNOHANG) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        fail(std::string(argv[1]) + " mapped no window");
    }
    usleep(static_cast<useconds_t>(settleMs) * 1000);
    const long kb = rssKb(pid);
    // Closed as a user closes it, so it ends as it would (a killed panel leaves its port's lock
    // file behind, and the next start-up would pay for clearing it).
    closeWindow(x, window);
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    xcb_disconnect(x);
    std::printf("%lld %ld\n", (mapped - t0) / 1000, kb);
    return 0;
}

// A pseudo-terminal in raw mode with its far end linked as PORTS_DIR/com1. The slave stays open
// here too, so the line never hangs up and its unread input can be counted.
struct Pty
{
    int master = -1;
    int slave = -1;
};

Pty linkedPty(const std::string &portsDir)
{
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0)
        fail("no pseudo-terminal");
    const std::string name = ptsname(p.master);
    p.slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    if (p.slave < 0)
        fail(name + ": " + std::strerror(errno));
    termios t{};
    tcgetattr(p.slave, &t);
    cfmakeraw(&t);
    tcsetattr(p.slave, TCSANOW, &t);
    mkdir(portsDir.c_str(), 0700);
    const std::string link = portsDir + "/com1";
    unlink(link.c_str());
    if (symlink(name.c_str(), link.c_str()) != 0)
        fail(link + ": " + std::strerror(errno));
    std::printf("ready %s\n", name.c_str());
    std::fflush(stdout);
    return p;
}

// Reads what the panel writes until its read-device request (01 FA 85) has come: the port is
// open on the far end.
void awaitPanel(int master)
{
    std::string seen;
    const long long deadline = nanos(CLOCK_MONOTONIC) + 60'000'000'000LL;
    while (seen.find("\x01\xFA\x85") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (nanos(CLOCK_MONOTONIC) > deadline || poll(&p, 1, 1000) < 0)
            fail("no panel opened the port");
        char buf[64];
        const ssize_t n = (p.revents & POLLIN) ? read(master, buf, sizeof buf) : 0;
        if (n > 0)
            seen.append(buf, static_cast<size_t>(n));
    }
}

void drainOutput(int master)
{
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read(master, buf, sizeof buf) > 0) {
    }
}

// A time frame: FF, five unused bytes, second, day, month, year (two digits), hour, minute,
// satellites, FE.
std::string timeFrame(time_t utc)
{
    tm t{};
    gmtime_r(&utc, &t);
    const unsigned char f[14] = {0xFF,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<unsigned char>(t.tm_sec),
                                 static_cast<unsigned char>(t.tm_mday),
                                 static_cast<unsigned char>(t.tm_mon + 1),
                                 static_cast<unsigned char>(t.tm_year % 100),
                                 static_cast<unsigned char>(t.tm_hour),
                                 static_cast<unsigned char>(t.tm_min),
                                 9,
                                 0xFE};
    return std::string(reinterpret_cast<const char *>(f), sizeof f);
}

void writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            fail(std::string("write: ") + std::strerror(errno));
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

// One byte on a 9600-baud line, ten bits: start, eight data bits, stop.
constexpr long long ByteNs = 1041667;
// When a frame's first byte goes out, after the second the frame names.
constexpr long long FirstByteNs = 1000000;

void sleepUntil(long long monotonicNs)
{
    timespec until{};
    until.tv_sec = static_cast<time_t>(monotonicNs / 1000000000LL);
    until.tv_nsec = static_cast<long>(monotonicNs % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Writes `frame` byte by byte as a UART sends it, byte k k byte times after `startRealNs`
// (CLOCK_REALTIME): asleep until just before each byte, then busy-waiting on the monotonic clock
// for its moment, so the CPU stays free between bytes, as a UART leaves it. Returns how late
// the latest byte was written: a late write only delays what the reader sees, since the line's
// time of each byte is its moment.
long long writePaced(int fd, const std::string &frame, long long startRealNs)
{
    const long long start = nanos(CLOCK_MONOTONIC) + (startRealNs - nanos(CLOCK_REALTIME));
    long long worst = 0;
    for (size_t k = 0; k < frame.size(); ++k) {
        const long long due = start + static_cast<long long>(k) * ByteNs;
        sleepUntil(due - 500000);
        while (nanos(CLOCK_MONOTONIC) < due) {
        }
        worst = std::max(worst, nanos(CLOCK_MONOTONIC) - due);
        writeAll(fd, frame.substr(k, 1));
    }
    return worst;
}

int clockFrames(int argc, char **argv)
{
    if (argc < 3)
        fail("clock PORTS_DIR FRAMES STAMPS_FILE [--now]");
    const bool now = argc > 3 && std::string(argv[3]) == "--now";
    const int frames = std::atoi(argv[1]);
    FILE *stamps = std::fopen(argv[2], "w");
    if (!stamps)
        fail(std::string(argv[2]) + ": " + std::strerror(errno));
    // Nothing may run between a byte's due time and its write, nor between the last write and
    // its stamp; a busy machine would make the pace uneven and the stamps late otherwise.
    sched_param realTime{};
    realTime.sched_priority = 50;
    if (sched_setscheduler(0, SCHED_FIFO, &realTime) != 0)
        std::fprintf(stderr, "benchkit: no real-time priority (%s): stamps may be late\n",
                     std::strerror(errno));
    const Pty pty = linkedPty(argv[0]);
    if (!now)
        awaitPanel(pty.master);

    for (int i = 0; i < frames; ++i) {
        // The next second with room for the wake-up before its first byte.
        const long long second = (nanos(CLOCK_REALTIME) + 3000000) / 1000000000LL + 1;
        const long long at = second * 1000000000LL;
        const std::string frame = timeFrame(static_cast<time_t>(second));
        const long long worst = writePaced(pty.master, frame, at + FirstByteNs);
        const long long lastByte = FirstByteNs + static_cast<long long>(frame.size() - 1) * ByteNs;
        std::fprintf(stamps, "%lld %lld %lld\n", second, lastByte, worst);
        std::fflush(stamps);
        drainOutput(pty.master);
    }
    std::fclose(stamps);
    std::printf("done\n");
    std::fflush(stdout);
    for (;;) {
        drainOutput(pty.master);
        pause();
    }
}

int floodFrames(int argc, char **argv)
{
    if (argc < 2)
        fail("flood PORTS_DIR SECONDS");
    const double seconds = std::atof(argv[1]);
    const Pty pty = linkedPty(argv[0]);
    awaitPanel(pty.master);
    usleep(500000); // let the window finish its first paint

    std::string chunk;
    const time_t base = time(nullptr);
    for (int i = 0; i < 512; ++i)
        chunk += timeFrame(base + i);

    long long bytes = 0;
    const long long t0 = nanos(CLOCK_MONOTONIC);
    const long long until = t0 + static_cast<long long>(seconds * 1e9);
    while (nanos(CLOCK_MONOTONIC) < until) {
        writeAll(pty.master, chunk);
        bytes += static_cast<long long>(chunk.size());
        drainOutput(pty.master);
    }
    // Written is not read: wait until the panel has taken the last byte.
    for (;;) {
        int waiting = 0;
        if (ioctl(pty.slave, FIONREAD, &waiting) != 0)
            fail(std::string("FIONREAD: ") + std::strerror(errno));
        if (waiting == 0)
            break;
        usleep(200);
    }
    const long long t1 = nanos(CLOCK_MONOTONIC);
    std::printf("%lld %lld\n", bytes, (t1 - t0) / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        fail("startup | close | clock | flood, see the top of benchkit.cpp");
    const std::string what = argv[1];
    if (what == "startup")
        return startupTime(argc - 2, argv + 2);
    if (what == "close")
        return closeProcess(argc - 2, argv + 2);
    if (what == "clock")
        return clockFrames(argc - 2, argv + 2);
    if (what == "flood")
        return floodFrames(argc - 2, argv + 2);
    fail("unknown command " + what);
}
