// The OSE kernel services the module uses: processes, signals, the clock and
// delays. The platform implements them (sim/ose: each process is a thread with
// a FIFO mailbox; receive takes the first queued signal its select array
// accepts and leaves the others queued).
#pragma once
#include <functional>
#include <string>

#include "dbg.h"  // the kernel's debug channel
#include "types.h"

namespace ose {

using SIGSELECT = u32;
using PROCESS = u32;
using OSTIME = u32;

// A signal buffer: the signal number first, then the signal's own data.
struct SIGNAL {
    SIGSELECT sig_no;
};

// Allocates a signal buffer of at least `size` bytes (a pointer after the number
// always fits). Without memory it throws std::bad_alloc: no null buffer is handed out.
SIGNAL* alloc(u32 size, SIGSELECT sig_no);
void free_buf(SIGNAL** sig);
// Sends the buffer to `to`; *sig becomes NULL (the buffer now belongs to the receiver).
void send(SIGNAL** sig, PROCESS to);
// sel: {0} = any signal; {n, s1 .. sn} = only those numbers. Blocks until one arrives.
SIGNAL* receive(const SIGSELECT* sel);
// As receive, giving up after `ms` milliseconds of real time (NULL then).
SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
PROCESS current_process();
// Stops a process: it leaves its current or next receive and ends.
void stop(PROCESS pid);

// Starts a process running `entry` on its own thread.
PROCESS create_process(const std::string& name, std::function<void()> entry);
// Stops the process and waits until its thread has ended.
void kill_and_join(PROCESS pid);
// Signals queued for a process (for tests).
size_t queued(PROCESS pid);

// The kernel's microsecond clock: a 32-bit counter that wraps.
u32 clock_us();
// Waits ms milliseconds.
void delay(u32 ms);

}  // namespace ose
