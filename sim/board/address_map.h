// Bus addresses of the simulated controller board.
#pragma once
#include "hw_reg.h"

namespace sim::amap {

// MPC8xx internal memory map (IMMR) and what the algorithm reads there.
constexpr hw::addr_t kImmrBase = 0xFA200000;
constexpr hw::addr_t kImmrSize = 0x4000;
constexpr hw::addr_t kBR0 = kImmrBase + 0x100;
constexpr hw::addr_t kOR0 = kImmrBase + 0x104;
constexpr hw::addr_t kBR3 = kImmrBase + 0x118;
constexpr hw::addr_t kOR3 = kImmrBase + 0x11C;
constexpr hw::addr_t kTimer1Count = 0xFA20099C;  // timer 1 free-running counter (16 bits)

// The FPGA: chip select based at 0xFA400000, 128 KiB of registers and RAMs.
constexpr hw::addr_t kFpgaBase = 0xFA400000;
constexpr hw::addr_t kFpgaSize = 0x20000;

// Host-indexed registers inside the FPGA's first 0x80 bytes: index i at base + 4 i
// (data 0-3, control 4, data select 7, version 12, read-back 13-16, 21, NAND interface 26).
constexpr hw::addr_t fpgaHostReg(u32 index) { return kFpgaBase + 4 * index; }
constexpr u32 kFpgaCtrlIdx = 4;
constexpr u32 kFpgaSelectIdx = 7;
constexpr u32 kFpgaVersionIdx = 12;
constexpr u32 kFpgaNandIfIdx = 26;
// Further FPGA blocks, from the FPGA base.
constexpr hw::addr_t kFpgaSmRegs = kFpgaBase + 0x80;       // state-machine registers
constexpr hw::addr_t kFpgaPageRam = kFpgaBase + 0x10000;   // first half (Velocitor: + 0x18000)
constexpr hw::addr_t kFpgaAddrRam = kFpgaBase + 0x12000;   // two address sets
constexpr hw::addr_t kFpgaPageRam2 = kFpgaBase + 0x14000;  // second half (Velocitor: + 0x1A400)
constexpr hw::addr_t kFpgaErrRecords = kFpgaBase + 0x16000;
constexpr hw::addr_t kFpgaVlRam = kFpgaBase + 0x18000;  // Velocitor page RAM

// The CPLD: socket-mode control, mode and oscillator registers. The scope-pin
// register is the socket-mode control address with its low 16 bits set to 0x000C.
constexpr hw::addr_t kCpldBase = 0xFA500000;
constexpr hw::addr_t kCpldSize = 0x100;
constexpr hw::addr_t kSktModeCtrl = kCpldBase + 0x00;  // index 6
constexpr hw::addr_t kModeReg = kCpldBase + 0x04;      // index 5
constexpr hw::addr_t kScopeReg = kCpldBase + 0x0C;
constexpr hw::addr_t kOscOffReg = kCpldBase + 0x10;    // index 8
constexpr hw::addr_t kAuxCtrl2Reg = kCpldBase + 0x14;  // index 9

// Data ports and the compare registers.
constexpr hw::addr_t kPortBase = 0xFA600000;
constexpr hw::addr_t kPortSize = 0x100;
constexpr hw::addr_t kGangPort = kPortBase + 0x00;
constexpr hw::addr_t kSingleSktPort = kPortBase + 0x10;
constexpr hw::addr_t kCmpDataReg = kPortBase + 0x20;
constexpr hw::addr_t kCmpMaskReg = kPortBase + 0x24;
constexpr hw::addr_t kDevBase = kPortBase + 0x40;  // device window (DevBaseAddrGet)

// Mass-storage engine: fixed registers and its page RAM.
constexpr hw::addr_t kMsRegBase = 0xFA800200;
constexpr hw::addr_t kMsRegSize = 0x100;
constexpr hw::addr_t kMsRamBase = 0xFA824000;
constexpr hw::addr_t kMsRamSize = 0x4800;

// The host's register address for a host register index (0 when there is none).
hw::addr_t hostRegAddr(u32 index);

}  // namespace sim::amap
