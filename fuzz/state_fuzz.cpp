// libFuzzer target: damaged state files through the state loader, and the
// machine a state leaves behind. Each input is a state file (see
// state_file_of_input); the loader must either refuse it and leave the
// machine exactly as it was, or restore it, after which the loaded machine
// runs for two fields (bounded) so that states that load but then hang the
// event pump, overflow a time or break a driver are found too. Everything is
// set up once per process; between inputs only what an input changed is put
// back, through storage kept from input to input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/state_machine.h"
#include "host/save_state.h"
#include "runtime/machine/machine_state.h"

namespace {

std::vector<uint8_t> baseline;          // the machine's state record after the set-up
std::vector<uint8_t> baseline_memory;   // all of guest memory after the set-up
StateStream baseline_reader;            // reads `baseline` back
StateStream scratch;                    // the machine's state record now
std::vector<uint8_t> file;

const std::vector<uint8_t>& machine_bytes() {
    scratch.buffer.clear();
    scratch.mode = state_write;
    scratch.read_position = 0;
    scratch.failed = false;
    serialize_machine(scratch);
    return scratch.buffer;
}

// Guest pages written since the input began that differ from the baseline.
bool memory_as_baseline() {
    for (uint32_t page = 0; page < guest_page_count; page++)
        if (guest_dirty_pages[page] &&
            std::memcmp(guest_ram + size_t(page) * guest_page_size, baseline_memory.data() + size_t(page) * guest_page_size,
                        guest_page_size) != 0)
            return false;
    return true;
}

void restore_baseline() {
    baseline_reader.mode = state_read;
    baseline_reader.read_position = 0;
    baseline_reader.failed = false;
    serialize_machine(baseline_reader);
    // Memory above what a state holds keeps what the run wrote there.
    for (uint32_t page = 0; page < guest_page_count; page++)
        if (guest_dirty_pages[page])
            guest_copy_in(page * guest_page_size, baseline_memory.data() + size_t(page) * guest_page_size,
                          guest_page_size);
    if (baseline_reader.failed || machine_bytes() != baseline || !memory_as_baseline()) {
        std::fprintf(stderr, "the baseline could not be restored\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    state_machine_set_up();
    baseline = machine_bytes();
    baseline_memory.assign(guest_ram, guest_ram + guest_memory_size);
    baseline_reader = state_reader(baseline.data(), baseline.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    state_file_of_input(data, size, file);
    if (file.empty()) return 0;
    guest_clear_dirty_pages();
    StateLoadResult result = load_state_image(file.data(), file.size());
    if (result != state_loaded) {
        if (machine_bytes() != baseline || !memory_as_baseline()) {
            std::fprintf(stderr, "a refused state changed the machine\n");
            std::abort();
        }
        return 0;
    }
    state_machine_run(2);
    restore_baseline();
    return 0;
}
