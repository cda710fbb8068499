// The job's OTP pages as the host presents them: the part's OTP pages as the
// sectors after its blocks (0x1000 on), one page each, selected like blocks.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ImagePageInfo.h"
#include "types.h"

namespace sim {
class NandPart;
}

namespace nandjob {

// The OTP sectors of the part, from its device file's OTP table.
u32 otpSectors();                           // how many (30)
u32 otpSector(u32 n);                       // the host's sector number of OTP page n
std::optional<u32> otpIndexOf(u32 sector);  // n, when the sector is an OTP sector
u64 otpBytes();                             // the whole OTP area's bytes

// A file of whole pages the job reads (the image, the OTP pages).
struct PageFileKind {
    const char* noun;      // "the image"
    const char* fileWord;  // "an image file"
    const char* limit;     // "the part"
};
// Why path cannot be such a file of at most maxBytes (nullopt: it can; size set).
std::optional<std::string> pageFileFault(const std::string& path, const PageFileKind& kind, u64 maxBytes, u64& size);

// The --otp file's pages, padded with erased pages to the whole OTP area; the
// reason when the file cannot be one.
std::optional<std::string> readOtpFile(const std::string& path, std::vector<u8>& pages);

// The window over every OTP sector, its bytes at data (otpBytes() of them).
ImagePageInfo otpWindow(u8* data);

// Where read OTP pages first differ from the job's, with that page's verdict address.
std::optional<std::string> otpReadFault(const std::vector<u8>& want, const std::vector<u8>& got, u64& address);

// Where a verdict on OTP sector `sector` lies: "OTP sector 0x1000, page 2"
// (", word 100" on compares); kind 2 (protect): the OTP lock.
std::string otpPlace(u32 kind, u32 sector, u64 address);

// A part's OTP pages to path; false when it cannot be written.
bool dumpOtp(const sim::NandPart& part, const std::string& path);

// What the job did to one socket's OTP pages.
struct OtpOutcome {
    bool programmed = false;  // a program's OTP call ended with the socket in the job
    bool locked = false;      // a protect ended with the socket in the job
    bool lockFailed = false;  // the socket failed in a protect
};
// "otp: socket 1: sectors 0x1000 to 0x101D programmed (2 holding data), locked"
// (a lock is the job's: "not locked by the job" says nothing of a part locked before)
std::string otpLine(u32 socket, const OtpOutcome& o, const std::vector<u8>& pages);

}  // namespace nandjob
