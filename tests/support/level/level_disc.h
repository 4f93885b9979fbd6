// The builder-disc level the end-to-end programs share: playfield 5 three
// screens wide, its image and palettes, the sprite macro, image-set and
// graphics blocks, the disc's layout, and (for the programs where the hero
// walks in from entry 5) the hero's start and graphics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/discbuild/vorn_module.h"

namespace level_disc {

inline constexpr uint32_t sector_bytes = 2048;
inline constexpr uint32_t stride = 1152, lines = 240;                     // three screens wide
inline constexpr uint32_t image_sectors = stride * lines / sector_bytes;  // 135
inline constexpr uint32_t phase_one_image_sectors = 60;
inline constexpr uint32_t pf = 5;
inline constexpr uint32_t map_width = stride / 4;
inline constexpr uint32_t plane_A_stride = 416;   // the screen shows the first 384 bytes of a row

// Big-endian stores into a block being built.
void put32(std::string& b, size_t at, uint32_t v);
void put16(std::string& b, size_t at, uint32_t v);

// The level image's colour index at (line, column) and the level's colours.
uint8_t image_index(uint32_t line, uint32_t column);
uint32_t level_colour(uint32_t i);
// Sectors first_sector.. of the level image.
std::string image_part(uint32_t first_sector, uint32_t sectors);
// The level palette sector: 128 colours of three bytes from +4.
std::string palette_sector();

// Plane A's colours (long k for FCT A entry 12 + k): index 0 is true black,
// the key colour; index i of 1 to 63 is plane_A_colour(i).
uint32_t plane_A_colour(uint32_t i);
std::string plane_A_palette_bytes();

std::string image_set_bytes();

// Writes the level's files into dir: sets.bin, plane_a_palette.bin,
// palette.bin and the image's image_1.bin, image_2.bin and image_3.bin.
void write_level_files(const std::filesystem::path& dir);
// The sprite macro block holding the given macros, their words from
// macro_words_at.
inline constexpr uint32_t macro_words_at = 32;
std::string macro_block_bytes(const std::vector<std::vector<uint16_t>>& macros);

// The keys of the playfield's four graphics blocks.
inline constexpr int32_t graphics_keys[4] = {100, 200, -300, 400};
// Four graphics blocks one after another: +4 and +8 their size, +12 the 24
// image offsets (all 0: every image is the same code), +108 the image
// words, the drawing code from +156; with block_colours, block i's code
// has block_colours[i] at its offset 2.
std::string graphics_bytes(const uint8_t* code, size_t code_size, const uint8_t* block_colours = nullptr);

// The world, the resident data and playfield 5's sectors with the files
// info.bin, map.bin, graphics.bin, palette.bin, image_1..3.bin, sets.bin,
// plane_a_palette.bin, macros.bin and, with hero_graphics, hero.bin.
std::string disc_description(bool hero_graphics = true);
// The same layout with the collision blocks as files: with hero_collisions
// the resident record's channel 5 (the hero's 24 collision records) from
// hero_cmaps.bin, with enemy_collisions the playfield's three collision
// blocks (graphics numbers 1 to 3) from cmaps.bin, with
// environment_projectiles the playfield's environment projectile records
// from environment.bin.
struct DiscFiles {
    bool hero_graphics = true;
    bool environment_projectiles = false;
    bool hero_collisions = false;
    bool enemy_collisions = false;
};
std::string disc_description(const DiscFiles& files);

}  // namespace level_disc

namespace walk_level {

inline constexpr uint32_t walk_entry = 5;   // vorn_default_entries(): playfield 5, the hero 20 cells into the view
inline constexpr uint32_t view_x_cells = 40;   // the entry's view
inline constexpr uint32_t scroll_x = 4 * view_x_cells;

VornPlace entry();
int32_t start_x();
int32_t start_y();   // main adds 1 to the record's y
int32_t hero_row();

// Hero image n: rows 0 to 47 empty, rows 48 to 55 a bar of 8 + n pixels of
// colour n + 1 from column 20 + n.
uint8_t hero_colour(uint32_t n);
std::string hero_image(uint32_t n);
std::string hero_graphics_bytes();

}  // namespace walk_level
