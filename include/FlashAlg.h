// The root algorithm interfaces the host holds: ZLAlgorithm and FlashAlg.
// Virtual operations are declared in the host's slot order.
#pragma once
#include "AlgorithmTypes.h"
#include "DevTables.h"
#include "FlashProgAPI.h"
#include "types.h"

class ZLAlgorithm {
public:
    ZLAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    ZLAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E apiType);
    virtual ~ZLAlgorithm() = default;

    // Destroys an algorithm object, found from its root view, by its type.
    static void AlgorithmDestruct(ZLAlgorithm* alg);

    virtual void ProgApiPtrSet(ProgAPI* api);           // 1
    virtual void Initialize();                          // 2
    virtual DEVPARMS* GetDevParms();                    // 3
    virtual DEVPINS* GetDevPins();                      // 4
    virtual AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet();  // 5
    virtual PROG_API_TYPE_E APITypeGet();               // 6
    virtual void PowerUp();                             // 7
    virtual void PowerDown();                           // 8
    virtual int IDCheck() = 0;                          // 9
    virtual int BlankCheck() = 0;                       // 10
    virtual int Erase() = 0;                            // 11
    virtual int Program() = 0;                          // 12
    virtual int Protect() = 0;                          // 13
    virtual int Verify() = 0;                           // 14
    virtual DEVSECTORS* GetDevSectors() = 0;            // 15
    virtual u32 GetNumSectors() = 0;                    // 16
    virtual int Read() = 0;                             // 17
    virtual int Function1(void* arg, int n) = 0;        // 18
    virtual int Function2(void* arg, int n) = 0;        // 19
    virtual int Function3(void* arg, int n) = 0;        // 20
    virtual int Op1(void* arg, int n) = 0;              // 21
    virtual int Op2(void* arg, int n) = 0;              // 22
    virtual int Op3(void* arg, int n) = 0;              // 23
    virtual int EraseBlock(int block) = 0;              // 24
    virtual int ProgramBlock(int block) = 0;            // 25
    virtual int ProtectBlock(int block) = 0;            // 26

    ProgAPI* m_ProgAPI_p;
    DEVPARMS* m_DevParms_p;
    DEVPINS* m_DevPins_p;
    u32 m_AlgoType;  // ALGO_TYPE_E in the low 16 bits; bit 31 = lives in the LM_Phapi buffer
    u32 m_APIType;
    struct {
        u32 dev;
        u32 gang;
    } m_SktAddr[3];
    u32 m_CmpDataAddr;
    u32 m_CmpMaskAddr;
};

class FlashAlg : public ZLAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

    void ProgApiPtrSet(ProgAPI* api) override;
    void Initialize() override;
    void PowerUp() override;
    void PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Program() override;
    int Protect() override;
    int Verify() override;
    DEVSECTORS* GetDevSectors() override;
    u32 GetNumSectors() override;
    int Read() override;
    int Function1(void* arg, int n) override;
    int Function2(void* arg, int n) override;
    int Function3(void* arg, int n) override;
    int Op1(void* arg, int n) override;
    int Op2(void* arg, int n) override;
    int Op3(void* arg, int n) override;
    int EraseBlock(int block) override;
    int ProgramBlock(int block) override;
    int ProtectBlock(int block) override;

    FlashProgAPI* m_flashapi_p;
    DEVSECTORS* m_DevSectors_p;

protected:
    // The root part for a derived algorithm of the given type and host interface.
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
             PROG_API_TYPE_E apiType);
    // Error 33 (operation not supported) through the host, with the given file text.
    void NotSupported(u16 line, const char* file);
};

// Applies the "SFSPCFY: " device-parameter overrides to parms; true when at
// least one setting was present.
bool ApplySFSPCFYOverrides(FlashProgAPI* api, DEVPARMS* parms);
