// A freshly set-up kernel for each test: guest memory and registers cleared,
// the dispatch array built from every test routine, a saves folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/translated.h"   // the register names
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"
#include "tests/support/test_folder.h"
#include "tests/support/translated_harness.h"

// What the host's exit would have done, raised so that the test goes on.
struct ProgramExit {
    int32_t status;
};

inline void throw_program_exit(int32_t status) { throw ProgramExit{status}; }

inline std::vector<std::string>& runahead_abort_reasons() {
    static std::vector<std::string> reasons;
    return reasons;
}
inline void note_runahead_abort(const char* reason) { runahead_abort_reasons().push_back(reason); }
inline void quiet_log_line(const char*) {}

// An OS-9 program module as the tests write it into guest memory: header,
// initialised data at 0x48, then the two relocation tables (one group per
// reference), then the name.
struct ModulePlan {
    std::string name = "kmod";
    uint32_t size = 0x200;
    uint32_t exec = 0x100;
    uint32_t mem = 0x1000;
    uint32_t stack = 0x800;
    uint16_t type = 0x0101;
    uint16_t attributes = 0x8001;
    uint32_t idata_offset = 0;
    std::vector<uint8_t> idata;
    std::vector<uint32_t> code_refs;   // data-area offsets increased by the module address
    std::vector<uint32_t> data_refs;   // ... by the data area's address
};

struct ModuleLayout {
    uint32_t idata;   // offsets inside the module
    uint32_t irefs;
    uint32_t name;
};

inline ModuleLayout write_module(uint32_t at, const ModulePlan& m) {
    ModuleLayout layout{};
    guest_fill(at, 0, m.size);
    layout.idata = 0x48;
    uint32_t p = layout.idata;
    guest_write32(at + p, m.idata_offset);
    guest_write32(at + p + 4, uint32_t(m.idata.size()));
    p += 8;
    for (uint8_t b : m.idata) guest_write8(at + p++, b);
    p = (p + 1) & ~1u;
    layout.irefs = p;
    for (const std::vector<uint32_t>* refs : {&m.code_refs, &m.data_refs}) {
        for (uint32_t r : *refs) {
            guest_write16(at + p, uint16_t(r >> 16));
            guest_write16(at + p + 2, 1);
            guest_write16(at + p + 4, uint16_t(r));
            p += 6;
        }
        guest_write32(at + p, 0);
        p += 4;
    }
    layout.name = p;
    for (char c : m.name) guest_write8(at + p++, uint8_t(c));
    guest_write8(at + p, 0);
    guest_write16(at, 0x4AFC);
    guest_write32(at + 0x04, m.size);
    guest_write32(at + 0x0C, layout.name);
    guest_write16(at + 0x12, m.type);
    guest_write16(at + 0x14, m.attributes);
    guest_write32(at + 0x30, m.exec);
    guest_write32(at + 0x38, m.mem);
    guest_write32(at + 0x3C, m.stack);
    guest_write32(at + 0x40, layout.idata);
    guest_write32(at + 0x44, layout.irefs);
    return layout;
}

// The bytes of a module image as a host buffer, for files the tests put on the "disc".
inline std::vector<uint8_t> module_image(const ModulePlan& m, uint32_t scratch = 0xF00000) {
    write_module(scratch, m);
    std::vector<uint8_t> bytes(m.size);
    guest_copy_out(bytes.data(), scratch, m.size);
    guest_fill(scratch, 0, m.size);
    return bytes;
}

class KernelTest : public ::testing::Test {
  protected:
    std::filesystem::path saves;

    void SetUp() override {
        harness_reset();
        set_name_table(nullptr, 0);
        host_services = default_host_services();
        host_services.exit_program = throw_program_exit;
        host_services.runahead_abort = note_runahead_abort;
        host_services.log_line = quiet_log_line;   // LogCapture takes the lines where a test reads them
        runahead_abort_reasons().clear();
        runahead_active = 0;
        log_level = 1;
        kernel_headless = 1;   // F$Time from the instruction count: both runs of a twice-run see one time
        // Table tests call SetUp again for each case: the last case's folder goes first.
        if (!saves.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(saves, ignored);
        }
        saves = make_test_folder("kernel");
        std::snprintf(nvr_folder, sizeof nvr_folder, "%s", saves.string().c_str());
        saved_reader = module_file_reader;
        os9_init();
        init_timers();
    }

    void TearDown() override {
        close_nvr_files();
        module_file_reader = saved_reader;
        host_services = default_host_services();
        log_level = 1;
        runahead_active = 0;
        kernel_headless = 0;
        std::error_code ignored;
        std::filesystem::remove_all(saves, ignored);
        saves.clear();
    }

    // A system call as TRAP #0 makes it, returning to a fixed address.
    static constexpr uint32_t return_pc = 0x0E7F00;
    static uint32_t call(uint32_t code) { return os9_syscall(code, return_pc); }

    static void put_string(uint32_t address, const std::string& text) {
        for (size_t i = 0; i < text.size(); i++) guest_write8(address + uint32_t(i), uint8_t(text[i]));
        guest_write8(address + uint32_t(text.size()), 0);
    }

    std::filesystem::path host_file(const std::string& nvr_name) const { return saves / ("nvr_" + nvr_name); }

    void write_host_file(const std::string& nvr_name, const std::string& bytes) const {
        std::FILE* f = std::fopen(host_file(nvr_name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::string read_host_file(const std::string& nvr_name) const {
        std::FILE* f = std::fopen(host_file(nvr_name).string().c_str(), "rb");
        if (!f) return "<missing>";
        std::string text;
        int c;
        while ((c = std::fgetc(f)) != EOF) text += char(c);
        std::fclose(f);
        return text;
    }

  private:
    int (*saved_reader)(const char*, uint32_t, uint8_t**, uint32_t*) = nullptr;
};
