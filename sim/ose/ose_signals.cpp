/*
 * Lets threads act as processes that pass signal buffers to each other's mailboxes, found by pid
 * in one shared table. A buffer has one owner at a time: alloc() gives it to the caller, send()
 * takes it away, and a receive hands it to the reader, who releases it with free_buf(). A stop
 * takes hold when the process next enters or wakes in take(), where an exception unwinds its entry
 * function. Receive time-outs run on the real steady clock, not the virtual one.
 */
#include "ose.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <thread>

namespace ose {
namespace {

// Hidden header in front of every signal buffer.
struct Header {
    PROCESS sender;
    u32 size;
    std::max_align_t align[1];
};
// The signal starts where the max_align_t member would lie, so it is aligned for any ordinary
// type, and stepping back by kHeader gives the address calloc returned, as free() needs.
constexpr std::size_t kHeader = offsetof(Header, align);

Header* header(SIGNAL* s) { return reinterpret_cast<Header*>(reinterpret_cast<char*>(s) - kHeader); }

struct Stopped {};

struct Process {
    std::string name;
    std::mutex m;
    std::condition_variable cv;
    std::deque<SIGNAL*> mailbox;
    bool stopped = false;
    std::thread thread;
};

std::mutex g_mutex;
std::map<PROCESS, std::shared_ptr<Process>> g_procs;
PROCESS g_next = 0x10001;
thread_local PROCESS t_self = 0;

// The shared pointer keeps the process alive for the caller even if kill_and_join() erases its
// table entry meanwhile.
std::shared_ptr<Process> find(PROCESS pid) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_procs.find(pid);
    return it == g_procs.end() ? nullptr : it->second;
}

// A thread that calls in without being created as a process (the host, a test) becomes one.
std::shared_ptr<Process> self() {
    if (t_self) {
        if (auto p = find(t_self)) return p;
    }
    auto p = std::make_shared<Process>();
    p->name = "host";
    std::lock_guard<std::mutex> lock(g_mutex);
    t_self = g_next++;
    g_procs[t_self] = p;
    return p;
}

bool accepts(const SIGSELECT* sel, SIGSELECT no) {
    // sel[0] is a count: {2, 5, 9} accepts signals 5 and 9. Others stay in the mailbox in their
    // order.
    if (!sel || sel[0] == 0) return true;
    for (u32 i = 1; i <= sel[0]; ++i)
        if (sel[i] == no) return true;
    return false;
}

SIGNAL* take(const SIGSELECT* sel, const std::chrono::milliseconds* tmo) {
    auto p = self();
    std::unique_lock<std::mutex> lock(p->m);
    // Fixed once, so wake-ups by signals that don't match can't stretch the wait.
    auto deadline = std::chrono::steady_clock::now() + (tmo ? *tmo : std::chrono::milliseconds(0));
    for (;;) {
        if (p->stopped) throw Stopped{};
        for (auto it = p->mailbox.begin(); it != p->mailbox.end(); ++it) {
            if (accepts(sel, (*it)->sig_no)) {
                SIGNAL* s = *it;
                p->mailbox.erase(it);
                return s;
            }
        }
        if (tmo) {
            if (p->cv.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (p->stopped) throw Stopped{};
                // A signal may have arrived between the time-out and regaining the lock, so the
                // mailbox is searched once more.
                for (auto it = p->mailbox.begin(); it != p->mailbox.end(); ++it)
                    if (accepts(sel, (*it)->sig_no)) {
                        SIGNAL* s = *it;
                        p->mailbox.erase(it);
                        return s;
                    }
                return nullptr;
            }
        } else {
            p->cv.wait(lock);
        }
    }
}

}  // namespace

SIGNAL* alloc(u32 size, SIGSELECT sig_no) {
    const u32 room = size < 2 * sizeof(void*) ? 2 * sizeof(void*) : size;
    char* raw = static_cast<char*>(std::calloc(1, kHeader + room));
    if (!raw) throw std::bad_alloc();  // never a null buffer to write through
    Header* h = reinterpret_cast<Header*>(raw);
    h->sender = current_process();
    h->size = size;
    SIGNAL* s = reinterpret_cast<SIGNAL*>(raw + kHeader);
    s->sig_no = sig_no;
    return s;
}

void free_buf(SIGNAL** sig) {
    if (!sig || !*sig) return;
    std::free(header(*sig));
    *sig = nullptr;
}

void send(SIGNAL** sig, PROCESS to) {
    if (!sig || !*sig) return;
    // Stamped before the push, because afterwards the receiver owns the buffer and may already
    // have freed it.
    header(*sig)->sender = current_process();
    auto p = find(to);
    if (!p) {  // no such process: the signal is lost
        free_buf(sig);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(p->m);
        p->mailbox.push_back(*sig);
    }
    p->cv.notify_all();
    *sig = nullptr;
}

SIGNAL* receive(const SIGSELECT* sel) { return take(sel, nullptr); }

SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel) {
    std::chrono::milliseconds t(ms);
    return take(sel, &t);
}

PROCESS sender(SIGNAL** sig) { return (sig && *sig) ? header(*sig)->sender : 0; }

PROCESS current_process() {
    self();
    return t_self;
}

void stop(PROCESS pid) {
    auto p = find(pid);
    if (!p) return;
    {
        std::lock_guard<std::mutex> lock(p->m);
        p->stopped = true;
    }
    p->cv.notify_all();
    // A process that stops itself doesn't return from here; the exception runs up to the catch in
    // create_process().
    if (pid == t_self) throw Stopped{};
}

PROCESS create_process(const std::string& name, std::function<void()> entry) {
    auto p = std::make_shared<Process>();
    p->name = name;
    PROCESS pid;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        pid = g_next++;
        // Entered in the table before the thread starts, so self() finds this entry instead of
        // registering the thread again.
        g_procs[pid] = p;
    }
    p->thread = std::thread([pid, entry = std::move(entry)] {
        t_self = pid;
        try {
            entry();
        } catch (const Stopped&) {
        }
    });
    return pid;
}

void kill_and_join(PROCESS pid) {
    auto p = find(pid);
    if (!p) return;
    // The stop must come first, or the join could wait forever on a process blocked in receive().
    // Signals left unread are freed after it.
    stop(pid);
    if (p->thread.joinable()) p->thread.join();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (SIGNAL* s : p->mailbox) std::free(header(s));
    p->mailbox.clear();
    g_procs.erase(pid);
}

size_t queued(PROCESS pid) {
    auto p = find(pid);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->m);
    return p->mailbox.size();
}

}  // namespace ose
