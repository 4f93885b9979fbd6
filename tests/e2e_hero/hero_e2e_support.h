// What the hero's end-to-end tests share: the builder disc's level (the
// three-screen background image and its palette, the resident record with
// the sprite macro block and the hero's run-length images, plane A's
// palette, the key list and image sets; each test writes its own map and
// keys), the hidden page of plane A, the colours the display shows and this
// test's own decoder of a hero image for the frames it expects; and the
// serving of drop_sprite's entry by one test's double at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "host/present.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "tools/discbuild/vorn_module.h"

namespace hero_e2e {

// ---- the level ----------------------------------------------------------------

inline constexpr uint32_t sector_bytes = 2048;
inline constexpr uint32_t stride = 1152, lines = 240;                 // three screens wide
inline constexpr uint32_t image_sectors = stride * lines / sector_bytes;   // 135
inline constexpr uint32_t phase_one_image_sectors = 60;
inline constexpr uint32_t walk_entry = 5;     // vorn_default_entries(): playfield 5, the hero 20 cells into the view
inline constexpr uint32_t pf = 5;
inline constexpr uint32_t map_width = stride / 4;
inline constexpr uint32_t view_x_cells = 40;  // the entry's view
inline constexpr uint32_t scroll_x = 4 * view_x_cells;
inline constexpr uint32_t plane_A_stride = 416;         // the screen shows the first 384 bytes of a row


inline uint8_t image_index(uint32_t, uint32_t column) { return uint8_t(1 + (column / 4) * 5 % 127); }
inline uint32_t level_colour(uint32_t i) {
    return (20 + (i * 53) % 212) << 16 | (20 + (i * 29 + 53) % 212) << 8 | (20 + (i * 101) % 212);
}

inline void put32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = char(uint8_t(v >> (24 - 8 * k)));
}
inline void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(uint8_t(v >> 8));
    b[at + 1] = char(uint8_t(v));
}

inline std::string image_part(uint32_t first_sector, uint32_t sectors) {
    std::string bytes;
    for (uint32_t at = first_sector * sector_bytes; at < (first_sector + sectors) * sector_bytes; at++)
        bytes += char(image_index(at / stride, at % stride));
    return bytes;
}

inline std::string palette_sector() {
    std::string b(sector_bytes, '\0');
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = level_colour(i);
        b[4 + 3 * i] = char(c >> 16);
        b[5 + 3 * i] = char(c >> 8);
        b[6 + 3 * i] = char(c);
    }
    return b;
}

inline VornPlace entry() { return vorn_default_entries()[walk_entry]; }
inline int32_t start_x() { return entry().hero_x; }
inline int32_t start_y() { return entry().hero_y + 1; }   // main adds 1 to the record's y

inline std::string key_list_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 0, 0xFFFFFFFFu);
    return b;
}

// Plane A's colours (long k for FCT A entry 12 + k): index 0 is true black,
// the key colour; index i of 1 to 63 is plane_A_colour(i).
inline uint32_t plane_A_colour(uint32_t i) { return 0xE0E0E0u - (i + 1); }
inline std::string plane_A_palette_bytes() {
    std::string b(sector_bytes, '\0');
    for (uint32_t k = 0; k < 130; k++) {
        uint32_t reg = k < 65 ? k - 1 : k - 66;
        uint32_t colour = (k == 1 || k == 66) ? 0 : 0xE0E0E0u - k;
        put32(b, 4 * k, (k == 0 || k == 65) ? 0x10000000u : (0x80u + reg) << 24 | colour);
    }
    return b;
}

inline std::string image_set_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 4, 0x100);
    put32(b, 8, 0x100);
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
inline const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};
inline constexpr uint32_t macro_words_at = 32;
inline std::string macro_block_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, sprite_macro_block::words_offset, macro_words_at);
    put32(b, sprite_macro_block::macro_count, uint32_t(block_macros.size()));
    uint32_t word = 0;
    for (size_t m = 0; m < block_macros.size(); m++) {
        put32(b, sprite_macro_block::macro_offsets + 4 * m, word);
        for (uint16_t w : block_macros[m]) put16(b, macro_words_at + 2 * word++, w);
    }
    return b;
}

// Hero image n: rows 0 to 47 empty, rows 48 to 55 a bar of 8 + n pixels of
// colour n + 1 from column 20 + n.
inline uint8_t hero_colour(uint32_t n) { return uint8_t(n + 1); }
inline std::string hero_image(uint32_t n) {
    std::string b;
    for (uint32_t row = 0; row < rle_height; row++) {
        if (row < 48) {
            b += char(0x80 | rle_width);
            continue;
        }
        uint32_t left = 20 + n, width = 8 + n;
        b += char(0x80 | left);
        b += char(width - 1);
        b += std::string(width, char(hero_colour(n)));
        b += char(0x80 | (rle_width - left - width));
    }
    return b;
}
inline std::string hero_graphics_bytes() {
    std::string b(hero_graphics_block::images, '\0');
    std::string images;
    for (uint32_t n = 0; n < images_per_slot; n++) {
        put32(b, hero_graphics_block::image_offsets + 4 * n, uint32_t(images.size()));
        images += hero_image(n);
    }
    b += images;
    b.resize(2 * sector_bytes, '\0');
    return b;
}

