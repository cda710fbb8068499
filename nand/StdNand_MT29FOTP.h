// StdNand_MT29FOTP: StdNand with the MT29F's own OTP sequence (SET FEATURES
// OTP mode, lock and unique ID) in place of the generic OTP page loop.
#pragma once
#include "StdNand_MICRON_ONCHIPECC.h"

class StdNand_MT29FOTP : public StdNand {
public:
    StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp,
                     UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking);
    StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp,
                     NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking);
    StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np, NAND_OTP_Info* otp,
                     NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1,
                     u64 span2, u64 span3, u64 span4, bool use8BitMarking);
    ~StdNand_MT29FOTP() override;  // paged slot 1

    // The object in the LM_Phapi fixed buffer (NULL when it cannot be had).
    static StdNand_MT29FOTP* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                       NAND_OTP_Info* otp, UL span0, UL span1, UL span2, UL span3, UL span4,
                                       bool use8BitMarking);
    static StdNand_MT29FOTP* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                       NAND_OTP_Info* otp, NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3,
                                       UL span4, bool use8BitMarking);
    static StdNand_MT29FOTP* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np,
                                       NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                                       AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2, u64 span3,
                                       u64 span4, bool use8BitMarking);

    using StdNand::ReadOTP;

    // StdNand slots replaced.
    int ProgStatusCheck() override;                // 11
    int BlankCheckOTP() override;                  // 20
    int ProgramOTP(ImagePageInfo& info) override;  // 21
    int VerifyOTP(ImagePageInfo& info) override;   // 22
    int ReadOTP(ImagePageInfo& info) override;     // 23: the host's selection only
    // Slots added.
    virtual int ReadOTP(ImagePageInfo& info, bool all);  // 30
    virtual void EnterOTPMode();                         // 31
    virtual void ExitOTPMode();                          // 32
    virtual int ReadUniqueID();                          // 33

    // Root view.
    int Protect() override;  // 13

    // The command with CLE, then the address cycles with every socket's own row
    // (blocks[s] x pages per block + page), from the row when rowOnly is set.
    void CmdAddrLatch(UC command, const UL blocks[4], US page, US column, bool rowOnly);
    // READ STATUS polled until every socket passes: the mask of failing
    // sockets (0 = pass). `protect` (the lock's check) only leaves out the
    // "MT29OTP pages are protected." post.
    u16 StatusCheck(bool protect);

private:
    // SET FEATURES of the operation mode with its four parameter bytes.
    void SetOperationMode(const u8 (&params)[4]);
    // Die 0, chip enable low and, with "MT29FCMD", OTP mode; answers the setting.
    bool OTPBegin();
    void OTPEnd(bool featureMode);
    // The read command, the address, the confirm and the fixed wait of one OTP page.
    void OTPReadStart(bool featureMode, const NAND_OTP_SECTOR& s);
    // The operation's trace of sector n, the sector's size in words and its
    // place in the window; NULL (OTP mode left, error 40 raised at the
    // caller's line) when the words do not fit in the window.
    u8* SectorInWindow(const char* op, UL n, const ImagePageInfo& info, bool featureMode, u64& words, u16 line);
};

// The device file's factory: the algorithm built from its tables, as its root view.
ZLAlgorithm* AlgoCreate();
