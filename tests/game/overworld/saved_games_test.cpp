// Saving, loading and the start-up survey on the save files of the test's
// saves folder, with the item, area and experience routines as doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/items/tool_list.h"
#include "game/overworld/saved_games.h"
#include "tests/game/save_support.h"

namespace {

// What the doubles were asked: (routine entry, first argument, second).
struct DoubleCall {
    uint32_t entry, first, second;
    bool operator==(const DoubleCall&) const = default;
};
std::vector<DoubleCall> double_calls;

constexpr uint16_t starting_shield = 5;
constexpr uint16_t starting_item = 2;

// Items and the shield at their starting values, the experiences cleared.
uint32_t initial_item_quantity_double(uint32_t) {
    double_calls.push_back({initial_item_quantity_at, 0, 0});
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = starting_item;
    shield = starting_shield;
    for (uint32_t i = 0; i < 32; i++) experiences[i] = 0;
    return pop32();
}
uint32_t initial_areas_double(uint32_t) {
    double_calls.push_back({initial_areas_at, 0, 0});
    for (uint32_t i = 0; i < 16; i++) area_flags[i] = i == 0;
    return pop32();
}
uint32_t check_experience_double(uint32_t) {
    uint32_t n = arg(1);
    D0 = experiences[n >> 3] & (1u << (n & 7));
    return pop32();
}
uint32_t open_up_area_double(uint32_t) {
    double_calls.push_back({open_up_area_at, arg(1), arg(2)});
    return pop32();
}
uint32_t failing_write_double(uint32_t) {
    double_calls.push_back({nvr_write_data_at, arg(1), arg(3)});
    lib_errno = nvr_error_transfer;
    D0 = 0xFFFFFFFFu;
    return pop32();
}

class SavedGames : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        double_calls.clear();
        install_doubles({{initial_item_quantity_at, initial_item_quantity_double},
                         {initial_areas_at, initial_areas_double},
                         {check_experience_at, check_experience_double},
                         {open_up_area_at, open_up_area_double}});
        // The tail of save_area as the module's data and the menu leave it.
        for (uint32_t i = 59; i < save_record_size; i++) save_area[i] = uint8_t(0xA0 + i);
        mmenu_unavailable_color = 19;
        mmenu_highlight_color = 71;
        // Starting quantities: bombs 3, item 8 above the game's cap of 99,
        // item 20 (which the game never changes) 6, rubies 20.
        for (uint32_t i = 0; i < 27; i++) initial_quantities[i] = 0;
        initial_quantities[7] = 3;
        initial_quantities[8] = 120;
        initial_quantities[20] = 6;
        initial_quantities[21] = 20;
    }
    LibCall call_saves(uint32_t entry, std::initializer_list<uint32_t> args) {
        return run(entry, args, {host_value(double_calls, "double calls")});
    }

    void set_game_state() {
        for (uint32_t i = 0; i < 32; i++) experiences[i] = uint8_t(i * 37 + 1);
        experiences[139 / 8] = 0;
        experiences[150 / 8] = 0;
        experiences[139 / 8] |= uint8_t(1u << (139 % 8));   // areas 11, 17 and 22
        experiences[145 / 8] |= uint8_t(1u << (145 % 8));
        experiences[150 / 8] |= uint8_t(1u << (150 % 8));
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = held_value(i);
        rubies = held_value(21);
        shield = 77;
        selected_tool = 3;
    }
    // A quantity the game can give item i: a count below the cap of the
    // counted items, 987 rubies, 1 of a tool, item 20's starting value and
    // 0 of the two other items the game never changes.
    static uint16_t held_value(uint32_t i) {
        switch (i) {
        case 5: case 6: case 7: case 19: return uint16_t(40 + i);
        case 8: return 110;   // below its starting quantity of 120
        case 20: return 6;
        case 21: return 987;
        case 22: case 25: return 0;
        default: return 1;
        }
    }
    // The data part the test expects from the state as it stands.
    static std::vector<uint8_t> expected_record() {
        std::vector<uint8_t> r;
        for (uint32_t i = 0; i < 32; i++) r.push_back(experiences[i]);
        for (uint32_t i = 0; i < 21; i++) r.push_back(uint8_t(item_quantity[i]));
        r.push_back(uint8_t(rubies >> 8));
        r.push_back(uint8_t(rubies));
        for (uint32_t i = 22; i < 26; i++) r.push_back(uint8_t(item_quantity[i]));
        for (uint32_t i = 59; i < save_record_size; i++) r.push_back(save_area[i]);
        r[90] = 0, r[91] = 0, r[92] = 0, r[93] = 64;
        return r;
    }
    std::vector<uint8_t> slot_file_bytes(int slot, const std::vector<uint8_t>& record) const {
        return model_save_file(slot_owner(slot), vorn_nvr_extra_name, record, table);
    }
    // Host files that leave `free` bytes of the store: save files of the
    // slots listed and a save file of another name as the filler.
    void fill_store(const std::vector<int>& full_slots, int32_t free) {
        int32_t used = 0;
        for (int slot : full_slots) {
            std::vector<uint8_t> file = slot_file_bytes(slot, std::vector<uint8_t>(98, uint8_t(slot)));
            write_host_bytes(slot_file(slot), file);
            used += int32_t(file.size()) + 64;
        }
        int32_t filler = 8192 - free - used - 64;
        ASSERT_GE(filler, 0);
        write_host_file("filler.nvri", std::string(size_t(filler), 'f'));
    }
};

