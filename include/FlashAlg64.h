// The paged interface, the 64-bit device map and their join FlashAlg64.
#pragma once
#include "FlashAlg.h"
#include "ImagePageInfo.h"

// Gives one algorithm object three views: operations on an image window, the root operations
// reached through FlashAlg, and the device tables. A paged call gets its window by reference in an
// ImagePageInfo, while the root calls declared here take a block number, an argument pair or
// nothing. The virtual functions keep a numbered order, so inserting or moving one shifts the
// slots after it.
class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;                                          // 1
    virtual int Program(ImagePageInfo& info) = 0;                                 // 2
    virtual int Verify(ImagePageInfo& info) = 0;                                  // 3
    virtual int VerifySecProt() = 0;                                              // 4
    virtual int Read(ImagePageInfo& info) = 0;                                    // 5
    // Not pure, unlike the other operations here, so a derived class may leave it out, as
    // FlashAlg64 does.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out);  // 6
    virtual int ReadSecProt() = 0;                                                // 7
};

class Alg64 {
public:
    // Keeps both pointers as given, with no copy or null check, and the destructor frees neither,
    // so the tables must outlive the object.
    Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_DevSectorGroups_p(groups), m_DevParms64_p(parms64) {}
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_DevSectorGroups_p; }  // 1
    virtual DEVPARMS_64* GetDevParms64() { return m_DevParms64_p; }                // 2
    virtual ~Alg64() = default;                                                    // 3

    DEVSECTORGROUPS* m_DevSectorGroups_p;
    DEVPARMS_64* m_DevParms64_p;
};

// The using declarations keep the Program, Read and Verify overloads of both bases callable;
// without them the paged overrides would hide the FlashAlg forms.
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, AlgorithmTypes::ALGO_TYPE_E type);
    ~FlashAlg64() override = default;

    using AlgImagePaging::Program;
    using AlgImagePaging::Read;
    using AlgImagePaging::Verify;
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    // Paged view.
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& info) override;
    int ReadSecProt() override;

    // Root view slots 7-11, 13 and 18-26.
    void PowerUp() override;
    void PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    int Function1(void* arg, int n) override;
    int Function2(void* arg, int n) override;
    int Function3(void* arg, int n) override;
    int Op1(void* arg, int n) override;
    int Op2(void* arg, int n) override;
    int Op3(void* arg, int n) override;
    int EraseBlock(int block) override;
    int ProgramBlock(int block) override;
    int ProtectBlock(int block) override;
};
