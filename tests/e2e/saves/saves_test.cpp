// Saved games end to end, headless and native, on a builder disc with the
// synthetic main module. This program's main runs in two starts of the
// program on one saves folder:
//  1. it sets experiences, items and rubies and saves slot 2, then exits;
//     the host file is compared byte for byte with the file this test
//     builds from its own packer and checksum;
//  2. with slot 1 holding a file whose checksum is off by one and slot 3 one
//     whose data part is 97 bytes, it surveys the slots, asks the free
//     space, loads slot 2 and then slot 3, and exits. The restored state
//     (the saved items and rubies, none of which the game can hold, within
//     the game's bounds) and the refusals are checked, the refused load
//     changing no guest byte outside the handle, the buffers and errno.
//
// This test program registers its own main; the load runs the real item,
// area and experience routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/items/keys.h"
#include "game/items/tool_list.h"
#include "game/lib/globals.h"
#include "game/overworld/save_files.h"
#include "game/overworld/saved_games.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/game/save_support.h"
#include "tests/host/host_test_support.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

constexpr uint32_t saved_slot = 2;

uint8_t experience_byte(uint32_t i) {
    uint8_t b = uint8_t(i * 29 + 5);
    if (i == 139 / 8) b = uint8_t(1u << (139 % 8) | 1u << (140 % 8));   // areas 11 and 12
    if (i == 150 / 8) b = uint8_t(1u << (150 % 8));                       // area 22
    return b;
}
uint16_t item_value(uint32_t i) { return uint16_t(i * 411 + 3); }
constexpr uint16_t rubies_value = 51234;

// The data part the save writes: the state above, the rest of save_area as
// the module's initial data leave it (zero), save_length 64 and the two
// colours the menu sets.
std::vector<uint8_t> expected_record() {
    std::vector<uint8_t> r;
    for (uint32_t i = 0; i < 32; i++) r.push_back(experience_byte(i));
    for (uint32_t i = 0; i < 21; i++) r.push_back(uint8_t(item_value(i)));
    r.push_back(uint8_t(rubies_value >> 8));
    r.push_back(uint8_t(rubies_value));
    for (uint32_t i = 22; i < 26; i++) r.push_back(uint8_t(item_value(i)));
    r.resize(98, 0);
    r[93] = 64;
    r[94] = 19;
    r[96] = 71;
    return r;
}

struct Seen {
    int phase = 0;
    uint32_t save_result = 0xEEEE;
    std::vector<uint8_t> slot_empty, slot_can_save;
    uint8_t no_save_space = 0xEE;
    uint32_t free = 0;
    uint32_t load_result = 0xEEEE, crafted_result = 0xEEEE;
    std::vector<uint16_t> items;
    uint16_t rubies = 0, shield = 0;
    uint8_t selected_tool = 0;
    std::vector<uint8_t> experiences;
    std::vector<uint8_t> area_flags;          // after the load
    std::vector<uint8_t> data_area_before;   // A5-14208 to A5 before the refused load
    std::vector<uint32_t> changed;            // data-area offsets it changed, outside errno and the names
    bool finished = false;
};
Seen seen;

std::vector<uint8_t> data_area() {
    std::vector<uint8_t> bytes;
    for (uint32_t a = A5 - 14208; a < A5; a++) bytes.push_back(read8(a));
    return bytes;
}

}  // namespace

ROUTINE_DECL(test_main, game_main_at);

// main(argc, argv, envp): phase 1 saves, phase 2 surveys and loads.
ROUTINE(test_main)
    COUNT(1);
    if (seen.phase == 2) goto survey;
    for (uint32_t i = 0; i < 32; i++) experiences[i] = experience_byte(i);
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = item_value(i);
    rubies = rubies_value;
    shield = 9;
    mmenu_unavailable_color = 19;
    mmenu_highlight_color = 71;
    push_args({saved_slot});
    CALL(save_game_to_NVR);
    COUNT(1);
    A7 += 4;
    seen.save_result = D0;
    goto leave;
  survey:
    CALL(verify_save_space);
    COUNT(1);
    for (uint32_t i = 0; i < 4; i++) seen.slot_empty.push_back(slot_empty[i]);
    for (uint32_t i = 0; i < 4; i++) seen.slot_can_save.push_back(slot_can_save[i]);
    seen.no_save_space = no_save_space;
    CALL(nvr_avail);
    COUNT(1);
    seen.free = D0;
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 1;
    rubies = 2;
    shield = 9;
    for (uint32_t i = 0; i < 16; i++) area_flags[i] = 0xEE;
    push_args({saved_slot});
    CALL(load_game_from_NVR);
    COUNT(1);
    A7 += 4;
    seen.load_result = D0;
    for (uint32_t i = 0; i < 26; i++) seen.items.push_back(item_quantity[i]);
    seen.rubies = rubies;
    seen.shield = shield;
    seen.selected_tool = selected_tool;
    for (uint32_t i = 0; i < 16; i++) seen.area_flags.push_back(area_flags[i]);
    for (uint32_t i = 0; i < 32; i++) seen.experiences.push_back(experiences[i]);
    seen.data_area_before = data_area();
    push_args({3});
    CALL(load_game_from_NVR);
    COUNT(1);
    A7 += 4;
    seen.crafted_result = D0;
    {
        std::vector<uint8_t> after = data_area();
        for (uint32_t i = 0; i < after.size(); i++) {
            int32_t offset = int32_t(i) - 14208;
            bool allowed = (offset >= lib_errno.offset && offset < lib_errno.offset + 4) ||
                           (offset >= last_srqcmem.offset && offset < last_srqcmem.offset + 4) ||
                           offset == nvr_file_name.offset + 9 || offset == nvr_owner_name.offset + 14;
            if (after[i] != seen.data_area_before[i] && !allowed) seen.changed.push_back(uint32_t(-offset));
        }
    }
  leave:
    COUNT(2);
    seen.finished = true;
    push_args({0});
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_main)

