#include "tests/support/level/level_disc.h"

#include <algorithm>
#include <array>

#include "game/core/rle_sprites.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "tests/host/host_test_support.h"
#include "game/hero/hero_setup.h"
#include "game/stream/play_structures.h"

namespace level_disc {

void put32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = char(uint8_t(v >> (24 - 8 * k)));
}
void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(uint8_t(v >> 8));
    b[at + 1] = char(uint8_t(v));
}

uint8_t image_index(uint32_t, uint32_t column) { return uint8_t(1 + (column / 4) * 5 % 127); }
uint32_t level_colour(uint32_t i) {
    return (20 + (i * 53) % 212) << 16 | (20 + (i * 29 + 53) % 212) << 8 | (20 + (i * 101) % 212);
}

std::string image_part(uint32_t first_sector, uint32_t sectors) {
    std::string bytes;
    for (uint32_t at = first_sector * sector_bytes; at < (first_sector + sectors) * sector_bytes; at++)
        bytes += char(image_index(at / stride, at % stride));
    return bytes;
}

std::string palette_sector() {
    std::string b(sector_bytes, '\0');
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = level_colour(i);
        b[4 + 3 * i] = char(c >> 16);
        b[5 + 3 * i] = char(c >> 8);
        b[6 + 3 * i] = char(c);
    }
    return b;
}

uint32_t plane_A_colour(uint32_t i) { return 0xE0E0E0u - (i + 1); }
std::string plane_A_palette_bytes() {
    std::string b(sector_bytes, '\0');
    for (uint32_t k = 0; k < 130; k++) {
        uint32_t reg = k < 65 ? k - 1 : k - 66;
        uint32_t colour = (k == 1 || k == 66) ? 0 : 0xE0E0E0u - k;
        put32(b, 4 * k, (k == 0 || k == 65) ? 0x10000000u : (0x80u + reg) << 24 | colour);
    }
    return b;
}

std::string image_set_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 4, 0x100);
    put32(b, 8, 0x100);
    return b;
}

void write_level_files(const std::filesystem::path& dir) {
    using host_test::write_file;
    write_file(dir / "sets.bin", image_set_bytes());
    write_file(dir / "plane_a_palette.bin", plane_A_palette_bytes());
    write_file(dir / "palette.bin", palette_sector());
    write_file(dir / "image_1.bin", image_part(0, phase_one_image_sectors));
    write_file(dir / "image_2.bin", image_part(phase_one_image_sectors, image_sectors - phase_one_image_sectors - 1));
    write_file(dir / "image_3.bin", image_part(image_sectors - 1, 1));
}

std::string macro_block_bytes(const std::vector<std::vector<uint16_t>>& macros) {
    std::string b(sector_bytes, '\0');
    put32(b, sprite_macro_block::words_offset, macro_words_at);
    put32(b, sprite_macro_block::macro_count, uint32_t(macros.size()));
    uint32_t word = 0;
    for (size_t m = 0; m < macros.size(); m++) {
        put32(b, sprite_macro_block::macro_offsets + 4 * m, word);
        for (uint16_t w : macros[m]) put16(b, macro_words_at + 2 * word++, w);
    }
    return b;
}

std::string graphics_bytes(const uint8_t* code, size_t code_size, const uint8_t* block_colours) {
    constexpr uint32_t code_room = 128;
    std::string all;
    for (uint32_t i = 0; i < 4; i++) {
        std::string b(sprite_image_block::images + std::max<size_t>(code_room, code_size), '\0');
        put32(b, 4, sprite_image_block::images);
        put32(b, 8, code_room);
        for (uint32_t j = 0; j < images_per_slot; j++) put16(b, sprite_image_block::image_words + 2 * j, 0x0100 * i + j);
        for (size_t k = 0; k < code_size; k++) b[sprite_image_block::images + k] = char(code[k]);
        if (block_colours) b[sprite_image_block::images + 2] = char(block_colours[i]);
        all += b;
    }
    all.resize(sector_bytes, '\0');
    return all;
}

namespace {

std::string included(const std::string& name) { return name.empty() ? "" : " include " + name; }

}  // namespace

std::string disc_description(bool hero_graphics) {
    PlayfieldFiles files;
    files.hero_graphics = hero_graphics;
    return disc_description(files);
}

