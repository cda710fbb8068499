// Enumerations shared by the host interface and the algorithm.
#pragma once
#include "types.h"

struct AlgorithmTypes {
    // Device operation named in a per-socket verdict.
    enum DEV_OP_E : u32 {
        IDENTIFY = 0,
        BLANK_CHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        PROTECT = 4,
        VERIFY = 5,
        READ = 6,  // also the code with which schemes fail sockets whose bad blocks break the layout
        BB_SCAN = 7,
        NO_FAILURE = 25,
    };

    enum ALGO_TYPE_E : u32 {
        ALGO_BASIC = 1,
        ALGO_FLASH = 2,
        ALGO_STDNAND_PAGED = 5,
    };

    enum ALG_SUPPORT_QUERY_E : u32 {
        ALG_QUERY_PAGING = 0,
        ALG_QUERY_VELOCITOR = 2,
    };

    // Oscillator frequency codes (bits 16-23 of the frequency register).
    enum OSC_FREQ_E : u32 {
        OSC_FREQ_OFF = 0,
        OSC_FREQ_1MHZ = 1,
        OSC_FREQ_2MHZ = 2,
        OSC_FREQ_4MHZ = 3,
        OSC_FREQ_8MHZ = 4,
        OSC_FREQ_16MHZ = 5,
        OSC_FREQ_32MHZ = 6,
    };
};

enum PROG_API_TYPE_E : u32 {
    PROG_API_BASIC = 1,
    PROG_API_FLASH = 2,
};

// Programmer pin numbers (socket-adapter pins 1.., FPGA-driven pins 160..191).
enum PIN_NAME_E : u32 {
    PIN_NONE = 0,
};

enum PIN_LEVEL_E : u32 {
    PIN_LOW = 0,
    PIN_HIGH = 1,
};
