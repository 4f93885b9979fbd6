// The synthetic main module: its manifest against the globals table, the
// kernel's checks, and a builder disc run from lib_start to main and the exit.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/lib/streams.h"
#include "runtime/cdi/disc.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/game/routine_doubles.h"
#include "tests/os9/kernel_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

struct TableRow {
    const char* name;
    int32_t offset;
    uint32_t bytes;
};
#define QV_GLOBAL(name, offset, type) {#name, offset, uint32_t(sizeof(type))},
#define QV_ARRAY(name, offset, type, count) {#name, offset, uint32_t(sizeof(type) * (count))},
#define QV_THUNK(name, offset) {#name, offset, 0},
const TableRow globals_table[] = {
#include "game/lib/globals.def"
};
#undef QV_GLOBAL
#undef QV_ARRAY
#undef QV_THUNK

const TableRow* table_row(const char* name) {
    for (const TableRow& r : globals_table)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

TEST(VornManifest, GlobalsAndThunksAreThoseOfTheGlobalsTable) {
    int globals = 0, thunks = 0;
    for (uint32_t i = 0; i < vorn_manifest_count; i++) {
        const VornManifestRow& row = vorn_manifest[i];
        if (row.kind != vorn_global && row.kind != vorn_thunk) continue;
        SCOPED_TRACE(row.name);
        const TableRow* t = table_row(row.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(int64_t(t->offset), row.where);
        if (row.kind == vorn_global) {
            EXPECT_EQ(t->bytes, row.width);
            globals++;
        } else {
            EXPECT_EQ((row.where - 34) % 8, 0);
            thunks++;
        }
    }
    EXPECT_EQ(thunks, 6);
    EXPECT_GT(globals, 0);
    EXPECT_EQ(vorn_manifest_row("jt_fork")->width, 0x11f5d0u);
    EXPECT_EQ(vorn_manifest_row("initial_data_stream")->where, 0x11CAF4);
    EXPECT_EQ(vorn_manifest_row("no such row"), nullptr);
}

TEST(VornManifest, TheHerosActionMacrosFillTheirRoomsEachEndedBy999) {
    const char* names[] = {"hero_macro_16", "hero_macro_15", "hero_macro_14", "hero_macro_13", "hero_macro_12",
                           "hero_macro_11", "hero_macro_10", "hero_macro_9",  "hero_macro_8",  "hero_macro_7",
                           "hero_macro_6",  "hero_macro_4",  "hero_macro_2",  "hero_macro_0"};
    std::vector<std::vector<uint16_t>> macros = vorn_default_hero_macros();
    ASSERT_EQ(macros.size(), std::size(names));
    int64_t at = -6554;
    for (size_t i = 0; i < macros.size(); i++) {
        SCOPED_TRACE(names[i]);
        const VornManifestRow* row = vorn_manifest_row(names[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->where, at);
        EXPECT_EQ(row->width, 2 * macros[i].size());
        EXPECT_EQ(macros[i].back(), 999);
        for (size_t k = 0; k + 1 < macros[i].size(); k++) EXPECT_LT(macros[i][k], 24);
        at += int64_t(row->width);
    }
    EXPECT_EQ(at, -6464);
}

TEST(VornManifest, TheWalkersTwoActionMacrosLieSideBySideEachEndedBy999) {
    std::vector<std::vector<uint16_t>> macros = vorn_default_walker_macros();
    ASSERT_EQ(macros.size(), 2u);
    int64_t at = -6684;
    for (size_t i = 0; i < 2; i++) {
        const VornManifestRow* row = vorn_manifest_row(i == 0 ? "walker_left_macro" : "walker_right_macro");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->where, at);
        EXPECT_EQ(row->width, 2 * macros[i].size());
        EXPECT_EQ(macros[i].back(), 999);
        for (size_t k = 0; k + 1 < macros[i].size(); k++) EXPECT_LT(macros[i][k], 24);
        at += int64_t(row->width);
    }
    EXPECT_EQ(at, -6664) << "data_directory follows";
}

TEST(VornManifest, StreamRecordEncoding) {
    std::vector<uint8_t> s;
    vorn_stream_literal(s, 0x10, {1, 2, 3});
    EXPECT_EQ(s, std::vector<uint8_t>({0x03, 0x00, 0x10, 1, 2, 3}));
    s.clear();
    vorn_stream_literal(s, 0x12345, std::vector<uint8_t>(0x123, 7));
    ASSERT_EQ(s.size(), 5u + 0x123);
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 5), std::vector<uint8_t>({0x11, 0x23, 0x81, 0x23, 0x45}));
    s.clear();
    vorn_stream_literal(s, 0, std::vector<uint8_t>(0x10203, 7));
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 5), std::vector<uint8_t>({0x19, 0x02, 0x03, 0x00, 0x00}));
    s.clear();
    vorn_stream_relocated(s, 0x20, -1640);
    EXPECT_EQ(s, std::vector<uint8_t>({0x44, 0x00, 0x20, 0xFF, 0xFF, 0xF9, 0x98}));
}

