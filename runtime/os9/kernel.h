// The OS-9 kernel's records and the calls the drivers and the host make on it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/machine_state.h"
#include "runtime/os9/codes.h"

struct StateStream;

// ---- settings the host gives the kernel at start ------------------------------

inline constexpr int nvr_folder_capacity = 512;
// The folder of the NVR host files and the CSD file (the host's saves folder).
extern char nvr_folder[nvr_folder_capacity];
// 1 in headless runs: F$Time counts from a fixed date, in UTC.
extern int32_t kernel_headless;

// ---- clock, event pump and alarms ---------------------------------------------

inline constexpr int64_t counts_per_second = 4000000;
inline constexpr int64_t tick_counts = 40000;
inline constexpr int64_t field_period = 66666;
inline constexpr int64_t sector_period = 53333;
inline constexpr int64_t alarm_fraction_counts = 15625;
inline constexpr int64_t headless_epoch = 820454400;   // 1996-01-01 00:00:00 UTC

struct Alarm {
    int32_t active;
    int32_t pid;      // the process to signal
    int32_t id;
    int32_t signal;   // 0 to 65535
    int64_t due;      // the count at which it fires
    int64_t period;   // 0: one-shot
};

// A restored machine keeps its events near its clock (the state loader checks
// them against each other, host/state_checks.cpp): the device times within
// `restored_time_window` of it (an event far from the clock would never come,
// or fire without end), an alarm's period and a one-shot alarm's time within
// the longest time F$Alarm can set; a cyclic alarm may lag the clock.
inline constexpr int64_t restored_time_window = counts_per_second;
inline constexpr int64_t longest_alarm_counts = int64_t(0xFFFFFFFF) * tick_counts;

inline constexpr int alarm_capacity = 16;
extern Alarm alarm_table[alarm_capacity];
extern int32_t next_alarm_id;
extern int64_t next_video_time;
extern int64_t next_cd_time;
extern int64_t video_period;
extern int64_t cd_period;

void init_timers();
// Serves every due event and computes the next deadline.
void run_event_pump();

// ---- processes and signals ------------------------------------------------------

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

// The one forked child: 0 no child, 1 forked and not yet run, 2 running.
struct ForkBlock {
    int32_t state;
    int32_t child_pid;
    uint32_t module;
    uint32_t reserved;
    CpuState child_cpu;
    int32_t child_exited;
    uint32_t exit_status;
};
extern ForkBlock fork_block;
extern int32_t next_pid;
// Above 0 while F$Sleep runs the event pump; state saves and run-ahead wait.
extern int32_t sleep_depth;

int32_t current_pid();
ProcessRecord* find_process(int32_t pid);
// Appends a signal to the first active process with that pid; a signal for no
// process, or a 65th pending one, is dropped.
void queue_signal(int32_t pid, uint32_t signal);
// Delivers the oldest signal of the current process when it may; 1 when it did.
int32_t deliver_signal();
// Builds a process's data area and start registers in `cpu`; returns the data area.
uint32_t create_process(uint32_t module, int32_t pid, uint32_t parameters, uint32_t parameter_size,
                        uint32_t extra_memory, uint32_t path_count);
// Why a state cannot be saved now, or null.
const char* save_blocker();

// ---- guest memory and modules ------------------------------------------------------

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

struct ModuleEntry {
    char name[32];
    uint32_t address;      // the module header
    uint32_t size;         // M$Size
    uint32_t link_count;
};

inline constexpr int module_capacity = 16;
extern ModuleEntry module_directory[module_capacity];
extern int32_t module_count;

ModuleEntry* find_module(const char* name);
ModuleEntry* load_module(const char* name);
// The most guest memory a module file read from the disc can go into: the
// main module below the free memory, the intro program below the main
// module, any other module file into the free memory.
inline constexpr uint32_t main_module_capacity = free_memory_start - main_module_address;
inline constexpr uint32_t bumper_module_capacity = main_module_address - bumper_module_address;
inline constexpr uint32_t loaded_module_capacity = free_memory_end - free_memory_start;

// Places the main module at 0x100000 and creates process 1 for it.
void load_main_module(const uint8_t* bytes, uint32_t size);
// Registers the modules of an image already in guest memory; returns the
// first entry added, or null. Modules that fail the checks are refused with a
// log line and end the walk.
ModuleEntry* register_modules(uint32_t address, uint32_t image_size);
// Null when the program module's header and tables lie inside it, else why not.
const char* program_module_fault(uint32_t module);
// Reads a whole disc file for `load_module` into a new host buffer (freed with
// delete[]); 0 on success, -1 for a missing file or one larger than `limit`
// bytes (found before anything is read). The disc image by default; tests
// put in their own.
extern int (*module_file_reader)(const char* name, uint32_t limit, uint8_t** buffer, uint32_t* size);

// ---- paths, devices and NVR files ----------------------------------------------------

enum PathType : int32_t {
    path_free = 0,
    path_console = 1,
    path_cd_file = 2,
    path_nvr = 3,
    path_video = 4,
    path_pointer = 5,
    path_audio = 6,
    path_nil = 7,
    path_keyboard = 8,
};

inline constexpr int path_capacity = 32;
inline constexpr int path_name_capacity = 128;

struct PathRecord {
    int32_t type;
    int32_t cd_slot;
    int32_t nvr_file;   // the NVR host file the path works on, 1-based; 0 none
    char name[path_name_capacity];
};
extern PathRecord path_table[path_capacity];

// Opens a path by device name: the path number, or the negated OS-9 error.
int32_t open_path(const char* name, uint8_t mode, int32_t create);
// The I$GetStt call.
uint32_t path_getstat(uint32_t path, uint32_t return_pc);
// Drops every NVR path's host file; the paths stay open as NVR paths without one.
void close_nvr_files();

void os9_init();
void os9_serialize(StateStream& stream);
