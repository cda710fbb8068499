// Device-description table formats shared by the host and the algorithm.
// The host reads DEVPARMS, DEVPINS and DEVSECTORGROUPS, so their field order
// and offsets are fixed.
#pragma once
#include <cstddef>

#include "types.h"

struct DEVPARMS {
    u32 struct_version;    // 0
    u32 adapter_id;        // 4
    u16 dev_param_08;      // 8
    u16 manufacturer_id;   // 10
    u16 device_id;         // 12
    u8 data_width;         // 14
    u8 pad_0f;             // 15
    u32 device_size;       // 16: bus words
    u32 num_sectors;       // 20
    u16 num_pins;          // 24
    u16 voltage_vcc;       // 26: 10 mV
    u16 voltage_vpp;       // 28
    u16 voltage_vih;       // 30
    u16 voltage_ref;       // 32
    u16 pad_22;            // 34
    u32 erase_timeout;     // 36: status polls
    u32 prog_timeout;      // 40: status polls
    u8 dev_param_2c[4];    // 44
    u32 reserved1;         // 48
    u32 reserved2;         // 52
    u32 reserved3;         // 56
    u32 reserved4;         // 60
    u16 voltage_vcc_high;  // 64
    u16 voltage_vpp_high;
    u16 voltage_vih_high;
    u16 voltage_vcc_low;  // 70
    u16 voltage_vpp_low;
    u16 voltage_vih_low;
    u16 voltage_vcc_prog;  // 76
    u16 voltage_vpp_prog;
    u16 voltage_vih_prog;
    u16 pad_52;  // 82
};
static_assert(sizeof(DEVPARMS) == 84);
static_assert(offsetof(DEVPARMS, reserved1) == 48 && offsetof(DEVPARMS, voltage_vcc_high) == 64 &&
              offsetof(DEVPARMS, voltage_vih_prog) == 80);

// The option bits of DEVPARMS reserved1 to reserved4: the device's switches
// of the NAND layer, one namespace per word. Where one bit sets several
// switches, each has its own name.
namespace dev_opt {
namespace r1 {
inline constexpr u32 kMarkOffsetGiven = 0x8000;  // the bad-block mark offset is the word's low bits
inline constexpr u32 kMarkOffset = 0x7FFF;
}  // namespace r1

namespace r2 {
// Page reads end with the READ PAGE confirm (either bit).
inline constexpr u32 kReadConfirm = 0x01;
inline constexpr u32 kReadConfirmAgain = 0x10;  // and give it again once back at data output
inline constexpr u32 kTwoByteRead = kReadConfirm | kReadConfirmAgain;
inline constexpr u32 kMaskedPageWrites = 0x10;  // interrupts masked around 8-bit gang page writes
inline constexpr u32 kMaskedAddressCycles = 0x100;
inline constexpr u32 kStatusAfterEachPage = 0x1000;   // a page's status is collected right after its confirm
inline constexpr u32 kPulseCEAfterCommand = 0x10000;  // in an address sequence
inline constexpr u32 kPulseCEBeforeMarkCheck = 0x20000;
inline constexpr u32 kReadyBitGiven = 0x00800000;  // the status ready bit is 1 << ReadyBitIndex
inline constexpr u32 ReadyBitIndex(u32 r2) { return (r2 >> 20) & 0x7; }
inline constexpr u32 kIdLowByteOnly = 0x01000000;  // the identify compares the low byte of each word
}  // namespace r2

namespace r3 {
inline constexpr u32 kResetBeforeProgram = 0x1;
inline constexpr u32 kResetDieAfterId = 0x2;
inline constexpr u32 kResetBeforeRead = 0x4;
inline constexpr u32 kResetDeviceAfterErase = 0x8;  // once per pass instead of a die reset per block
inline constexpr u32 kResetDieAfterVerify = 0x10;   // after each verified block
inline constexpr u32 kDataFFBeforeSocketSwitch = 0x20;
inline constexpr u32 kResetBeforeMarkRead = 0x40;
// The wait before status polling is 50 * (2^n - 1) us.
inline constexpr u32 PollDelayExponent(u32 r3) { return (r3 >> 8) & 0xF; }
}  // namespace r3

namespace r4 {
inline constexpr u32 kEraseByScheme = 0x1;
inline constexpr u32 kResendStatus = 0x2;     // READ STATUS again before every poll
inline constexpr u32 kReadIdTwice = 0x2;      // the compared READ ID follows a first one
inline constexpr u32 kSkipIdAfterMark = 0x2;  // the scan skips one safety identify after a bad mark
inline constexpr u32 kProcessorRoad = 0x4;    // even where the FPGA's state machine is there
// The factory-mark pages (N pages a block); none set: pages 0 and 1.
inline constexpr u32 kMarkPageLast = 0x10;        // N - 1
inline constexpr u32 kMarkPageBeforeLast = 0x20;  // N - 2
inline constexpr u32 kMarkPageFirst = 0x40;       // 0
inline constexpr u32 kMarkPageSecond = 0x2000;    // 1
inline constexpr u32 kOnlyZeroMarkBad = 0x80;
inline constexpr u32 DiesLessOne(u32 r4) { return (r4 >> 8) & 0xF; }
inline constexpr u32 kSubtractDieStart = 0x1000;      // a block on its die counts from the die's first block
inline constexpr u32 kMaskedVerifyRead = 0x40000000;  // interrupts masked around a verified page's read set-up
inline constexpr u32 kVihBeforeVcc = 0x80000000;      // at power-up
}  // namespace r4
}  // namespace dev_opt

struct DEVPINS {
    u32 pin_code;
    u32 pin_kind;
};

struct DEVSECTORGROUPS {
    u64 start;        // bus words
    u32 sector_size;  // bus words
    u32 sector_count;
};

struct DEVSECTORS {
    u32 start;
    u32 size;
};

struct DEVPARMS_64 {
    u64 device_size;
};