// ---- end to end -------------------------------------------------------------------

struct EndToEnd {
    int main_calls = 0;
    int stream_inits = 0, stream_closes = 0;
    std::vector<std::string> failures;
};
EndToEnd e2e;

void check(bool ok, const std::string& what) {
    if (!ok) e2e.failures.push_back(what);
}

uint32_t init_streams_double(uint32_t) {
    e2e.stream_inits++;
    return pop32();
}
uint32_t close_all_double(uint32_t) {
    e2e.stream_closes++;
    return pop32();
}

// The game's main as the test build has it: checks what the start-up hands it.
uint32_t main_check(uint32_t) {
    e2e.main_calls++;
    uint32_t argc = arg(1), argv = arg(2), envp = arg(3);
    check(argc == 1, "argc");
    check(guest_string(guest_read32(argv)) == "cdi_vorn", "argv[0]");
    check(guest_read32(argv + 4) == 0, "argv[1]");
    check(envp == uint32_t(lib_environ), "envp");
    check(A5 == expected_a5, "A5");
    check(A6 == 0, "A6");
    check(e2e.stream_inits == 1 && e2e.stream_closes == 0, "streams set up before main");
    check(guest_string(exec_path_variable.address()) == "PATH", "exec_path_variable");
    check(guest_read32(heap_base.address()) == heap_arena.address() && guest_read32(heap_base.address() + 4) == 0,
          "heap_base is {heap_arena, 0}");
    check(uint32_t(heap_release_cursor) == heap_areas.address() + 8 * 31, "heap_release_cursor is an area entry");
    check(uint32_t(heap_release_min) == 512, "heap_release_min");
    check(guest_string(uint32_t(csd_path_name)) == "/nvr/csd", "csd_path_name");
    {
        bool classes_ok = true;
        for (uint32_t c = 0; c < 128; c++) {
            uint8_t expected = (c >= '0' && c <= '9' ? 0x08 : 0) | (c >= 'a' && c <= 'z' ? 0x04 : 0);
            classes_ok = classes_ok && guest_read8(char_class.address() + c) == expected;
        }
        check(classes_ok, "char_class");
    }
    check(guest_read32(A5 - 2724) == 0, "lib_errno");
    // The help's and the death screen's module data.
    std::vector<uint8_t> script = vorn_default_help_script();
    check(guest_bytes(help_script.address(), script.size()) == std::string(script.begin(), script.end()), "help_script");
    check(guest_read8(help_script.address() + uint32_t(script.size())) == 0, "help_script's rest");
    check(guest_read8(help_script_idle.address()) == 0xFF && guest_read8(help_script_idle.address() + 1) == 0xFF,
          "help_script_idle");
    std::vector<uint8_t> demo = vorn_default_demo_record();
    check(guest_bytes(demo_record.address(), 54) == std::string(demo.begin(), demo.end()), "demo_record");
    check(guest_string(death_text.address(), 10) == vorn_default_death_text(), "death_text");
    for (uint32_t c = 0; c < 6; c++)
        check(int16_t(guest_read16(0x10BA12 + 2 * c)) == vorn_default_help_command_table()[c], "help_command_table");
    for (uint32_t i = 0; i < 12; i++)
        check(int16_t(guest_read16(0x10A904 + 2 * i)) == vorn_default_item_use_table()[i], "item_use_table");
    for (uint32_t i = 0; i < 26; i++)
        check(item_quantity[i] == vorn_default_item_quantities()[i], "item_quantity");
    // The hero status's module data: the case tables, the hearts, the lantern, the signs.
    for (uint32_t i = 0; i < 3; i++)
        check(int16_t(guest_read16(vorn_ware_table_address + 2 * i)) == vorn_default_ware_table()[i], "ware_table");
    for (uint32_t i = 0; i < 13; i++)
        check(int16_t(guest_read16(vorn_pickup_table_address + 2 * i)) == vorn_default_pickup_table()[i],
              "pickup_table");
    for (uint32_t i = 0; i < 8; i++)
        check(heart_columns[i] == vorn_default_heart_columns()[i], "heart_columns");
    check(heart_row == vorn_default_heart_row, "heart_row");
    check(lantern_peak == vorn_default_lantern_peak, "lantern_peak");
    check(guest_string(locked_text.address(), 8) == "LOCKED", "locked_text");
    check(guest_string(rubies_text1.address(), 12) == "NOT ENOUGH", "rubies_text1");
    check(guest_string(rubies_text2.address(), 8) == "RUBIES", "rubies_text2");
    check(guest_string(clean_disc_text1.address(), 14) == "PLEASE CLEAN", "clean_disc_text1");
    check(guest_string(clean_disc_text2.address(), 10) == "THE DISC", "clean_disc_text2");
    // The intro's launch and the backgrounds' places.
    check(guest_string(bumper_module_name.address(), 12) == vorn_bumper_module_name, "bumper_module_name");
    check(guest_string(bumper_params_module_name.address(), 14) == vorn_bumper_params_name,
          "bumper_params_module_name");
    check(guest_string(bumper_release_arg.address(), 14) == vorn_bumper_release_text, "bumper_release_arg");
    check(guest_string(preload_module_name_1.address(), 10) == vorn_preload_module_names[0], "preload_module_name_1");
    check(guest_string(preload_module_name_2.address(), 10) == vorn_preload_module_names[1], "preload_module_name_2");
    check(bumper_argv[0] == bumper_module_name.address() && bumper_argv[1] == bumper_params_module_name.address() &&
              bumper_argv[2] == 0,
          "bumper_argv: the two names, then 0");
    for (uint32_t i = 0; i < 10; i++)
        check(menu_background_offsets[i] == vorn_menu_background_offsets[i], "menu_background_offsets");
    for (uint32_t i = 0; i < 3; i++)
        check(ending_background_offsets[i] == vorn_ending_background_offsets[i], "ending_background_offsets");
    check(guest_read16(jt_fork.address()) == 0x4EF9 && guest_read32(jt_fork.address() + 2) == 0x11f5d0, "jt_fork");
    check(guest_read32(jt_stream_write_b.address() + 2) == 0x11f340, "jt_stream_write_b");
    check(uint32_t(stack_limit) == A5 + 32 + 8 * 224, "stack_limit");
    check(uint32_t(module_base) == main_module_address, "module_base");
    // The last record of the stream: the header counts every record.
    for (uint32_t k = 0; k < 4; k++)
        check(int32_t(jump_rise_steps[k]) == vorn_default_jump_rise_steps[k], "jump_rise_steps");
    check(uint32_t(motion_parity) == vorn_default_motion_parity, "motion_parity");
    for (uint32_t k = 0; k < 4; k++) check(int16_t(riding_box[k]) == vorn_default_riding_box[k], "riding_box");
    D0 = 0x1234;
    return pop32();
}

