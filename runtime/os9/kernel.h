// The OS-9 kernel's records and the calls the drivers and the host make on it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/machine_state.h"

// OS-9 error numbers.
inline constexpr uint16_t E_PthFul = 200;
inline constexpr uint16_t E_BPNum = 201;
inline constexpr uint16_t E_MemFul = 207;
inline constexpr uint16_t E_EOF = 211;
inline constexpr uint16_t E_PNNF = 216;
inline constexpr uint16_t E_MNF = 221;
inline constexpr uint16_t E_IPrcID = 224;
inline constexpr uint16_t E_NoChld = 226;
inline constexpr uint16_t E_PrcFul = 229;
inline constexpr uint16_t E_Read = 244;
inline constexpr uint16_t E_NotRdy = 246;

// The registers, pc and condition codes of interrupted code.
struct SignalContext {
    uint32_t d[8];
    uint32_t a[8];
    uint32_t pc;
    uint8_t ccr;
    uint8_t sr_system;
    uint8_t reserved[2];
};

inline constexpr int signal_queue_capacity = 64;
inline constexpr int signal_context_capacity = 16;
inline constexpr int process_capacity = 4;

struct ProcessRecord {
    int32_t active;
    int32_t pid;
    uint32_t signal_queue[signal_queue_capacity];   // oldest first
    int32_t signal_count;
    uint32_t intercept_pc;    // 0: no handler
    uint32_t intercept_a6;
    int32_t signal_mask;      // signals are delivered only while it is 0
    SignalContext contexts[signal_context_capacity];
    int32_t context_depth;
};

// Record 0 is process 1; record 1 the forked child; 2 and 3 are never used.
extern ProcessRecord process_table[process_capacity];
extern ProcessRecord* current_process;

int32_t current_pid();
ProcessRecord* find_process(int32_t pid);
// Appends a signal to the first active process with that pid; a signal for no
// process, or a 65th pending one, is dropped.
void queue_signal(int32_t pid, uint32_t signal);

// The free list of guest memory, sorted by start address.
struct FreeBlock {
    uint32_t start;
    uint32_t size;
};
extern std::vector<FreeBlock> free_list;
extern uint32_t ram_high_water;

// First fit in 16-byte units; the memory is zeroed. 0 when nothing is large enough.
uint32_t mem_alloc(uint32_t size, uint32_t* granted);
void mem_free(uint32_t address, uint32_t size);
uint32_t mem_high_water();
