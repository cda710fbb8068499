// The load module's entry: the main process builds the algorithm, exchanges
// pointers with the host process over signals and then serves the destroy
// signal. Also the two data blocks the module carries for its loader.
#pragma once
#include "FlashAlg.h"
#include "ose.h"
#include "types.h"

// The hand-shake signal (number 3): word 1 carries a pointer, the host's
// ProgAPI towards the module and the algorithm's ZLAlgorithm back.
struct LM_PTR_SIGNAL {
    ose::SIGSELECT sig_no;
    void* ptr;
};
constexpr ose::SIGSELECT LM_SIG_HANDSHAKE = 3;
constexpr ose::SIGSELECT LM_SIG_DESTROY = 4;

// The main process's entry; never returns.
void lm_alg_main();
// Creation, hand-shake and the signal loop; never returns.
void LmAlgInit();

// The device file's factory (root view of the new algorithm, or NULL).
ZLAlgorithm* AlgoCreate();
// The factory LmAlgInit calls: AlgoCreate unless a test replaces it
// (restored by the test reset).
extern ZLAlgorithm* (*lm_alg_factory)();

// Load-module configuration block (section .lmcon), big-endian.
struct LM_CONFIGURATION {
    u8 bytes[4164];
};
constexpr u32 LMCON_MAGIC = 0x2BAD4ADA;
extern "C" LM_CONFIGURATION lm_configuration;

// Signature block (section .algo_sig): 1040 bytes of block, padded to 1052.
struct ALGO_SIGNATURE {
    char block[1040];
    char pad[12];
};
extern "C" const ALGO_SIGNATURE algo_signature;