class VornDisc : public KernelTest {};

TEST_F(VornDisc, ABuilderDiscRunsFromLibStartToMainAndExitsWithZero) {
    std::string bin = build_disc("vorn", "file cdi_vorn\n  vorn\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    const DiscFileEntry* entry = disc_find_file("cdi_vorn");
    ASSERT_NE(entry, nullptr);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(disc_read_file(entry, main_module_capacity, &bytes, &size), 0);
    std::vector<uint8_t> expected = discbuild_vorn_module(VornPlan{});
    ASSERT_GE(size, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + expected.size()), expected);
    load_main_module(bytes, size);
    delete[] bytes;
    EXPECT_EQ(program_module_fault(main_module_address), nullptr);
    EXPECT_EQ(cpu.pc, lib_start_at);

    install_doubles({{lib_init_streams_at, init_streams_double},
                     {lib_close_all_streams_at, close_all_double},
                     {game_main_at, main_check}});
    e2e = EndToEnd{};
    int32_t status = -1;
    int32_t stop = 0;
    try {
        run_until(&stop);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    run_depth = 0;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e2e.main_calls, 1);
    EXPECT_EQ(e2e.stream_closes, 1);
    EXPECT_TRUE(e2e.failures.empty()) << ::testing::PrintToString(e2e.failures);
    disc_open(nullptr);
}

}  // namespace