std::string disc_description(const PlayfieldFiles& files) {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         + (files.menu_icons.empty() ? std::string("  sectors 2 ch 2 sm data\n")
                                     : "  sectors " + std::to_string(menu_block_sectors) + " ch 2 sm data include " +
                                           files.menu_icons + "\n") +
         "  sectors 1 ch 3 sm data include macros.bin\n  sectors 2 ch 4 sm data";
    if (files.hero_graphics) d += " include hero.bin";
    d += "\n  sectors 1 ch 5 sm data" + included(files.hero_cmaps) + "\n  record 1 ch 6 sm data\n";   // the resident data
    d += "  goto " + std::to_string(201 + 192 * files.playfield) + "\n";
    d += "  sectors 2 ch 0 sm data include info.bin\n  sectors 1 ch 1 sm data" + included(files.environment) +
         "\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data include graphics.bin\n  sectors 3 ch 1 sm data" + included(files.collision_blocks) +
         "\n";
    d += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) +
         " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data" + included(files.projectile_cmaps) + "\n  sectors 1 ch 3 sm data" +
         included(files.image_sets) + "\n  record 1 ch 4 sm data" + included(files.tool_pictures) + "\n";
    if (files.silent_sound) d += silent_effects_lines();
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    if (files.silent_sound) d += silent_music_file({files.playfield});
    return d;
}

namespace {

const std::string silent_audio = " sm audio+form2+rt ci 5 include silence.bin\n";

}  // namespace

void write_silence_file(const std::filesystem::path& dir) {
    constexpr uint32_t groups = 18, group_bytes = 128, form2_bytes = 2324;
    std::string b(form2_bytes, '\0');
    for (uint32_t g = 0; g < groups; g++)
        for (uint32_t i = 0; i < 16; i++) b[g * group_bytes + i] = char(i % 2 ? 0x03 : 0x0F);
    host_test::write_file(dir / "silence.bin", b);
}

std::string silent_effects_lines() {
    const std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    std::vector<uint32_t> order;
    for (uint32_t b = 0;; b++) {
        bool any = false;
        for (uint32_t e = 0; e < lengths.size(); e++)
            if (b < lengths[e]) {
                order.push_back(e);
                any = true;
            }
        if (!any) break;
    }
    std::string d = "  goto 14678\n";
    for (size_t i = 0; i < order.size(); i++)
        d += std::string(i + 1 < order.size() ? "  sectors" : "  record") + " 1 ch " + std::to_string(order[i]) +
             silent_audio;
    return d;
}

std::string silent_music_file(const std::vector<uint32_t>& pieces) {
    std::string m = "rtfile " + vorn_default_music_file_name() + " fnum 3\n";
    for (uint32_t p : pieces) m += "  goto " + std::to_string(p) + "\n  record 1 ch " + std::to_string(p) + silent_audio;
    return m + "end\n";
}

std::string collision_block_bytes(uint16_t body, uint8_t hotspot, uint8_t hotspot_width) {
    constexpr uint32_t record = 58, records = 24;
    std::string b(record * records, '\0');
    for (uint32_t i = 0; i < records; i++) {
        for (uint32_t r = 0; r < 14; r++) put16(b, record * i + 2 * r, body);
        b[record * i + 56] = char(hotspot);
        b[record * i + 57] = char(hotspot_width);
    }
    return b;
}

std::string tool_pictures_bytes(const uint8_t* code, size_t code_size, size_t colour_at, uint8_t (*colour)(uint32_t)) {
    constexpr uint32_t offsets = 12, code_from = 156, pictures = 24;
    std::string b(code_from, '\0');
    for (uint32_t i = 0; i < pictures; i++) {
        put32(b, offsets + 4 * i, uint32_t(b.size() - code_from));
        std::string picture(reinterpret_cast<const char*>(code), code_size);
        if (colour_at < code_size) picture[colour_at] = char(colour(i));
        b += picture;
        if (b.size() & 1) b += '\0';
    }
    b.resize((b.size() + sector_bytes - 1) / sector_bytes * sector_bytes, '\0');
    return b;
}

namespace {

uint32_t shown_channel(uint32_t c) { return uint32_t(std::clamp((int32_t(c) - 16) * 255 / 219, 0, 255)); }

}  // namespace

Patch patch_of(const std::vector<uint32_t>& frame, int32_t width, uint32_t colour) {
    Patch p;
    for (size_t i = 0; i < frame.size(); i++) {
        if (frame[i] != colour) continue;
        const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
        p.count++;
        p.left = std::min(p.left, x);
        p.right = std::max(p.right, x);
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
    }
    return p;
}

uint32_t shown_colour(uint32_t colour) {
    return shown_channel(colour >> 16 & 0xFF) << 16 | shown_channel(colour >> 8 & 0xFF) << 8 |
           shown_channel(colour & 0xFF);
}

