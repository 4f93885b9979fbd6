// The builder-disc level the end-to-end programs share: playfield 5 three
// screens wide, its image and palettes, the sprite macro, image-set and
// graphics blocks, the disc's layout, and (for the programs where the hero
// walks in from entry 5) the hero's start and graphics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// The same disc with more of the data the loaders copy: each name not empty
// is the file included in its sectors, an empty one leaves them empty. The
// playfield's environment projectile table (phase one, channel 1), its
// collision blocks 1 to 3 (phase two, channel 1, three sectors), the
// projectiles' collision records (phase two, channel 2) and its projectile
// image sets (phase two, channel 3); the hero's collision block (the
// resident record's channel 5).
// The tool pictures' block (the record's last sector) and the menu icon
// block (the resident record's channel 2, menu_block_sectors sectors)
// likewise; the data are those of `playfield` (5 unless set).
// With silent_sound, the sound init_audio and start_music play: the data
// file's effects record and the music file with piece `playfield`, all
// silent (silence.bin, see write_silence_file).
struct PlayfieldFiles {
    uint32_t playfield = pf;
    bool hero_graphics = true;
    bool silent_sound = false;
    std::string environment, collision_blocks, projectile_cmaps, image_sets = "sets.bin", hero_cmaps, tool_pictures,
        menu_icons;
};
std::string disc_description(const PlayfieldFiles& files);

// Silent sound for a disc of this layout: silence.bin, a form 2 audio sector
// of silent sound groups; the lines of the effects record (sector 14,678 of
// the data file, a sector per effect block, the effects' channels
// interleaved); the music file with a one-sector piece for each of `pieces`
// (piece p at sector p, channel p).
void write_silence_file(const std::filesystem::path& dir);
std::string silent_effects_lines();
std::string silent_music_file(const std::vector<uint32_t>& pieces);

// A collision block: 24 records of 58 bytes, each with the 14 body rows
// `body`, no guard rows, and the hotspot (row * 18 + column) and width.
std::string collision_block_bytes(uint16_t body, uint8_t hotspot, uint8_t hotspot_width);
// The tool pictures' block for load_tool_imagery: 24 offsets from +12, the
// pictures' code from +156, picture i being `code` with the byte at
// colour_at set to colour(i).
std::string tool_pictures_bytes(const uint8_t* code, size_t code_size, size_t colour_at, uint8_t (*colour)(uint32_t));

// The colour a dump shows for a plane's colour (video levels 16 to 235
// stretched to 0 to 255).
uint32_t shown_colour(uint32_t colour);
// The pixels of a frame dump `width` pixels wide in one colour: their count
// and bounding box (right and bottom -1 when there are none).
struct Patch {
    size_t count = 0;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};
Patch patch_of(const std::vector<uint32_t>& frame, int32_t width, uint32_t colour);
// A run-length sprite image decoded to its rle_width x rle_height colour
// indices (0 where nothing is drawn).
std::vector<uint8_t> decode_rle_image(const std::string& code);

// The menu icon block of the resident data (23,552 bytes): two icon sets of
// 24 images, each image an 8 by 8 square of its colour with its top-left
// pixel at (2, 2) of the 72 by 56 frame, the rest transparent; the font from
// +12546, glyphs 6 wide and 27 high, a character's ink one row of 6 pixels
// at row menu_glyph_row (the space blank); the save area zero.
inline constexpr uint32_t menu_block_size = 23552;
inline constexpr uint32_t menu_block_sectors = 12;
inline constexpr uint32_t menu_square = 8, menu_square_inset = 2;
inline constexpr uint32_t menu_glyph_width = 6;
// Set 0 the item icons, set 1 the edge, sword and shield pictures.
uint8_t menu_icon_colour(uint32_t set, uint32_t k);
int menu_glyph_row(char c);   // -1: no ink
std::string menu_icon_block_bytes();
// menu.bin: the block padded to its 12 sectors.
void write_menu_icon_file(const std::filesystem::path& dir);

// ---- the picture file ----------------------------------------------------------

// A CLUT palette of 128 colours, three bytes each, a ramp from seed.
std::string rgb_palette(uint32_t seed);
// An RL7 picture of `size` bytes: each of its 240 lines one run of colour c
// to its end.
std::string rl7_picture(uint8_t c, size_t size);

// The picture file the presentation sequences play, slots 51, 52, 54, 59,
// 60 and 61 at 1,500 (n - 1) sectors:
// - 51, the title: plane B's two palettes (ramps 1 and 2) and pictures
//   (colours 11 and 12), plane A's palette and picture, the animation's
//   palette (ramp 4);
// - 52, the title's sound and animation: record 1 of title_record1_blocks
//   blocks of sound, record 2 a lead of title_lead_blocks blocks and then
//   the title_frames frames (colour 20 + f, seven data sectors each on
//   channel 1), records 3 and 4 of sound; a block is three sectors of filler
//   (channel 7, which the plays pass over) and one sound sector;
// - 54, the menu's background animation: menu_animation_records records of
//   menu_animation_frames frames, frame n in colour 40 + n % 30;
// - 59 and 60, the menu's ten backgrounds (colour 70 + i) and the ending's
//   three (90 + i) at their places;
// - 61, the notice (palette ramp 5, picture colour 100), then 41 sectors in
//   the credits: their palette (ramp 6), picture place 0 (colour 101) and
//   17 records of credits_filler filler sectors and two picture sectors
//   (colour 102 + r for record r of 3 to 19).
//   With credits_past_the_ring the credits bring four whole pictures
//   instead, one more than the ring of three places holds: record 2
//   picture 0 (colour credits_picture_colour + 0), records 3 and 4 pictures
//   1 and 2, record 5 filler that lasts until the scroll has passed the
//   list's count reset at step 250, record 6 picture 3, then twelve short
//   filler records and a last one long enough for the scroll's run-out.
inline constexpr uint8_t title_plane_A_colour = 13;
inline constexpr uint32_t title_plane_A_palette_seed = 3;
inline constexpr uint32_t title_frames = 4;
inline constexpr uint32_t title_record1_blocks = 20, title_lead_blocks = 19, title_record3_blocks = 10,
                          title_record4_blocks = 10;
inline constexpr uint32_t menu_animation_records = 12, menu_animation_frames = 2;
inline constexpr uint32_t credits_filler = 13;
inline constexpr uint8_t title_sound_coding = 1;   // stereo, 37,800 Hz
// Where the description's bytes come from: `include` keeps the bytes in a
// host file and gives its name; `sound` the name of the next title sound
// sector's file, in disc order; or, with title_tone ("P" or "P,Q"), every
// title sound sector is the builder's tone of those periods.
struct PictureFileSources {
    std::function<std::string(const std::string& bytes)> include;
    std::function<std::string()> sound;
    std::string title_tone = "";
    bool credits_past_the_ring = false;
};
inline constexpr uint32_t credits_pictures_past_the_ring = 4;
inline constexpr uint8_t credits_picture_colour = 110;
std::string picture_file_description(const PictureFileSources& sources);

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