inline std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data\n"
         "  record 1 ch 6 sm data\n";   // the resident data
    d += "  goto " + std::to_string(201 + 192 * pf) + "\n";
    d += "  sectors 1 ch 0 sm data include keys.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) +
         " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d;
}

// ---- plane A and the frames ------------------------------------------------------

// Plane A's page not shown: page 1 at plane_A_buf1, or page 0, whose pixels
// follow a 32-byte head at plane_A_buf0.
inline uint32_t hidden_page() { return page_A == 0 ? uint32_t(plane_A_buf1) : uint32_t(plane_A_buf0) + 32; }

inline void clear_hidden_page() {
    for (uint32_t i = 0; i < plane_A_page_size; i++) write8(hidden_page() + i, 0);
}


inline uint32_t shown_channel(uint32_t c) { return uint32_t(std::clamp((int32_t(c) - 16) * 255 / 219, 0, 255)); }
inline uint32_t shown(uint32_t colour) {
    return shown_channel(colour >> 16 & 0xFF) << 16 | shown_channel(colour >> 8 & 0xFF) << 8 |
           shown_channel(colour & 0xFF);
}

// This test's own decoder of a run-length image: 72 × 56 indices, 0 empty.
inline std::vector<uint8_t> decode(const std::string& code) {
    std::vector<uint8_t> pixels(size_t(rle_width) * rle_height, 0);
    size_t at = 0;
    for (uint32_t row = 0; row < rle_height; row++) {
        uint32_t x = 0;
        while (x < rle_width && at < code.size()) {
            uint8_t c = uint8_t(code[at++]);
            if (c & 0x80) {
                x += c & 0x7Fu;
            } else {
                for (uint32_t k = 0; k <= c && at < code.size(); k++, x++)
                    if (x < rle_width) pixels[size_t(row) * rle_width + x] = uint8_t(code[at++]);
            }
        }
    }
    return pixels;
}

// The field: rows 0 and 1 black; row r shows line r - 2: plane A's hero
// image where it has pixels, else plane B's window in the colours that
// plane_B gives each index.
template <typename PlaneB>
std::vector<uint32_t> expected_frame_with(int32_t sx, int32_t sy, uint32_t image, PlaneB plane_B) {
    std::vector<uint8_t> hero = decode(hero_image(image));
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            int32_t line = row - 2, column = x / 2;
            int32_t hx = column - 4 * sx, hy = line - 4 * sy;
            uint8_t h = (hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height))
                            ? hero[size_t(hy) * rle_width + size_t(hx)]
                            : 0;
            frame[size_t(row) * frame_width + size_t(x)] =
                h ? shown(plane_A_colour(h)) : shown(plane_B(image_index(uint32_t(line), scroll_x + uint32_t(column))));
        }
    return frame;
}

// The overworld entries the main menu's doubles answer in turn; defined by
// the test file that includes tests/support/overworld_doubles.h.
void choose_overworld_entries(const std::vector<uint32_t>& entries);

// ---- serving an entry --------------------------------------------------------------

// Serves each entry that more than one registered routine claims with one
// of them: the test's own double from `mine` where it names one, else a
// double (a name starting with "test_": those shared by this program's
// tests, or another test's at an entry this test does not reach), else the
// first. The others are set aside until the next call, so that each test
// of the program serves its own doubles.
inline void serve_doubles(const std::vector<NativeFunction>& mine) {
    static std::vector<const RoutineInfo*> set_aside;
    for (const RoutineInfo* r : set_aside) register_routine(r);
    set_aside.clear();
    auto is_mine = [&](const RoutineInfo* r) { return std::find(mine.begin(), mine.end(), r->function) != mine.end(); };
    auto is_double = [](const RoutineInfo* r) { return std::string(r->name).rfind("test_", 0) == 0; };
    std::vector<const RoutineInfo*> all;
    for (size_t i = 0; i < registered_routine_count(); i++) all.push_back(registered_routine(i));
    for (const RoutineInfo* r : all) {
        const RoutineInfo* kept = nullptr;
        for (const RoutineInfo* o : all)
            if (o->start == r->start && (kept == nullptr || (is_mine(o) && !is_mine(kept)) ||
                                         (!is_mine(kept) && !is_double(kept) && is_double(o))))
                kept = o;
        if (kept != r && std::find(set_aside.begin(), set_aside.end(), r) == set_aside.end()) set_aside.push_back(r);
    }
    for (const RoutineInfo* r : set_aside) withdraw_routine(r->function);
}

}  // namespace hero_e2e
