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
    u16 voltage_vcc_low;   // 70
    u16 voltage_vpp_low;
    u16 voltage_vih_low;
    u16 voltage_vcc_prog;  // 76
    u16 voltage_vpp_prog;
    u16 voltage_vih_prog;
    u16 pad_52;            // 82
};
static_assert(sizeof(DEVPARMS) == 84);
static_assert(offsetof(DEVPARMS, reserved1) == 48 && offsetof(DEVPARMS, voltage_vcc_high) == 64 &&
              offsetof(DEVPARMS, voltage_vih_prog) == 80);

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
