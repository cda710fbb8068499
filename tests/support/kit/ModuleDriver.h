// The host's side of the module's signals: starts the module's main process,
// hands it the host interface and destroys the algorithm, as the programmer's
// host process does. The process is stopped when the driver goes.
#pragma once
#include "FlashAlg.h"
#include "lm_alg.h"
#include "ose.h"

namespace testkit {

class ModuleDriver {
public:
    // Starts lm_alg_main in its own process.
    ModuleDriver();
    // Destroys the algorithm if the hand-shake gave one, then stops the process.
    ~ModuleDriver();
    ModuleDriver(const ModuleDriver&) = delete;
    ModuleDriver& operator=(const ModuleDriver&) = delete;

    ose::PROCESS pid() const { return m_pid; }

    // Sends signal 3 with the host interface.
    void sendHandshake(FlashProgAPI* api);
    // Sends signal 4.
    void sendDestroy();
    // Sends a signal of any number and size (at least 4 bytes).
    void send(ose::SIGSELECT no, u32 size = 4);
    // The next signal for this process with one of the numbers (0 = any), or NULL after timeoutMs.
    ose::SIGNAL* receive(ose::SIGSELECT no, u32 timeoutMs = 5000);

    // The whole hand-shake: the algorithm's root view, or NULL when no reply came.
    ZLAlgorithm* handshake(FlashProgAPI* api, u32 timeoutMs = 5000);
    // Signal 4 and its reply; false when no reply came.
    bool destroy(u32 timeoutMs = 5000);
    // Stops the process (and waits for it).
    void stop();

private:
    ose::PROCESS m_pid = 0;
    ZLAlgorithm* m_alg = nullptr;
};

}  // namespace testkit
