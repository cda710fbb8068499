// Processor services the algorithm uses beside the bus. The platform implements them.
#pragma once
#include "types.h"

namespace plat {

// Clears the external-interrupt enable (MSR EE) and returns the previous MSR.
u32 IntMaskSave();
// Restores an MSR value saved by IntMaskSave.
void IntMaskRestore(u32 msr);
// Special register 638 (IMMR): the internal memory map base in its high 16 bits.
u32 ImmrRead();
// Spends n rounds of a busy-wait loop.
void IdleRounds(u32 n);

// RAII form of IntMaskSave/IntMaskRestore.
class IntMaskGuard {
public:
    IntMaskGuard() : m_msr(IntMaskSave()) {}
    ~IntMaskGuard() { IntMaskRestore(m_msr); }
    IntMaskGuard(const IntMaskGuard&) = delete;
    IntMaskGuard& operator=(const IntMaskGuard&) = delete;

private:
    u32 m_msr;
};

}  // namespace plat
