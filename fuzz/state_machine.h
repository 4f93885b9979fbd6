// The running player the state fuzzer loads its inputs into, the state files
// it makes of an input, and a bounded run of a loaded machine; shared by the
// fuzz target and the seed maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Once per process: the player switched on with a display table, a recorded
// smooth-motion picture and an interpreted guest program that draws into the
// shown picture, run for a few fields. Host files (NVR, CSD) go to a folder
// of their own.
void state_machine_set_up();

// The state file an input stands for. Input: byte 0 bit 0 set: the rest of
// the input is a whole state file as it stands. Otherwise bytes 1-3 cut the
// template payload (the set-up machine with its guest memory cut to 256
// bytes, so that every part's records are within reach) to that length (0:
// no cut), then patches {offset 3 bytes little-endian, length, bytes...}; the
// header is built around the result with the right checksum.
void state_file_of_input(const uint8_t* data, size_t size, std::vector<uint8_t>& file);

// The template payload's length.
size_t state_template_payload_size();

// Runs the loaded machine for up to `fields` fields and a bounded number of
// instructions, serving events whenever the deadline is reached, as the run
// loop does at a yield. A fatal report or the game's exit ends the run. The
// number of fields presented.
int32_t state_machine_run(int32_t fields);
