// The NAND bus protocol of the part: command cycles, address bytes, feature
// addresses and values, and the bits of the status register.
#pragma once
#include "types.h"

namespace nand_cmd {
// READ PAGE: 00h, address cycles, 30h; the page goes into the part's register.
inline constexpr u8 kReadPage = 0x00;
inline constexpr u8 kReadPageConfirm = 0x30;
// READ MODE: back to data output after a READ STATUS.
inline constexpr u8 kReadMode = 0x00;
// Read from the spare area on parts without the READ PAGE confirm.
inline constexpr u8 kReadSpare = 0x50;
// PROGRAM PAGE: 80h, address cycles, data cycles, 10h.
inline constexpr u8 kProgramPage = 0x80;
inline constexpr u8 kProgramPageConfirm = 0x10;
// ERASE BLOCK: 60h, row address cycles, D0h.
inline constexpr u8 kEraseBlock = 0x60;
inline constexpr u8 kEraseBlockConfirm = 0xD0;
inline constexpr u8 kReadStatus = 0x70;
inline constexpr u8 kReadId = 0x90;
inline constexpr u8 kReadUniqueId = 0xED;
inline constexpr u8 kSetFeatures = 0xEF;
inline constexpr u8 kGetFeatures = 0xEE;
inline constexpr u8 kReset = 0xFF;
// The OTP area's own commands, without the OTP operation mode.
inline constexpr u8 kOtpDataRead = 0xAF;     // then 30h, as READ PAGE
inline constexpr u8 kOtpDataProgram = 0xA0;  // then 10h, as PROGRAM PAGE
inline constexpr u8 kOtpDataProtect = 0xA5;  // then 10h
}  // namespace nand_cmd

namespace nand_addr {
// The one address cycle of READ ID that gives the maker and device codes.
inline constexpr u8 kReadIdCodes = 0x00;
// The one address cycle of READ UNIQUE ID.
inline constexpr u8 kReadUniqueId = 0x00;
}  // namespace nand_addr

namespace nand_feature {
// The feature address of the array operation mode (OTP area, on-die ECC).
inline constexpr u8 kArrayOperationMode = 0x90;
// Its first parameter byte.
inline constexpr u8 kModeNormal = 0x00;
inline constexpr u8 kModeOtp = 0x01;
inline constexpr u8 kModeOnDieEcc = 0x08;
}  // namespace nand_feature

// The status register that READ STATUS gives.
namespace nand_status {
inline constexpr u8 kFail = 0x01;               // FAIL: the last operation failed
inline constexpr u8 kFailPrevious = 0x02;       // FAILC: the operation before it failed
inline constexpr u8 kArrayReady = 0x20;         // ARDY
inline constexpr u8 kReady = 0x40;              // RDY
inline constexpr u8 kNotWriteProtected = 0x80;  // WP#: set while the part takes writes
}  // namespace nand_status
