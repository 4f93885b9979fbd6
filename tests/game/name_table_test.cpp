#include "game/lib/name_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

const RecompName* find_name(const char* name) {
    for (uint32_t i = 0; i < game_name_count; i++)
        if (std::strcmp(game_name_table[i].name, name) == 0) return &game_name_table[i];
    return nullptr;
}

TEST(NameTable, HasEveryNamedRoutine) {
    EXPECT_EQ(game_name_count, 344u);
}

TEST(NameTable, AddressesAreEvenAscendingAndTranslated) {
    for (uint32_t i = 0; i < game_name_count; i++) {
        const uint64_t address = game_name_table[i].address;
        EXPECT_EQ(address % 2, 0u) << game_name_table[i].name;
        EXPECT_GE(address, translated_range_start) << game_name_table[i].name;
        EXPECT_LT(address, translated_range_end) << game_name_table[i].name;
        if (i > 0) {
            EXPECT_GT(address, game_name_table[i - 1].address)
                << game_name_table[i - 1].name << " before " << game_name_table[i].name;
        }
    }
}

TEST(NameTable, NamesAreUniqueAndNonEmpty) {
    std::set<std::string> seen;
    for (uint32_t i = 0; i < game_name_count; i++) {
        ASSERT_NE(game_name_table[i].name, nullptr);
        EXPECT_GT(std::strlen(game_name_table[i].name), 0u);
        EXPECT_TRUE(seen.insert(game_name_table[i].name).second) << game_name_table[i].name;
    }
}

TEST(NameTable, FirstAndLastRows) {
    EXPECT_EQ(game_name_table[0].address, 0x1007f8u);
    EXPECT_STREQ(game_name_table[0].name, "check_for_key");
    EXPECT_EQ(game_name_table[game_name_count - 1].address, 0x11c990u);
    EXPECT_STREQ(game_name_table[game_name_count - 1].name, "more_items");
}

TEST(NameTable, KnownEntries) {
    struct Case {
        const char* name;
        uint32_t address;
    };
    const Case cases[] = {
        {"main", 0x102a0c},
        {"plane_B_over_A", 0x10326e},
        {"init_combat", 0x104f56},
        {"check_enemy_combat", 0x105276},
        {"drop_sprite", 0x109734},
        {"randomize", 0x10beb2},
        {"install_palette", 0x116412},
        {"play_bumper", 0x116642},
        {"display_clean_disc_sign", 0x11afdc},
        {"can_open_door", 0x11c230},
        {"take_out_locked_sign", 0x11c304},
    };
    for (const Case& c : cases) {
        const RecompName* row = find_name(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->address, c.address) << c.name;
    }
}

}  // namespace