TEST_F(SavedGames, TheNamesTakeTheSlotDigit) {
    GuestSnapshot before = take_snapshot();
    LibCall c = call_saves(create_file_and_host_names_at, {0x1234502});
    EXPECT_EQ(cstr(nvr_file_name.address()), "/nvr/vorn2.nvri");
    EXPECT_EQ(cstr(nvr_owner_name.address()), "gloamhold save2");
    expect_changes_only(before, {{nvr_file_name.element_address(9), nvr_file_name.element_address(10)},
                                 {nvr_owner_name.element_address(14), nvr_owner_name.element_address(15)},
                                 {c.caller_sp - stack_scratch, c.caller_sp + 8}});
}

TEST_F(SavedGames, ASaveWritesTheRecordAndALoadBringsItBack) {
    set_game_state();
    slot_empty[1] = 1;
    LibCall c = call_saves(save_game_to_NVR_at, {2});
    EXPECT_EQ(D0, 0u);
    expect_kept(c);
    EXPECT_EQ(slot_empty[1], 0);
    EXPECT_EQ(save_length, 64u);
    const std::vector<uint8_t> record = expected_record();
    EXPECT_EQ(record[94], 19);
    EXPECT_EQ(record[96], 71);
    EXPECT_EQ(host_bytes(slot_file(2)), slot_file_bytes(2, record));
    EXPECT_EQ(guest_bytes(save_area.address(), 98), record);
    EXPECT_FALSE(nvr_path_open());

    // Another game state, then the load.
    for (uint32_t i = 0; i < 32; i++) experiences[i] = 0xFF;
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 9;
    rubies = 1;
    for (uint32_t i = 0; i < save_record_size; i++) save_area[i] = 0;
    double_calls.clear();
    c = call_saves(load_game_from_NVR_at, {2});
    EXPECT_EQ(D0, 0u);
    expect_kept(c);
    EXPECT_EQ(guest_bytes(save_area.address(), 98), record);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(experiences[i], record[i]) << i;
    for (uint32_t i = 0; i < 26; i++) EXPECT_EQ(item_quantity[i], held_value(i)) << i;
    EXPECT_EQ(rubies, 987);
    EXPECT_EQ(shield, starting_shield);   // the shield is not in the record
    EXPECT_EQ(selected_tool, no_tool);
    EXPECT_EQ(double_calls, (std::vector<DoubleCall>{{initial_item_quantity_at, 0, 0},
                                                     {initial_areas_at, 0, 0},
                                                     {open_up_area_at, 11, 0},
                                                     {open_up_area_at, 17, 0},
                                                     {open_up_area_at, 22, 0}}));
    EXPECT_FALSE(nvr_path_open());
}