std::vector<uint8_t> decode_rle_image(const std::string& code) {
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

uint8_t menu_icon_colour(uint32_t set, uint32_t k) { return uint8_t((set == 0 ? 40 : 64) + k); }

int menu_glyph_row(char c) { return c == ' ' ? -1 : int(uint8_t(c)) % 27; }

namespace {

constexpr uint32_t set_offsets = 12, set_images = 108, set_count = 24;

std::string square_image(uint8_t colour) {
    std::string b;
    for (uint32_t row = 0; row < 56; row++) {
        if (row < menu_square_inset || row >= menu_square_inset + menu_square) {
            b += char(0x80 | 72);
            continue;
        }
        b += char(0x80 | menu_square_inset);
        b += char(menu_square - 1);
        b += std::string(menu_square, char(colour));
        b += char(0x80 | (72 - menu_square_inset - menu_square));
    }
    return b;
}

void put_icon_set(std::string& block, uint32_t at, uint32_t set) {
    uint32_t offset = 0;
    for (uint32_t k = 0; k < set_count; k++) {
        const std::string image = square_image(menu_icon_colour(set, k));
        put32(block, at + set_offsets + 4 * k, offset);
        block.replace(at + set_images + offset, image.size(), image);
        offset += uint32_t(image.size());
    }
}

}  // namespace

std::string menu_icon_block_bytes() {
    std::string b(menu_block_size, '\0');
    put_icon_set(b, 0, 0);
    put_icon_set(b, 7686, 1);
    constexpr uint32_t font = 12546;
    uint32_t data = 0;
    for (int c = 32; c < 128; c++) {
        put16(b, font + 2 * uint32_t(c - 32), data);
        put16(b, font + 192 + 2 * uint32_t(c - 32), menu_glyph_width);
        for (int row = 0; row < 27; row++) {
            if (row == menu_glyph_row(char(c))) {
                for (uint32_t i = 0; i < menu_glyph_width; i++) b[font + 384 + data++] = 1;
            } else {
                b[font + 384 + data++] = char(0x80 | menu_glyph_width);
            }
        }
    }
    return b;
}

void write_menu_icon_file(const std::filesystem::path& dir) {
    std::string b = menu_icon_block_bytes();
    b.resize(menu_block_sectors * sector_bytes, '\0');
    host_test::write_file(dir / "menu.bin", b);
}


std::string rgb_palette(uint32_t seed) {
    std::string p;
    for (uint32_t i = 0; i < 384; i++) p += char(uint8_t(seed * 31 + i * 7));
    return p;
}

std::string rl7_picture(uint8_t c, size_t size) {
    std::string bytes;
    for (uint32_t line = 0; line < 240; line++) {
        bytes += char(0x80 | c);
        bytes += char(0);
    }
    bytes.resize(size, '\0');
    return bytes;
}

std::string picture_file_description(const PictureFileSources& sources) {
    constexpr uint32_t form2_bytes = 2324;
    const std::string filler = " ch 7 sm data+rt\n";
    auto n = [](uint32_t v) { return std::to_string(v); };
    auto include = [&](const std::string& bytes) { return " include " + sources.include(bytes) + "\n"; };
    auto sound = [&](bool last) {
        return std::string(last ? "  record" : "  sectors") + " 1 ch 0 sm audio+form2+rt ci " + n(title_sound_coding) +
               (sources.title_tone.empty() ? " include " + sources.sound() : " tone " + sources.title_tone) + "\n";
    };
    auto sound_blocks = [&](uint32_t blocks, bool ends) {
        std::string d;
        for (uint32_t b = 0; b < blocks; b++) {
            d += "  sectors 3" + filler;
            d += sound(ends && b + 1 == blocks);
        }
        return d;
    };
    auto backgrounds = [&](const uint32_t* offsets, uint32_t count, uint32_t sectors, uint8_t first_colour) {
        std::string block(sectors * sector_bytes, '\0');
        for (uint32_t i = 0; i < count; i++)
            block.replace(offsets[i] * sector_bytes, sector_bytes,
                          rl7_picture(uint8_t(first_colour + i), sector_bytes));
        return "  record " + n(sectors) + " ch 1 sm data" + include(block);
    };
    std::string d = std::string("rtfile ") + vorn_picture_file_name + " fnum 3\n";
    // Slot 51.
    d += "  goto " + n(picture_slot_sector(51)) + "\n";
    d += "  sectors 2 ch 0 sm data" +
         include(std::string(4, '\0') + rgb_palette(1) + std::string(sector_bytes - 388 + 4, '\0') + rgb_palette(2));
    d += "  sectors 6 ch 0 sm video+form2" +
         include(rl7_picture(11, 3 * form2_bytes) + rl7_picture(12, 3 * form2_bytes));
    d += "  sectors 1 ch 1 sm data" + include(std::string(4, '\0') + rgb_palette(title_plane_A_palette_seed));
    d += "  sectors 1 ch 1 sm video+form2" + include(rl7_picture(title_plane_A_colour, form2_bytes));
    d += "  record 1 ch 2 sm data" + include(rgb_palette(4));
    // Slot 52.
    d += "  goto " + n(picture_slot_sector(52)) + "\n";
    d += sound_blocks(title_record1_blocks, true);
    d += sound_blocks(title_lead_blocks, false);
    for (uint32_t f = 0; f < title_frames; f++) {
        const std::string frame = rl7_picture(uint8_t(20 + f), 7 * sector_bytes);
        d += sound(false);
        d += "  sectors 3 ch 1 sm data+rt" + include(frame.substr(0, 3 * sector_bytes));
        d += sound(false);
        d += std::string(f + 1 == title_frames ? "  record" : "  sectors") + " 4 ch 1 sm data+rt" +
             include(frame.substr(3 * sector_bytes));
    }
    d += sound_blocks(title_record3_blocks, true);
    d += sound_blocks(title_record4_blocks, true);
    // Slot 54.
    d += "  goto " + n(picture_slot_sector(54)) + "\n";
    for (uint32_t r = 0; r < menu_animation_records; r++)
        for (uint32_t f = 0; f < menu_animation_frames; f++)
            d += std::string(f + 1 == menu_animation_frames ? "  record" : "  sectors") + " 7 ch 1 sm data+rt" +
                 include(rl7_picture(uint8_t(40 + (r * menu_animation_frames + f) % 30), 7 * sector_bytes));
    // Slots 59 and 60.
    d += "  goto " + n(picture_slot_sector(59)) + "\n" +
         backgrounds(vorn_menu_background_offsets.data(), uint32_t(vorn_menu_background_offsets.size()), 21, 70);
    d += "  goto " + n(picture_slot_sector(60)) + "\n" +
         backgrounds(vorn_ending_background_offsets.data(), uint32_t(vorn_ending_background_offsets.size()), 7, 90);
    // Slot 61.
    d += "  goto " + n(picture_slot_sector(61)) + "\n";
    d += "  sectors 1 ch 1 sm data" + include(std::string(4, '\0') + rgb_palette(5));
    d += "  record 3 ch 1 sm video+form2" + include(rl7_picture(100, 3 * form2_bytes));
    d += "  goto " + n(picture_slot_sector(61) + 41) + "\n";
    d += "  record 1 ch 1 sm data" + include(std::string(4, '\0') + rgb_palette(6));
    if (sources.credits_past_the_ring) {
        // The scroll moves a line a field and a sector comes every 0.8
        // fields: record 5's 245 filler sectors end after step 250.
        // A picture of 240 lines of 384 pixels, one byte each, all of the
        // picture's colour.
        auto picture = [&](uint32_t k) {
            std::string bytes(40 * form2_bytes, '\0');
            std::fill(bytes.begin(), bytes.begin() + 240 * 384, char(credits_picture_colour + k));
            return "  record 40 ch 1 sm video+form2" + include(bytes);
        };
        auto filler_record = [&](uint32_t sectors) {
            return "  sectors " + n(sectors) + filler + "  record 1 ch 1 sm data\n";
        };
        for (uint32_t k = 0; k < 3; k++) d += picture(k);
        d += filler_record(245) + picture(3);
        for (uint32_t r = 7; r <= 18; r++) d += filler_record(credits_filler);
        return d + filler_record(400) + "end\n";
    }
    d += "  record 40 ch 1 sm video+form2" + include(rl7_picture(101, 40 * form2_bytes));
    for (uint32_t r = 3; r <= 19; r++)
        d += "  sectors " + n(credits_filler) + filler + "  record 2 ch 1 sm video+form2" +
             include(rl7_picture(uint8_t(102 + r), 2 * form2_bytes));
    return d + "end\n";
}

}  // namespace level_disc

namespace walk_level {

using namespace level_disc;

VornPlace entry() { return vorn_default_entries()[walk_entry]; }
int32_t start_x() { return entry().hero_x; }
int32_t start_y() { return entry().hero_y + 1; }
int32_t hero_row() { return start_y(); }

uint8_t hero_colour(uint32_t n) { return uint8_t(n + 1); }
std::string hero_image(uint32_t n) {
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
std::string hero_graphics_bytes() {
    std::string b(hero_graphics_block::images, '\0');
    std::string images;
    for (uint32_t n = 0; n < images_per_slot; n++) {
        put32(b, hero_graphics_block::image_offsets + 4 * n, uint32_t(images.size()));
        images += hero_image(n);
    }
    b += images;
    b.resize(2 * level_disc::sector_bytes, '\0');
    return b;
}

}  // namespace walk_level