namespace {

ProgramRun run_phase(const fs::path& program, const std::string& bin, int phase) {
    seen = Seen{};
    seen.phase = phase;
    presented_count = 0;
    withdraw_routine(game_main);   // this program serves main itself
    ProgramRun run = run_installed_program(program, {"--headless", "--frames", "3000", bin});
    put_back_after_run();
    log_level = 1;
    return run;
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::string s = file_text(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}
void put_file(const fs::path& path, const std::vector<uint8_t>& bytes) { write_file(path, std::string(bytes.begin(), bytes.end())); }

TEST(SavesEndToEnd, SaveSlotTwoThenSurveyAndLoadInASecondStart) {
    fs::path dir = fresh_folder("saves");
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "saves.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "saves.cue"), &error))
        << error;
    const std::string table = vorn_nvr_name_table;
    const fs::path saves = program / "saves";

    ProgramRun first = run_phase(program, bin, 1);
    ASSERT_EQ(first.status, 0) << first.log;
    ASSERT_TRUE(seen.finished) << first.log;
    EXPECT_EQ(seen.save_result, 0u);
    const std::vector<uint8_t> slot2 = model_save_file(slot_owner(2), vorn_nvr_extra_name, expected_record(), table);
    EXPECT_EQ(file_bytes(saves / ("nvr_" + slot_file(2))), slot2);

    // Slot 1: a save of the game whose checksum is off by one; slot 3: one
    // whose data part is 97 bytes.
    std::vector<uint8_t> slot1 = model_save_file(slot_owner(1), vorn_nvr_extra_name, expected_record(), table);
    slot1[1] = uint8_t(slot1[1] + 1);
    put_file(saves / ("nvr_" + slot_file(1)), slot1);
    std::vector<uint8_t> short_record = expected_record();
    short_record.resize(97);
    std::vector<uint8_t> slot3 = model_save_file(slot_owner(3), vorn_nvr_extra_name, short_record, table);
    put_file(saves / ("nvr_" + slot_file(3)), slot3);

    ProgramRun second = run_phase(program, bin, 2);
    ASSERT_EQ(second.status, 0) << second.log;
    ASSERT_TRUE(seen.finished) << second.log;
    EXPECT_EQ(seen.slot_empty, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(seen.slot_can_save, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(seen.no_save_space, 0);
    EXPECT_EQ(seen.free, uint32_t(8192 - (slot1.size() + 64) - (slot2.size() + 64) - (slot3.size() + 64)));
    EXPECT_EQ(seen.load_result, 0u);
    // The state saved is none the game can hold: the load bounds each item
    // by the largest quantity the game gives it (99 counted, 999 rubies, 1
    // for the other items given, nothing for 20, 22 and 25) or by its
    // starting quantity when that is larger.
    const std::array<uint8_t, 27> start = vorn_default_initial_quantities();
    const std::array<uint16_t, 26> largest = {1, 1, 1, 1, 1, 99, 99, 99, 99, 1, 1, 1, 1,
                                              1, 1, 1, 1, 1, 1, 99, 0, 999, 0, 1, 1, 0};
    for (uint32_t i = 0; i < 26; i++) {
        const uint32_t stored = i == 21 ? rubies_value : item_value(i) % 256;
        const uint32_t bound = std::max<uint32_t>(largest[i], start[i]);
        EXPECT_EQ(seen.items[i], std::min(stored, bound)) << i;
    }
    EXPECT_EQ(seen.rubies, 999);
    EXPECT_NE(second.log.find("save file with 3 of item 0, more than 1: 1 loaded"), std::string::npos)
        << second.log;
    EXPECT_EQ(seen.shield, vorn_default_initial_quantities()[26]);   // not saved: its starting value
    EXPECT_EQ(seen.selected_tool, no_tool);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(seen.experiences[i], experience_byte(i)) << i;
    // A new game's areas, and the areas 11, 12 and 22 of the saved experiences opened.
    const std::array<uint8_t, 16> initial = vorn_default_initial_area_flags();
    std::vector<uint8_t> expected_areas(initial.begin(), initial.end());
    for (uint32_t area : {11u, 12u, 22u}) expected_areas[area_hotspot_index[area - first_area]] = 1;
    EXPECT_EQ(seen.area_flags, expected_areas);
    EXPECT_EQ(seen.crafted_result, nvr_error_transfer);
    EXPECT_TRUE(seen.changed.empty()) << ::testing::PrintToString(seen.changed);
    EXPECT_NE(second.log.find("save file with a data part of 97 bytes, not 98: not loaded"), std::string::npos)
        << second.log;
    // A load rewrites the check word it read: the files stay as they were.
    EXPECT_EQ(file_bytes(saves / ("nvr_" + slot_file(2))), slot2);
    EXPECT_EQ(file_bytes(saves / ("nvr_" + slot_file(3))), slot3);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