// Save files are outside input: every field of a damaged data part that the
// load decodes is bounded as the game bounds it, and the fields it takes as
// they stand are ones the game sets before any use (save_length before each
// save, the two colours at each opening of the menu) or has no user for.
TEST_F(SavedGames, EachFieldOfADamagedDataPartIsLoadedWithinTheGamesBound) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;   // data-part offset, value
        uint32_t item;                                      // the item looked at (26: none)
        uint16_t loaded;
    };
    auto item_byte = [](uint32_t item) { return item < 21 ? 32 + item : 55 + (item - 22); };
    const std::vector<Case> cases = {
        {"1000 rubies", {{53, 0x03}, {54, 0xE8}}, 21, 999},
        {"65535 rubies", {{53, 0xFF}, {54, 0xFF}}, 21, 999},
        {"999 rubies", {{53, 0x03}, {54, 0xE7}}, 21, 999},
        {"100 bombs", {{item_byte(7), 100}}, 7, 99},
        {"99 bombs", {{item_byte(7), 99}}, 7, 99},
        {"255 of counted item 5", {{item_byte(5), 255}}, 5, 99},
        {"255 of counted item 6", {{item_byte(6), 255}}, 6, 99},
        {"150 oil", {{item_byte(19), 150}}, 19, 99},
        {"130 ropes, which start at 120", {{item_byte(8), 130}}, 8, 120},
        {"2 of a tool", {{item_byte(3), 2}}, 3, 1},
        {"200 of the best lamp", {{item_byte(2), 200}}, 2, 1},
        {"7 water of life", {{item_byte(11), 7}}, 11, 1},
        {"9 sword upgrades", {{item_byte(24), 9}}, 24, 1},
        {"item 20 above its starting 6", {{item_byte(20), 7}}, 20, 6},
        {"item 22, never given", {{item_byte(22), 4}}, 22, 0},
        {"item 25, never given", {{item_byte(25), 255}}, 25, 0},
        {"every experience set", {{0, 0xFF}, {31, 0xFF}}, 26, 0},
        {"save_length, the colours and the unused bytes",
         {{59, 0xFF}, {89, 0xFF}, {90, 0xFF}, {93, 0x07}, {94, 0xFF}, {95, 0xFF}, {96, 0xFF}, {97, 0xFF}}, 26, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_game_state();
        call_saves(save_game_to_NVR_at, {2});
        std::vector<uint8_t> record = expected_record();
        for (const auto& [at, value] : c.bytes) record[at] = value;
        write_host_bytes(slot_file(2), slot_file_bytes(2, record));
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 0x4444;
        rubies = 0x4444;
        call_saves(load_game_from_NVR_at, {2});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(guest_bytes(save_area.address(), 98), record) << "the data part as it was read";
        for (uint32_t i = 0; i < 26; i++)
            EXPECT_EQ(item_quantity[i], i == c.item ? c.loaded : held_value(i)) << "item " << i;
        for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(experiences[i], record[i]) << "experience byte " << i;
    }
    // A save after the last load writes save_length 64 again.
    call_saves(save_game_to_NVR_at, {2});
    std::vector<uint8_t> file = host_bytes(slot_file(2));
    const size_t data = size_t(file[6]) << 8 | file[7];
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(data) + 90, file.begin() + long(data) + 94),
              (std::vector<uint8_t>{0, 0, 0, 64}));
}

TEST_F(SavedGames, TheShieldAndTheSelectedToolAreNotSaved) {
    set_game_state();
    call_saves(save_game_to_NVR_at, {1});
    std::vector<uint8_t> first = host_bytes(slot_file(1));
    shield = 1;
    selected_tool = 7;
    call_saves(save_game_to_NVR_at, {1});
    EXPECT_EQ(host_bytes(slot_file(1)), first);
}

