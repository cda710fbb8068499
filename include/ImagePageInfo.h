// The host's descriptor of the image window for one operation.
#pragma once
#include "types.h"

struct ImagePageInfo {
    u8* beg_data_p = nullptr;  // first byte of the window's data
    u8* end_data_p = nullptr;  // last valid byte (inclusive)
    u32 beg_data_offset = 0;   // low word of the image byte offset of beg_data_p
    u32 beg_sector = 0;        // first block, or OTP sector id (0x1000 + n)
    u32 num_sectors = 0;
    u8 small_20 = 0;  // host fields the module does not read
    u8 small_21 = 0;
    u16 small_22 = 0;
    u16 small_24 = 0;
    u8 small_26 = 0;
    u32 beg_data_offset_hi = 0;  // high word of the image byte offset
    u32 data_src_type = 0;       // 4 = may be streamed from mass storage
    u32 word_36 = 0;
    u64 ms_offset = ~u64(0);  // stream start; all ones = use the window's offset

    u64 begOffset() const { return (u64(beg_data_offset_hi) << 32) | beg_data_offset; }
};
