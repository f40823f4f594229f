/*
 * Times how long a window takes to answer window-manager pings, using its own X connection and a
 * background thread. The constructor parses the window id, opens the display, listens on the root
 * window and then starts Run. Run sends one ping at a time and waits for its answer. It records
 * each answer as a sample, and marks the ping in flight as pending, under the mutex. The query
 * methods read those samples and the pending time under the same mutex. The destructor stops and
 * joins the thread before it closes the connection that Run uses.
 */
#include "PingProbe.h"

#include <X11/Xlib.h>
#include <poll.h>

namespace veltora::e2e {

namespace {

Display* Dpy(void* d) {
    return static_cast<Display*>(d);
}

} // namespace

PingProbe::PingProbe(const QString& display, const QString& windowId) {
    bool parsed = false;
    // Base 0 accepts both a hex id such as "0x3a00007" and a decimal one.
    window_ = windowId.toULong(&parsed, 0);
    display_ = XOpenDisplay(display.toLocal8Bit().constData());
    // When this is false no thread is started, so the queries see no samples and nothing pending.
    ok_ = parsed && display_ != nullptr;
    if (!ok_) {
        return;
    }
    // The answer is sent to the root window, to whoever listens for its changes.
    XSelectInput(Dpy(display_), DefaultRootWindow(Dpy(display_)),
                 StructureNotifyMask | SubstructureNotifyMask);
    XFlush(Dpy(display_));
    running_ = true;
    // The thread starts last, once display_ and window_ are set, because Run reads both.
    thread_ = std::thread([this] { Run(); });
}

PingProbe::~PingProbe() {
    running_ = false;
    if (thread_.joinable()) {
        // The join must come before XCloseDisplay: Run uses the connection until it sees running_
        // false, which takes at most a 5 ms poll or the 2 ms pause.
        thread_.join();
    }
    if (display_ != nullptr) {
        XCloseDisplay(Dpy(display_));
    }
}

void PingProbe::Run() {
    Display* d = Dpy(display_);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    // Each ping carries its own number, so a late answer to an earlier ping does not count as the
    // answer to the current one.
    long serial = 0;
    while (running_) {
        ++serial;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = serial; // the time stamp field carries our number back
        event.xclient.data.l[2] = static_cast<long>(window_);
        const Clock::time_point sent = Clock::now();
        {
            std::lock_guard lock(mutex_);
            // Pending is set before the send, so LongestAnswer already counts a ping whose answer
            // has not come.
            pending_ = sent;
        }
        XSendEvent(d, window_, False, NoEventMask, &event);
        XFlush(d);
        bool answered = false;
        while (running_ && !answered) {
            // Every queued event is read and dropped unless it is the matching ping answer.
            while (XPending(d) > 0) {
                XEvent reply{};
                XNextEvent(d, &reply);
                answered = answered || (reply.type == ClientMessage &&
                                        reply.xclient.data.l[0] == static_cast<long>(ping) &&
                                        reply.xclient.data.l[1] == serial);
            }
            if (!answered) {
                pollfd fd{ConnectionNumber(d), POLLIN, 0};
                // Waits up to 5 ms for the connection to have data, then checks again, so a stop
                // is noticed quickly.
                poll(&fd, 1, 5);
            }
        }
        if (!answered) {
            // The wait only ends unanswered when running_ went false; no sample is stored and
            // pending_ keeps its time.
            break;
        }
        const auto latency =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
        {
            std::lock_guard lock(mutex_);
            samples_.push_back({sent, latency});
            // A default time point stands for no ping in flight.
            pending_ = {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::chrono::milliseconds PingProbe::LongestAnswer(Clock::time_point from,
                                                   Clock::time_point to) const {
    std::lock_guard lock(mutex_);
    std::chrono::microseconds longest{0};
    for (const Sample& s : samples_) {
        // Every ping whose wait overlaps the stretch: a block that began just before it counts.
        if (s.sent <= to && s.sent + s.latency >= from) {
            longest = std::max(longest, s.latency);
        }
    }
    if (pending_ != Clock::time_point{} && pending_ <= to) {
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now() - pending_));
    }
    // Truncated, so 1999 µs gives 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

std::size_t PingProbe::Answered() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

bool PingProbe::AnsweredSince(Clock::time_point moment) const {
    std::lock_guard lock(mutex_);
    // Samples are appended in send order, so the last one is the latest answered ping.
    return !samples_.empty() && samples_.back().sent >= moment;
}

} // namespace veltora::e2e