// A data part of another size is a failed load: nothing decoded, save_area
// and the game state as they were.
TEST_F(SavedGames, ADataPartOfAnotherSizeIsNotLoaded) {
    for (size_t size : {97u, 99u, 0u}) {
        SCOPED_TRACE(size);
        write_host_bytes(slot_file(3), slot_file_bytes(3, std::vector<uint8_t>(size, 0x42)));
        uint32_t block = next_handle_address();
        double_calls.clear();
        GuestSnapshot before = take_snapshot();
        LibCall c = call_saves(load_game_from_NVR_at, {3});
        EXPECT_EQ(D0, nvr_error_transfer);
        EXPECT_TRUE(double_calls.empty());
        EXPECT_FALSE(nvr_path_open());
        expect_changes_only(before, {{block, block + 32},
                                     {lib_errno.address(), lib_errno.address() + 4},
                                     {last_srqcmem.address(), last_srqcmem.address() + 4},
                                     {nvr_file_name.element_address(9), nvr_file_name.element_address(10)},
                                     {nvr_owner_name.element_address(14), nvr_owner_name.element_address(15)},
                                     {c.caller_sp - stack_scratch, c.caller_sp + 8}});
    }
}

TEST_F(SavedGames, ALoadWhoseOpenFailsAnswers0x3002) {
    write_host_bytes(slot_file(1), model_save_file("someone else", "x", std::vector<uint8_t>(98), table));
    for (int slot : {1, 2}) {
        call_saves(load_game_from_NVR_at, {uint32_t(slot)});
        EXPECT_EQ(D0, nvr_error_no_handle) << slot;
        EXPECT_TRUE(double_calls.empty());
    }
}

struct SurveyCase {
    const char* name;
    std::vector<int> full;   // slots holding a save
    int32_t free;
    std::vector<uint8_t> can_save;
    uint8_t no_space;
};

TEST_F(SavedGames, TheSurveyOffersTheSlotsTheRoomReaches) {
    const std::vector<SurveyCase> cases = {
        {"three saves, no room", {1, 2, 3}, 100, {1, 1, 1, 1}, 0},
        {"no saves, 225", {}, 225, {0, 0, 0, 1}, 1},
        {"no saves, 226", {}, 226, {1, 0, 0, 1}, 0},
        {"no saves, 451", {}, 451, {1, 0, 0, 1}, 0},
        {"no saves, 452", {}, 452, {1, 1, 0, 1}, 0},
        {"no saves, 678", {}, 678, {1, 1, 0, 1}, 0},
        {"no saves, 679", {}, 679, {1, 1, 1, 1}, 0},
        {"slot 2 empty, 225", {1, 3}, 225, {1, 0, 1, 1}, 0},
        {"slot 2 empty, 226", {1, 3}, 226, {1, 1, 1, 1}, 0},
        {"slots 1 and 3 empty, 225", {2}, 225, {0, 1, 0, 1}, 0},
        {"slots 1 and 3 empty, 451", {2}, 451, {1, 1, 0, 1}, 0},
        {"slots 1 and 3 empty, 452", {2}, 452, {1, 1, 1, 1}, 0},
        {"slots 2 and 3 empty, 300", {1}, 300, {1, 1, 0, 1}, 0},
    };
    for (const SurveyCase& c : cases) {
        SCOPED_TRACE(c.name);
        put_folder({});
        fill_store(c.full, c.free);
        no_save_space = 0;
        for (uint32_t i = 0; i < 4; i++) slot_empty[i] = 0xEE, slot_can_save[i] = 0xEE;
        call_saves(verify_save_space_at, {});
        for (uint32_t i = 0; i < 3; i++) {
            bool full = std::find(c.full.begin(), c.full.end(), int(i + 1)) != c.full.end();
            EXPECT_EQ(slot_empty[i], full ? 0 : 1) << i;
            EXPECT_EQ(slot_can_save[i], c.can_save[i]) << i;
        }
        EXPECT_EQ(slot_empty[3], 0);
        EXPECT_EQ(slot_can_save[3], 1);
        EXPECT_EQ(no_save_space, c.no_space);
        EXPECT_FALSE(nvr_path_open());
    }
}

