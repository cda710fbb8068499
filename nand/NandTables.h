// Table formats of a NAND device file, read by StdNand.
#pragma once
#include "DevTables.h"
#include "types.h"

// One die of a multi-die part (32 bytes).
struct NandDieInfo {
    u32 device_id;  // low 16 bits replace DEVPARMS::device_id when the die is selected
    u32 pin_ce;     // the die's chip-enable pin
    u32 first_block;
    u32 last_block;
    u8 unused[16];
};

// One OTP page as the host addresses it.
struct NAND_OTP_SECTOR {
    u32 sector_id;  // 0x1000 + n
    u32 block;
    u32 page;
    u32 column;
};

struct NAND_OTP_Info {
    u32 num_otp_sectors;
    u8 otp_cmd_len;
    u8 otp_cmd[11];
    u32 otp_flags;  // bit 0: otp_rd_end_cmd after read/verify/blank-check pages; bit 1: otp_pg_end_cmd after program
    u8 otp_rd_end_cmd;
    u8 otp_pg_end_cmd;
    u8 unused[14];
    NAND_OTP_SECTOR* otp_sectors_p;
};

// The older parameter block: the first nine fields of StdNandParamsPins.
struct StdNandParams {
    u32 dev_blocks;
    u32 img_blocks;
    u32 pages_per_blk;
    u32 max_bad_blks;
    u32 main_words;
    u32 spare_words;
    u32 ale_style;  // 0 -> 3 address cycles; 1, 2, 4 -> 4; 3, 5, 6, 7 -> 5
    u32 read_timeout;
    u32 reset_timeout;
};

struct StdNandParamsPins : StdNandParams {
    u32 pin_we;
    u32 pin_oe;
    u32 pin_ale;
    u32 pin_cle;
    u32 pin_ce;
    u32 pin_se;
    const char* default_bbm_name;  // NULL = "Bad block handling type"
    u32 blk_offset;
    u8 unused_1;
    u8 wait_states;
    u8 unused_2[2];
};

// The device file's tables.
extern DEVPARMS _parms;
extern DEVPINS _pins[63];
extern DEVSECTORGROUPS IntPellSectorGroups[];
extern NAND_OTP_SECTOR OTPSectors[];
extern NAND_OTP_Info nandotp_info;
extern StdNandParamsPins alg_params;
extern u16 default_BBmark_16bitsmallpage[33];
extern u8 bDisable_VL;
