#include "StdNand_MT29FOTP.h"

#include "dbg.h"

namespace {
const char* const kFile = "..\\StdNand_MT29FOTP";
}

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, UL span0, UL span1, UL span2, UL span3, UL span4,
                                   bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, otp, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3,
                                   UL span4, bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, otp, dies, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                                   AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2, u64 span3,
                                   u64 span4, bool use8BitMarking)
    : StdNand(parms, pins, groups, np, otp, dies, parms64, type, span0, span1, span2, span3, span4,
              use8BitMarking) {}

StdNand_MT29FOTP::~StdNand_MT29FOTP() = default;

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, UL span0, UL span1,
                                              UL span2, UL span3, UL span4, bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand_MT29FOTP(parms, pins, sectors, np, otp, span0, span1, span2, span3, span4, use8BitMarking);
}

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, NandDieInfo* dies,
                                              UL span0, UL span1, UL span2, UL span3, UL span4,
                                              bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand_MT29FOTP(parms, pins, sectors, np, otp, dies, span0, span1, span2, span3, span4, use8BitMarking);
}

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, NandDieInfo* dies,
                                              DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 span0,
                                              u64 span1, u64 span2, u64 span3, u64 span4, bool use8BitMarking) {
    return new (ALIGNED_BUF) StdNand_MT29FOTP(parms, pins, groups, np, otp, dies, parms64, type, span0, span1,
                                              span2, span3, span4, use8BitMarking);
}

int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info) { return ReadOTP(info, false); }

// The OTP sequence of this part; until written, not supported (error 33).
int StdNand_MT29FOTP::ProgStatusCheck() { NotSupported(__LINE__, kFile); return 6; }
int StdNand_MT29FOTP::BlankCheckOTP() { NotSupported(__LINE__, kFile); return 2; }
int StdNand_MT29FOTP::ProgramOTP(ImagePageInfo&) { NotSupported(__LINE__, kFile); return 2; }
int StdNand_MT29FOTP::VerifyOTP(ImagePageInfo&) { NotSupported(__LINE__, kFile); return 2; }
int StdNand_MT29FOTP::ReadOTP(ImagePageInfo&, bool) { NotSupported(__LINE__, kFile); return 2; }
void StdNand_MT29FOTP::EnterOTPMode() { NotSupported(__LINE__, kFile); }
void StdNand_MT29FOTP::ExitOTPMode() { NotSupported(__LINE__, kFile); }
int StdNand_MT29FOTP::ReadUniqueID() { NotSupported(__LINE__, kFile); return 0; }
int StdNand_MT29FOTP::Protect() { NotSupported(__LINE__, kFile); return 2; }
