/*
 * Runs the module's main process and talks to it by signals sent to the stored pid. A reply is
 * awaited under the same signal number as its request. The pointer kept from the hand-shake
 * decides whether the destructor runs a destroy exchange before it stops the process.
 */
#include "ModuleDriver.h"

namespace testkit {

ModuleDriver::ModuleDriver() { m_pid = ose::create_process("6618203E", &lm_alg_main); }

ModuleDriver::~ModuleDriver() {
    if (m_alg) destroy(5000);
    stop();
}

void ModuleDriver::sendHandshake(FlashProgAPI* api) {
    ose::SIGNAL* s = ose::alloc(sizeof(LM_PTR_SIGNAL), LM_SIG_HANDSHAKE);
    reinterpret_cast<LM_PTR_SIGNAL*>(s)->ptr = api;
    ose::send(&s, m_pid);
}

void ModuleDriver::sendDestroy() { send(LM_SIG_DESTROY); }

void ModuleDriver::send(ose::SIGSELECT no, u32 size) {
    ose::SIGNAL* s = ose::alloc(size, no);
    ose::send(&s, m_pid);
}

ose::SIGNAL* ModuleDriver::receive(ose::SIGSELECT no, u32 timeoutMs) {
    // A select list starts with its count; the lone 0 accepts any signal.
    const ose::SIGSELECT one[] = {1, no};
    const ose::SIGSELECT any[] = {0};
    return ose::receive_w_tmo(timeoutMs, no ? one : any);
}

ZLAlgorithm* ModuleDriver::handshake(FlashProgAPI* api, u32 timeoutMs) {
    sendHandshake(api);
    ose::SIGNAL* r = receive(LM_SIG_HANDSHAKE, timeoutMs);
    if (!r) return nullptr;
    m_alg = static_cast<ZLAlgorithm*>(reinterpret_cast<LM_PTR_SIGNAL*>(r)->ptr);
    ose::free_buf(&r);
    return m_alg;
}

bool ModuleDriver::destroy(u32 timeoutMs) {
    sendDestroy();
    ose::SIGNAL* r = receive(LM_SIG_DESTROY, timeoutMs);
    if (!r) return false;
    ose::free_buf(&r);
    // Cleared only once the reply is in, so after a timeout the destructor tries the exchange
    // again.
    m_alg = nullptr;
    return true;
}

void ModuleDriver::stop() {
    if (m_pid) ose::kill_and_join(m_pid);
    m_pid = 0;
}

}  // namespace testkit