TEST_F(SavedGames, AForeignOrDamagedFileCountsAsEmptyAndNoDeviceAsNoRoom) {
    write_host_bytes(slot_file(1), model_save_file("someone else", "x", std::vector<uint8_t>(98), table));
    std::vector<uint8_t> damaged = slot_file_bytes(2, std::vector<uint8_t>(98, 1));
    damaged[60] ^= 0x10;
    write_host_bytes(slot_file(2), damaged);
    write_host_bytes(slot_file(3), slot_file_bytes(3, std::vector<uint8_t>(98, 3)));
    put_string(nvr_device_name.address(), "/no");
    call_saves(nvr_avail_at, {});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    call_saves(verify_save_space_at, {});
    EXPECT_EQ(guest_bytes(slot_empty.address(), 4), (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(guest_bytes(slot_can_save.address(), 4), (std::vector<uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(no_save_space, 0);
}

// The old save goes to its backup at the delete; a save that then fails
// leaves it in place again at once (or at the next start when the data
// write failed and its path stays open).
TEST_F(SavedGames, AFailedSaveKeepsTheOldSaveForTheNextStart) {
    const std::vector<uint8_t> old_save = slot_file_bytes(2, std::vector<uint8_t>(98, 0x5A));
    set_game_state();

    // No room once the old file is counted free.
    write_host_bytes(slot_file(2), old_save);
    write_host_file("filler.nvri", std::string(8192 - 64 - 200, 'f'));
    call_saves(save_game_to_NVR_at, {2});
    EXPECT_EQ(D0, save_no_room);
    os9_init();
    EXPECT_EQ(host_bytes(slot_file(2)), old_save);
    std::filesystem::remove(host_file("filler.nvri"));

    // The data write fails: the path stays open, the file never lands.
    install_doubles({{initial_item_quantity_at, initial_item_quantity_double},
                     {nvr_write_data_at, failing_write_double}});
    slot_empty[1] = 0;
    call_saves(save_game_to_NVR_at, {2});
    EXPECT_EQ(D0, nvr_error_transfer);
    EXPECT_EQ(slot_empty[1], 0);
    EXPECT_TRUE(nvr_path_open());
    EXPECT_EQ(read_host_file(slot_file(2)), "<missing>");
    close_nvr_files();
    os9_init();
    EXPECT_EQ(host_bytes(slot_file(2)), old_save);

    // The host refuses the new file at the close: the old save is back at
    // once, and the player is told.
    install_doubles({});
    static int told;
    told = 0;
    host_services.nvr_write_failed = [] { told++; };
    host_services.replace_file = [](const char* from, const char* to) {
        const std::string source = from;
        if (!source.empty() && source.back() == '~') return int32_t(-1);
        return default_host_services().replace_file(from, to);
    };
    call_saves(save_game_to_NVR_at, {2});
    EXPECT_EQ(D0, 245u);   // E$Write, through the library
    EXPECT_EQ(told, 2);   // once in each of the two runs of the save
    EXPECT_EQ(host_bytes(slot_file(2)), old_save);
    host_services.replace_file = default_host_services().replace_file;
    os9_init();
    EXPECT_EQ(host_bytes(slot_file(2)), old_save);

    // A save that lands replaces it for good.
    call_saves(save_game_to_NVR_at, {2});
    EXPECT_EQ(D0, 0u);
    os9_init();
    EXPECT_EQ(host_bytes(slot_file(2)), slot_file_bytes(2, expected_record()));
}

}  // namespace
