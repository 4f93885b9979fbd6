// Save states.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/machine/dispatch.h"
#include "runtime/machine/state_stream.h"

// Ties state files to this translation: FNV-1a-32 steps from 0xD079B12C over
// the entry table header's entry count, range start and range end, then over
// every entry address in the table's (ascending) order, each a u32 in
// little-endian byte order. A translation that moves any entry, a return
// point included, so refuses the states of another.
uint32_t state_build_stamp();
uint32_t build_stamp_of(const RecompHeader& header, const RecompEntry* entries, size_t count);

inline constexpr size_t state_header_size = 24;
inline constexpr uint32_t state_format_version = 1;
inline constexpr int32_t state_slot_count = 10;

extern int32_t state_slot;      // 1 to 10
extern int32_t state_request;   // 0 none, 1 save, 2 load

uint32_t fnv1a32(const uint8_t* data, size_t length);

// The whole player, in the state order, through one stream in either mode.
// In read mode a stream marked failed must be followed by restoring what was
// there before (see restore_state_payload).
void serialize_machine(StateStream& stream);
// The same, storing guest memory up to at least `least_bytes` when writing.
void serialize_machine_covering(StateStream& stream, uint32_t least_bytes);
// Everything but guest memory, for a snapshot that keeps memory apart (in a
// GuestMemoryCopy); not a state file's payload.
void serialize_machine_except_memory(StateStream& stream);

// Requests carried out at the next safe point: a save (load 0) or a load of
// the current slot; "--load-state" picks slot n (1 to 10, others ignored).
void request_state(int32_t load);
void request_load_state(int32_t n);
void next_state_slot();
// The run loop's service point: carries out a pending request when it may.
void service_state_request();

enum StateLoadResult : int32_t { state_loaded = 0, state_damaged = 1, state_other_version = 2, state_missing = 3 };

// At start-up: removes every slot's temporary file ("%s/state_%d.qvs.tmp")
// that a kill left behind before its rename.
void remove_unfinished_state_files();
// "%s/state_%d.qvs" in the saves folder.
void state_file_path(int32_t slot, char* out, size_t size);
// The header and payload of the machine as it is now.
void build_state_image(StateStream& image);
// Checks a whole state file held in memory and, when it is sound, restores
// the machine from it; otherwise the machine is left exactly as it was.
StateLoadResult load_state_image(const uint8_t* data, size_t size);
// Saves or loads the current slot with the messages.
void save_state();
void load_state();
