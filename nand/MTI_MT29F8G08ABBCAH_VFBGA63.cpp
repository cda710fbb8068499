// Device file of the MT29F8G08ABBCAH in the VFBGA63 package: 8 Gbit, x8,
// 4096 blocks of 64 pages of 4096 + 224 bytes, 30 OTP pages.
#include <cstring>

#include "NandTables.h"
#include "StdNand_MT29FOTP.h"
#include "TestReset.h"

namespace {

constexpr DEVPARMS kParms = {
    /*struct_version*/ 1,
    /*adapter_id*/ 2359,
    /*dev_param_08*/ 0x6400,
    /*manufacturer_id*/ 0x002C,
    /*device_id*/ 0x00A3,
    /*data_width*/ 8,
    0,
    /*device_size*/ 0x4381FA40,  // (4096 x 64 + 30) x 4320 bus words
    /*num_sectors*/ 4126,        // 4096 blocks + 30 OTP pages
    /*num_pins*/ 63,
    /*voltage_vcc*/ 180,
    /*voltage_vpp*/ 0,
    /*voltage_vih*/ 175,
    /*voltage_ref*/ 0,
    0,
    /*erase_timeout*/ 100000,
    /*prog_timeout*/ 1000,
    /*dev_param_2c*/ {1, 0, 0, 3},
    /*reserved1*/ 0x00008000,
    /*reserved2*/ 0x00000001,
    /*reserved3*/ 0,
    /*reserved4*/ 0x000000C0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

constexpr u16 kDefaultBBmark[33] = {2, 0, 0, 0, 0, 0, 15};

}  // namespace

DEVPARMS _parms = kParms;

// Socket-adapter pin map {code, kind}: 9 named pins, 22 fillers, 17 more, 15 fillers.
DEVPINS _pins[] = {
    {12, 1}, {165, 1}, {31, 0}, {65696, 1}, {166, 4}, {15, 1}, {31, 0}, {167, 4}, {164, 1}, {31, 0}, {31, 0},
    {31, 0}, {31, 0},  {31, 0}, {31, 0},    {31, 0},  {31, 0}, {31, 0}, {31, 0},  {31, 0},  {31, 0}, {31, 0},
    {31, 0}, {31, 0},  {31, 0}, {31, 0},    {31, 0},  {31, 0}, {31, 0}, {31, 0},  {31, 0},  {32, 4}, {31, 0},
    {31, 0}, {31, 0},  {1, 10}, {31, 0},    {33, 4},  {31, 0}, {1, 10}, {37, 4},  {39, 4},  {3, 11}, {34, 4},
    {35, 4}, {36, 4},  {38, 4}, {3, 11},    {31, 0},  {31, 0}, {31, 0}, {31, 0},  {31, 0},  {31, 0}, {31, 0},
    {31, 0}, {31, 0},  {31, 0}, {31, 0},    {31, 0},  {31, 0}, {31, 0}, {31, 0},
};

// The blocks (64 x 4320 words each), then the OTP pages after the last block.
DEVSECTORGROUPS IntPellSectorGroups[3] = {
    {0, 276480, 4096},
    {1132462080, 4320, 30},
    {0, 0, 0},
};

// OTP page i is sector 0x1000 + i at block 0, page 2 + i.
NAND_OTP_SECTOR OTPSectors[31] = {
// clang-format off
#define OTP(i) {0x1000 + (i), 0, 2 + (i), 0}
    // clang-format on
    OTP(0),       OTP(1),  OTP(2),  OTP(3),  OTP(4),  OTP(5),  OTP(6),  OTP(7),  OTP(8),  OTP(9),
    OTP(10),      OTP(11), OTP(12), OTP(13), OTP(14), OTP(15), OTP(16), OTP(17), OTP(18), OTP(19),
    OTP(20),      OTP(21), OTP(22), OTP(23), OTP(24), OTP(25), OTP(26), OTP(27), OTP(28), OTP(29),
#undef OTP
    {0, 0, 0, 0},
};

NAND_OTP_Info nandotp_info = {
    /*num_otp_sectors*/ 30,
    /*otp_cmd_len*/ 2,
    /*otp_cmd*/ {0x30, 0x65},
    /*otp_flags*/ 2,
    /*otp_rd_end_cmd*/ 0x30,
    /*otp_pg_end_cmd*/ 0x10,
    {},
    /*otp_sectors_p*/ OTPSectors,
};

StdNandParamsPins alg_params = {
    {/*dev_blocks*/ 4096, /*img_blocks*/ 4096, /*pages_per_blk*/ 64, /*max_bad_blks*/ 80,
     /*main_words*/ 4096, /*spare_words*/ 224, /*ale_style*/ 6, /*read_timeout*/ 10000,
     /*reset_timeout*/ 10000},
    /*pin_we*/ 166,
    /*pin_oe*/ 167,
    /*pin_ale*/ 165,
    /*pin_cle*/ 164,
    /*pin_ce*/ 8,
    /*pin_se*/ 169,
    /*default_bbm_name*/ nullptr,
    /*blk_offset*/ 0,
    0,
    /*wait_states*/ 0,
    {0, 0},
};

u16 default_BBmark_16bitsmallpage[33] = {2, 0, 0, 0, 0, 0, 15};

u8 bDisable_VL = 0;

namespace {
// The writable tables go back to their load-time contents between tests.
void resetDeviceTables() {
    _parms = kParms;
    std::memcpy(default_BBmark_16bitsmallpage, kDefaultBBmark, sizeof kDefaultBBmark);
    bDisable_VL = 0;
}
bool s_reset = testreset::add(&resetDeviceTables);
}  // namespace

// The module's algorithm: this part's class built from the tables above, in
// the fixed buffer; the host holds its root view.
ZLAlgorithm* AlgoCreate() {
    StdNand_MT29FOTP* alg = StdNand_MT29FOTP::CreateObj(&_parms, _pins, IntPellSectorGroups, &alg_params, &nandotp_info,
                                                        nullptr, nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED, 0, 0, 0,
                                                        0, 0, false);
    return alg ? static_cast<ZLAlgorithm*>(alg) : nullptr;
}
