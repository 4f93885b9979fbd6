// qarvex_game_check SAVES: checks the game run of the synthetic game disc
// (game_run.cmake) from its saves folder: the log's milestones of each phase
// in their order, the title's frame dump at its ICF level, the title menu's
// panel slid open over the map against this program's model of its drawing
// (frame, texts and highlight from the module's menu data and the menu icon
// block's font and edge pieces, colours from the resident palette), the
// overworld's frame dumps against the disc's map and label images (area 5's
// label absent, then shown with the pointer on its hotspot), the playfield's
// frame dumps against this program's own model of playfield 5 (the level
// image under the view, the hero's image at his slot), the combat's frame
// dumps against the disc's striker and the geometry of its burst and drop
// (the burst at the striker's place, the drop's picture at its cell, then
// gone), the map back at area 11's hotspot after the hero took its tool, the
// save and the game's own exit in the log, and the save file byte for byte
// against this program's model of it. "qarvex_game_check --load SAVES"
// checks the load run after it on the same saves folder (the restored game in
// its frame dumps: area 11's label on the map shown exactly when the save
// holds the area open, the subscreen's counts those of the saved items). It
// prints the last phase a run reached; any failure ends with status 1 and
// says what was expected. --args and --load-args print the runs' options.
// "qarvex_game_check SAVES WAV" checks the game run's sound too, from its WAV:
// each of the disc's tones (game_sound.h) heard where the game plays it and
// nowhere else.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/font.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/sprite_records.h"
#include "game/items/drops.h"
#include "game/hero/hero_setup.h"
#include "game/items/keys.h"
#include "game/items/perm_tools.h"
#include "game/items/playfield_tools.h"
#include "game/items/subscreen.h"
#include "game/overworld/main_menu.h"
#include "game/overworld/map_view.h"
#include "runtime/cdi/video.h"
#include "tests/e2e/game/game_disc.h"
#include "tests/e2e/game/game_run_plan.h"
#include "tests/e2e/game/game_sound.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/save_file_model.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

namespace {

int failures = 0;
void fail(const std::string& text) {
    std::printf("FAIL %s\n", text.c_str());
    failures++;
}

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

using level_disc::shown_colour;

// Hero image n as indices, 72 x 56, 0 where it is empty.
std::vector<uint8_t> hero_pixels(uint32_t n) { return level_disc::decode_rle_image(walk_level::hero_image(n)); }

using Frame = std::vector<uint32_t>;

// A frame dump's pixels, or false.
bool read_dump(const std::string& saves, uint64_t field, Frame* frame) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06llu.bmp", static_cast<unsigned long long>(field));
    std::string bmp;
    if (!read_file(saves + name, &bmp)) {
        fail(std::string("no frame dump ") + name);
        return false;
    }
    if (bmp.size() != 54 + size_t(frame_width) * frame_height * 4 || le32(bmp, 10) != 54 ||
        le32(bmp, 18) != uint32_t(frame_width) || le32(bmp, 22) != uint32_t(-frame_height)) {
        fail(std::string("bad frame dump header in ") + name);
        return false;
    }
    frame->resize(size_t(frame_width) * frame_height);
    for (size_t i = 0; i < frame->size(); i++) (*frame)[i] = le32(bmp, 54 + 4 * i) & 0xFFFFFF;
    return true;
}

// The playfield as shown with plane B scrolled by `scroll` columns and hero
// image `image` at slot (sx, sy): rows 0 and 1 black, row r line r - 2,
// every column two pixels wide.
Frame playfield_frame(uint32_t scroll, int32_t sx, int32_t sy, uint32_t image) {
    const std::vector<uint8_t> hero = hero_pixels(image);
    Frame f(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            const int32_t line = row - 2, column = x / 2;
            const int32_t hx = column - 4 * sx, hy = line - 4 * sy;
            const uint8_t h = hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height)
                                  ? hero[size_t(hy) * rle_width + size_t(hx)]
                                  : 0;
            f[size_t(row) * frame_width + size_t(x)] =
                h ? shown_colour(level_disc::plane_A_colour(h))
                  : shown_colour(level_disc::level_colour(level_disc::image_index(uint32_t(line), scroll + uint32_t(column))));
        }
    return f;
}

struct HeroSeen {
    bool found = false;
    uint32_t scroll = 0;
    int32_t sx = 0, sy = 0;
    uint32_t image = 0;
};

// Finds the view and the hero that make `frame` exactly: the scroll whose
// level stripes match the top rows (no sprite is drawn there), then the
// hero's bar, which gives his image (its length less 8) and slot.
HeroSeen find_hero(const Frame& frame) {
    struct Pixel {
        int32_t x = 0, y = 0;
    };
    Pixel first[24];   // each image's first drawn pixel
    for (uint32_t image = 0; image < 24; image++) {
        const std::vector<uint8_t> pixels = hero_pixels(image);
        for (size_t i = 0; i < pixels.size(); i++)
            if (pixels[i]) {
                first[image] = {int32_t(i % rle_width), int32_t(i / rle_width)};
                break;
            }
    }
    HeroSeen seen;
    for (uint32_t scroll = 0; scroll + frame_width / 2 <= level_disc::stride && !seen.found; scroll += 4) {
        bool top_matches = true;
        for (int32_t x = 0; x < frame_width && top_matches; x++)
            top_matches = frame[2 * size_t(frame_width) + size_t(x)] ==
                          shown_colour(level_disc::level_colour(level_disc::image_index(0, scroll + uint32_t(x / 2))));
        if (!top_matches) continue;
        for (uint32_t image = 0; image < 24 && !seen.found; image++)
            for (int32_t sy = -14; sy < 60 && !seen.found; sy++)
                for (int32_t sx = -18; sx < 96 && !seen.found; sx++) {
                    const int32_t line = 4 * sy + first[image].y, column = 4 * sx + first[image].x;
                    if (line < 0 || line + 2 >= frame_height || column < 0 || 2 * column >= frame_width) continue;
                    if (frame[size_t(line + 2) * frame_width + size_t(2 * column)] !=
                        shown_colour(level_disc::plane_A_colour(walk_level::hero_colour(image))))
                        continue;
                    if (playfield_frame(scroll, sx, sy, image) == frame) seen = {true, scroll, sx, sy, image};
                }
    }
    return seen;
}

// ---- the title ----------------------------------------------------------------------

// The title's working ICF: its pictures are shown at 53 of 63.
constexpr uint32_t title_icf = 53;

// A CLUT colour's channel c as shown at ICF `icf`: (c - 16) * icf / 63 + 16,
// truncated toward 0, then stretched from video levels.
uint32_t weighted_channel(uint8_t c, uint32_t icf) {
    return shown_colour(uint32_t((int32_t(c) - 16) * int32_t(icf) / 63 + 16)) & 0xFF;   // the level is 3 to 255
}

// The title at `field`: below the two black rows, every pixel plane A's
// picture colour from its palette at the title's ICF.
void check_title(const std::string& saves, uint64_t field) {
    Frame frame;
    if (!read_dump(saves, field, &frame)) return;
    const std::string palette = game_disc::rgb_palette(game_disc::title_plane_A_palette_seed);
    const size_t at = 3 * size_t(game_disc::title_plane_A_colour);
    auto colour_at = [&](uint32_t icf) {
        return weighted_channel(uint8_t(palette[at]), icf) << 16 | weighted_channel(uint8_t(palette[at + 1]), icf) << 8 |
               weighted_channel(uint8_t(palette[at + 2]), icf);
    };
    const uint32_t want = colour_at(title_icf);
    if (want == colour_at(63)) fail("the title's colour looks the same at ICF 63 and 53");
    size_t wrong = 0;
    uint32_t first_wrong = 0;
    for (size_t i = 2 * size_t(frame_width); i < frame.size(); i++)
        if (frame[i] != want && wrong++ == 0) first_wrong = frame[i];
    char text[160];
    if (wrong != 0) {
        std::snprintf(text, sizeof text, "field %llu: %zu pixels are not the title's %06X at ICF %u (the first %06X)",
                      static_cast<unsigned long long>(field), wrong, want, title_icf, first_wrong);
        fail(text);
    } else {
        std::printf("field %llu: the title's %06X at ICF %u\n", static_cast<unsigned long long>(field), want, title_icf);
    }
}

// ---- the map ----------------------------------------------------------------------

// Byte i of the disc's map picture, and byte i of label image s.
uint8_t map_byte(uint32_t i) {
    return discbuild_pattern_byte(1 + vorn_world_map_sector + i / 2048, i % 2048);
}
uint8_t label_byte(uint32_t s, uint32_t i) { return discbuild_pattern_byte(1 + vorn_world_label_sector + s, i); }

constexpr uint32_t map_first_row = 2;   // the normal display's first page row
constexpr uint32_t map_view_width = 384, map_view_lines = uint32_t(frame_height) - map_first_row;
constexpr uint32_t cursor_colour = 0x00FFFF;

struct MapRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool holds(uint32_t mx, uint32_t my) const { return mx >= x && mx < x + width && my >= y && my < y + height; }
};

// Whether `frame` shows the map picture scrolled to (sx, sy), every map
// byte in one colour (the colour cycling changes colours from field to
// field, never within one), outside `skip`, the cursor's pixels and the
// frame pixels `covered` marks; the colours seen go into colour_of (-1: not
// seen).
bool shows_map_at(const Frame& frame, uint32_t sx, uint32_t sy, const MapRect& skip,
                  std::array<int64_t, 256>* colour_of, const std::vector<bool>* covered = nullptr) {
    colour_of->fill(-1);
    for (uint32_t y = 0; y < map_view_lines; y++)
        for (uint32_t x = 0; x < map_view_width; x++) {
            const uint32_t mx = sx + x, my = sy + y;
            if (skip.holds(mx, my)) continue;
            const uint8_t b = map_byte(my * vorn_world_map_width + mx);
            for (uint32_t k = 0; k < 2; k++) {
                const size_t at = size_t(map_first_row + y) * frame_width + 2 * x + k;
                const uint32_t c = frame[at];
                if (c == cursor_colour || (covered && (*covered)[at])) continue;
                int64_t& known = (*colour_of)[b];
                if (known < 0) known = c;
                else if (known != int64_t(c)) return false;
            }
        }
    return true;
}

// The overworld frame at `field`: the map at some scroll, and with `shown`
// the label of area `area`'s hotspot over it, its pixels in the colours the
// map's bytes show elsewhere in the frame and not all of them the map's own;
// without, the label's place in view and showing the map.
void check_hotspot_label(const std::string& saves, uint64_t field, size_t h, bool shown);
void check_label(const std::string& saves, uint64_t field, uint32_t area, bool shown) {
    const std::array<VornHotspot, 16> hotspots = vorn_default_hotspots();
    size_t h = 0;
    while (h < hotspots.size() && hotspots[h].area != area) h++;
    if (h == hotspots.size()) {
        fail("no hotspot of area " + std::to_string(area));
        return;
    }
    check_hotspot_label(saves, field, h, shown);
}

// The same for hotspot h.
void check_hotspot_label(const std::string& saves, uint64_t field, size_t h, bool shown) {
    Frame frame;
    if (!read_dump(saves, field, &frame)) return;
    const VornHotspot spot = vorn_default_hotspots()[h];
    const MapRect label{spot.label_x, spot.label_y, spot.label_width, spot.label_height};
    const uint32_t slot = vorn_default_hotspot_labels()[h];
    std::array<int64_t, 256> colour_of{};
    bool found = false;
    uint32_t sx = 0, sy = 0;
    for (sy = 0; sy + map_view_lines <= vorn_world_map_height && !found; sy++)
        for (sx = 0; sx + map_view_width <= vorn_world_map_width && !found; sx++)
            found = shows_map_at(frame, sx, sy, label, &colour_of);
    if (!found) {
        fail("field " + std::to_string(field) + " does not show the map at any scroll");
        return;
    }
    sx--, sy--;
    size_t label_pixels = 0, unlike_map = 0, wrong = 0;
    for (uint32_t my = label.y; my < label.y + label.height; my++)
        for (uint32_t mx = label.x; mx < label.x + label.width; mx++) {
            if (mx < sx || mx >= sx + map_view_width || my < sy || my >= sy + map_view_lines) continue;
            const int64_t want = colour_of[label_byte(slot, (my - label.y) * label.width + (mx - label.x))];
            const int64_t map = colour_of[map_byte(my * vorn_world_map_width + mx)];
            for (uint32_t k = 0; k < 2; k++) {
                const uint32_t c = frame[size_t(map_first_row + my - sy) * frame_width + 2 * (mx - sx) + k];
                if (c == cursor_colour || want < 0) continue;
                label_pixels++;
                if (int64_t(c) != want) wrong++;
                if (map >= 0 && int64_t(c) != map) unlike_map++;
            }
        }
    const std::string where = "field " + std::to_string(field) + " (map scroll " + std::to_string(sx) + ", " +
                              std::to_string(sy) + "): hotspot " + std::to_string(h) + "'s label";
    const std::string counts = " (" + std::to_string(label_pixels) + " pixels checked, " + std::to_string(wrong) +
                               " not the label's, " + std::to_string(unlike_map) + " unlike the map)";
    if (shown && (label_pixels == 0 || wrong != 0 || unlike_map == 0))
        fail(where + " is not drawn beside it" + counts);
    else if (!shown && (label_pixels == 0 || unlike_map != 0 || wrong == 0))
        fail(where + "'s place does not show the map" + counts);
    else
        std::printf("field %llu: the map at scroll (%u, %u), hotspot %zu's label %s in %zu pixels\n",
                    static_cast<unsigned long long>(field), sx, sy, h, shown ? "shown" : "absent", label_pixels);
}

// ---- the combat on playfield 5 ------------------------------------------------------

// The level scroll (plane B columns) whose stripes the frame's first
// playfield row shows (no sprite is drawn there), the lowest that fits, or -1.
int32_t level_scroll(const Frame& frame) {
    for (uint32_t scroll = 0; scroll + frame_width / 2 <= level_disc::stride; scroll++) {
        bool matches = true;
        for (int32_t x = 0; x < frame_width && matches; x++)
            matches = frame[2 * size_t(frame_width) + size_t(x)] ==
                      shown_colour(level_disc::level_colour(level_disc::image_index(0, scroll + uint32_t(x / 2))));
        if (matches) return int32_t(scroll);
    }
    return -1;
}

using level_disc::Patch;
Patch patch_of(const Frame& frame, uint32_t colour) { return level_disc::patch_of(frame, frame_width, colour); }

std::string patch_text(const Patch& p) {
    if (p.count == 0) return "no pixels";
    return std::to_string(p.count) + " pixels in (" + std::to_string(p.left) + ", " + std::to_string(p.top) +
           ")-(" + std::to_string(p.right) + ", " + std::to_string(p.bottom) + ")";
}

// Whether `p` is exactly a block drawn into plane A at (column, line), w by
// h plane pixels: two frame pixels a column, the frame's rows two lines down.
bool is_block(const Patch& p, int32_t column, int32_t line, int32_t w, int32_t h) {
    return p.count == size_t(2 * w * h) && p.left == 2 * column && p.right == 2 * (column + w) - 1 &&
           p.top == line + 2 && p.bottom == line + h + 1;
}

// The striker's drawing place in map cells (facing left, on the hero's
// floor row), and the cell of the drop it leaves (drop_offset right of and
// below that place).
int32_t striker_place_x() { return game_disc::striker_x - origin_left; }
int32_t striker_place_y() { return walk_level::hero_row() - sprite_height; }

struct CombatFrame {
    bool read = false;
    Frame frame;
    int32_t scroll = -1;
    Patch burst, drop;
};
CombatFrame combat_frame(const std::string& saves, uint64_t field) {
    CombatFrame c;
    c.read = read_dump(saves, field, &c.frame);
    if (!c.read) return c;
    c.scroll = level_scroll(c.frame);
    if (c.scroll < 0) fail("field " + std::to_string(field) + " does not show playfield 5 at any scroll");
    c.burst = patch_of(c.frame, shown_colour(level_disc::plane_A_colour(game_disc::burst_colour_base +
                                                                        game_disc::striker_slot)));
    c.drop = patch_of(c.frame, shown_colour(level_disc::plane_A_colour(game_disc::drop_colour)));
    return c;
}

// The combat on playfield 5 at its fields: after the first sword hit
// neither burst nor drop; after the second the striker's burst at its place
// (burst_mark's block from the place's pixel less the scroll) and no drop;
// then the drop's picture at its cell and the burst gone; after the hero's
// thrust at it the drop gone, the frame the playfield with the hero alone.
void check_combat(const std::string& saves, const char** reached) {
    const int32_t view_line = 4 * walk_level::entry().view_y;
    const std::string slot_text = " (striker place " + std::to_string(striker_place_x()) + ", " +
                                  std::to_string(striker_place_y()) + ")";
    auto at = [](uint64_t field) { return "field " + std::to_string(field) + ": "; };

    const CombatFrame struck = combat_frame(saves, game_run::struck_field);
    if (!struck.read || struck.scroll < 0) return;
    if (struck.burst.count != 0 || struck.drop.count != 0) {
        fail(at(game_run::struck_field) + "after one hit the burst shows " + patch_text(struck.burst) +
             " and the drop " + patch_text(struck.drop) + "; expected neither");
        return;
    }

    // One block alone: `shown` exactly at (column, line), w by h, `other` absent.
    auto one_block = [&](const CombatFrame& c, uint64_t field, const char* what, const Patch& shown,
                         const char* other_name, const Patch& other, int32_t column, int32_t line, int32_t w,
                         int32_t h) {
        if (is_block(shown, column, line, w, h) && other.count == 0) {
            std::printf("field %llu: %s at (%d, %d), scroll %d\n", static_cast<unsigned long long>(field), what,
                        column, line, c.scroll);
            return true;
        }
        fail(at(field) + what + " shows " + patch_text(shown) + " and " + other_name + " " + patch_text(other) +
             "; expected a " + std::to_string(w) + " x " + std::to_string(h) + " block at (" +
             std::to_string(column) + ", " + std::to_string(line) + ") of plane A at scroll " +
             std::to_string(c.scroll) + slot_text + " and no " + other_name);
        return false;
    };

    const CombatFrame burst = combat_frame(saves, game_run::burst_field);
    if (!burst.read || burst.scroll < 0) return;
    if (!one_block(burst, game_run::burst_field, "the striker's burst", burst.burst, "drop", burst.drop,
                   4 * striker_place_x() - burst.scroll + game_disc::burst_offset,
                   4 * striker_place_y() - view_line + game_disc::burst_offset, game_disc::burst_width,
                   game_disc::burst_height))
        return;
    *reached = "the burst";

    const CombatFrame lying = combat_frame(saves, game_run::drop_field);
    if (!lying.read || lying.scroll < 0) return;
    if (!one_block(lying, game_run::drop_field, "the drop lying", lying.drop, "burst", lying.burst,
                   4 * (striker_place_x() + int32_t(drop_offset)) - lying.scroll,
                   4 * (striker_place_y() + int32_t(drop_offset)) - view_line, game_disc::tool_picture_size,
                   game_disc::tool_picture_size))
        return;
    *reached = "the drop";

    const CombatFrame taken = combat_frame(saves, game_run::taken_field);
    if (!taken.read || taken.scroll < 0) return;
    if (taken.drop.count != 0 || taken.burst.count != 0) {
        fail(at(game_run::taken_field) + "the drop shows " + patch_text(taken.drop) + " and the burst " +
             patch_text(taken.burst) + "; expected both gone");
        return;
    }
    const HeroSeen hero = find_hero(taken.frame);
    if (!hero.found) {
        fail(at(game_run::taken_field) + "the drop is gone but the frame is not the playfield with the hero alone");
        return;
    }
    std::printf("field %llu: the drop taken, the hero at scroll %u, slot x %d\n",
                static_cast<unsigned long long>(game_run::taken_field), hero.scroll, hero.sx);
    *reached = "the drop taken";
}

// ---- the way back ----------------------------------------------------------------------

// set_new_map's rule on one axis: the pointer at the rectangle's centre,
// the view scrolled to bring it to `centre` as far as `limit` allows, both
// even.
void centre_on(int32_t start, int32_t size, int32_t centre, int32_t limit, int32_t* pointer, int32_t* scroll) {
    *pointer = start + size / 2;
    *scroll = 0;
    if (*pointer >= centre) {
        *scroll = *pointer - centre;
        *pointer = centre;
        if (*scroll >= limit) {
            *pointer += *scroll - limit;
            *scroll = limit;
        }
    }
    *pointer -= *pointer % 2;
    *scroll -= *scroll % 2;
}

// The map at `field` after area `area` was opened on a playfield: the
// view that open_up_area's set_new_map gives the area's hotspot, and the
// pointer it put on the hotspot shows the hotspot's label (check_label).
void check_map_opened_to(const std::string& saves, uint64_t field, uint32_t area) {
    const uint32_t index = area_hotspot_index[area - first_area];
    const VornHotspot spot = vorn_default_hotspots()[index];
    int32_t pointer_x = 0, pointer_y = 0, sx = 0, sy = 0;
    centre_on(spot.left, spot.width, map_centre_x, map_scroll_x_limit, &pointer_x, &sx);
    centre_on(spot.top, spot.height, map_centre_y, map_scroll_y_limit, &pointer_y, &sy);
    Frame frame;
    if (!read_dump(saves, field, &frame)) return;
    std::array<int64_t, 256> colour_of{};
    const MapRect label{spot.label_x, spot.label_y, spot.label_width, spot.label_height};
    const std::string where = "field " + std::to_string(field) + ": area " + std::to_string(area) + "'s hotspot " +
                              std::to_string(index) + " at map scroll (" + std::to_string(sx) + ", " +
                              std::to_string(sy) + ")";
    if (!shows_map_at(frame, uint32_t(sx), uint32_t(sy), label, &colour_of)) {
        fail(where + ": the frame does not show the map there");
        return;
    }
    std::printf("%s\n", where.c_str());
    // check_label takes the first hotspot of an area number.
    size_t first = 0;
    while (vorn_default_hotspots()[first].area != spot.area) first++;
    if (first != index) fail("hotspot " + std::to_string(first) + " comes before hotspot " + std::to_string(index) +
                             " with area number " + std::to_string(spot.area));
    else check_label(saves, field, spot.area, true);
}

// ---- the menu panel -----------------------------------------------------------------

// The title menu's panel as its first opening draws it into plane A's first
// buffer, by this program's own model of the panel drawing with the menu
// texts of the module and the font and edge pieces of the menu icon block:
// the colour index of every buffer pixel and the part that drew it last.
struct PanelPicture {
    std::vector<uint8_t> index = std::vector<uint8_t>(size_t(panel_stride) * panel_lines, 0);
    std::vector<uint8_t> part = std::vector<uint8_t>(size_t(panel_stride) * panel_lines, 0);
    std::vector<std::string> part_names = {"nothing"};

    uint8_t name(const std::string& what) {
        part_names.push_back(what);
        return uint8_t(part_names.size() - 1);
    }
    void put(uint32_t x, uint32_t y, uint8_t colour, uint8_t what) {
        if (x >= panel_stride || y >= panel_lines) return;
        index[size_t(y) * panel_stride + x] = colour;
        part[size_t(y) * panel_stride + x] = what;
    }
    void line(uint32_t x0, uint32_t x1, uint32_t y, uint8_t colour, uint8_t what) {
        for (uint32_t x = x0; x <= x1; x++) put(x, y, colour, what);
    }
};

const std::string& menu_block() {
    static const std::string block = level_disc::menu_icon_block_bytes();
    return block;
}
uint32_t block16(uint32_t at) { return uint32_t(uint8_t(menu_block()[at])) << 8 | uint8_t(menu_block()[at + 1]); }
uint32_t block32(uint32_t at) { return block16(at) << 16 | block16(at + 2); }
uint32_t menu_part(const char* name) { return uint32_t(vorn_manifest_row(name)->where); }

constexpr uint32_t menu_font_height = 27;

// The font's measure of a text: every character's width + 1.
int32_t text_width(const std::string& text) {
    int32_t w = 0;
    for (char c : text) w += int32_t(block16(menu_part("menu_font") + 192 + 2 * uint32_t(uint8_t(c) - 32))) + 1;
    return w;
}

// A text drawn with its glyphs' top-left corner at (x, y): ink codes in the
// colour, skips leaving the picture; the pen one column past each glyph.
void draw_text(PanelPicture& panel, int32_t x, int32_t y, const std::string& text, uint8_t colour, uint8_t what) {
    const uint32_t font = menu_part("menu_font");
    for (char ch : text) {
        const uint32_t i = uint32_t(uint8_t(ch) - 32), width = block16(font + 192 + 2 * i);
        if (width == 0) continue;
        uint32_t at = font + 384 + block16(font + 2 * i);
        for (uint32_t row = 0; row < menu_font_height; row++)
            for (uint32_t done = 0; done < width;) {
                const uint8_t code = uint8_t(menu_block()[at++]);
                if (code & 0x80) {
                    done += code & 0x7Fu;
                } else {
                    panel.put(uint32_t(x) + done, uint32_t(y) + row, colour, what);
                    done++;
                }
            }
        x += int32_t(width) + 1;
    }
}

// Edge piece `piece` of the menu icon block's second set with its frame's
// top-left corner at (x, y): its opaque pixels only.
void draw_piece(PanelPicture& panel, uint32_t piece, uint32_t x, uint32_t y, uint8_t what) {
    const uint32_t set = menu_part("menu_edge_icon_set");
    const uint32_t from = set + 108 + block32(set + 12 + 4 * piece);
    const std::vector<uint8_t> pixels = level_disc::decode_rle_image(menu_block().substr(from));
    for (uint32_t py = 0; py < rle_height; py++)
        for (uint32_t px = 0; px < rle_width; px++)
            if (uint8_t c = pixels[size_t(py) * rle_width + px]) panel.put(x + px, y + py, c, what);
}

// A title centred on column 192 at line y with its double underline on
// lines u and u + 1.
void draw_title(PanelPicture& panel, const std::string& text, int32_t y, uint8_t colour, uint32_t u,
                const std::string& what) {
    const int32_t half = text_width(text) / 2;
    draw_text(panel, mmenu_centre_x - half, y, text, colour, panel.name(what));
    const uint8_t underline = panel.name(what + "'s underline");
    for (uint32_t line : {u, u + 1})
        panel.line(uint32_t(mmenu_centre_x - half), uint32_t(mmenu_centre_x + half), line,
                   uint8_t(mmenu_underline_colour), underline);
}

// The side piece drawn at a row: the common piece or one of its variants.
struct SidePieces {
    std::array<uint32_t, 16> left{}, right{};
};

// The panel of page 0 with no game started: option 0 the start text,
// highlighted; the side pieces as given (they are chosen at random).
PanelPicture title_menu_panel(const SidePieces& sides) {
    const VornMenu menu = vorn_default_menu();
    PanelPicture panel;
    const uint8_t background = panel.name("the panel's background");
    for (uint32_t y = panel_top; y <= panel_bottom; y++)
        panel.line(panel_left, panel_right, y, uint8_t(mmenu_panel_colour), background);
    for (uint32_t r = 0; r < 16; r++) {
        const uint32_t y = frame_top + frame_side_step * (r + 1);
        draw_piece(panel, sides.left[r], frame_left, y, panel.name("left side piece " + std::to_string(sides.left[r])));
        draw_piece(panel, sides.right[r], frame_right_limit - frame_edge_step, y,
                   panel.name("right side piece " + std::to_string(sides.right[r])));
    }
    const uint8_t top = panel.name("the top edge"), bottom = panel.name("the bottom edge");
    for (uint32_t x = frame_left + frame_edge_step; x < frame_right_limit; x += frame_edge_step) {
        draw_piece(panel, 1, x, frame_top, top);
        draw_piece(panel, 4, x, frame_bottom, bottom);
    }
    draw_piece(panel, 0, 38, frame_top, panel.name("the top-left corner"));
    draw_piece(panel, 1, frame_right_limit - frame_edge_step, frame_top, top);
    draw_piece(panel, 2, frame_right_limit, frame_top, panel.name("the top-right corner"));
    draw_piece(panel, 3, frame_left, frame_bottom, panel.name("the bottom-left corner"));
    draw_piece(panel, 5, frame_right_limit - frame_edge_step, frame_bottom, panel.name("the bottom-right corner"));
    constexpr int32_t h = int32_t(menu_font_height);
    draw_title(panel, menu.title, mmenu_title_y, mmenu_title_colour, uint32_t(h + 23), "the panel title");
    // The page: its option area cleared, its title, the options.
    for (uint32_t y = uint32_t(h + 25); y <= option_area_bottom; y++)
        panel.line(option_area_left, option_area_right, y, uint8_t(mmenu_panel_colour), background);
    draw_title(panel, menu.page_titles[0], h + 25, mmenu_page_title_colour, uint32_t(2 * h + 21), "the page title");
    std::vector<std::string> texts = menu.options[0];
    texts[0] = menu.start_text;
    int32_t widest = 0;
    for (const std::string& t : texts) widest = std::max(widest, text_width(t));
    for (size_t k = 0; k < texts.size(); k++)
        draw_text(panel, mmenu_centre_x - widest / 2, 2 * h + 27 + int32_t(k) * (h - 6), texts[k],
                  k == 0 ? mmenu_highlight_colour : mmenu_text_colour,
                  panel.name("option " + std::to_string(k) + " \"" + texts[k] + "\""));
    return panel;
}

// Plane A's colour of index i from the resident palette: its longs 0 and 65
// give way to the bank selects of CLUT banks 0 and 1, so colour i is long
// 1 + i + i / 64. A pixel in the key colour, true black, is transparent.
uint32_t plane_A_clut(uint32_t i) {
    const std::string palette = level_disc::plane_A_palette_bytes();
    const size_t at = 4 * size_t(1 + i + i / 64);
    return uint32_t(uint8_t(palette[at + 1])) << 16 | uint32_t(uint8_t(palette[at + 2])) << 8 |
           uint8_t(palette[at + 3]);
}

// The title menu at `field`: the panel slid fully open (buffer lines 13 to
// 222 on their own screen lines, every other line the empty buffer line 0)
// in plane A over the map. Each side row's pieces are read from the frame
// (the colour at their squares' centres); then every pixel must be the
// model's: the panel's opaque pixels in their shown colours, its
// transparent ones (among them the text colour's ink, true black) the map
// at one scroll.
void check_menu_panel(const std::string& saves, uint64_t field) {
    Frame frame;
    if (!read_dump(saves, field, &frame)) return;
    constexpr uint32_t first_line = 13, last_line = 222;
    auto shown_index = [](uint32_t i) { return shown_colour(plane_A_clut(i)); };
    auto shown_at = [&](uint32_t x, uint32_t y) { return frame[size_t(map_first_row + y) * frame_width + 2 * x]; };
    const uint32_t centre = level_disc::menu_square_inset + level_disc::menu_square / 2;
    SidePieces sides;
    for (uint32_t r = 0; r < 16; r++) {
        const uint32_t y = frame_top + frame_side_step * (r + 1) + centre;
        const std::array<uint32_t, 4> left = {7, 6, 8, 9}, right = {11, 10, 12, 13};
        auto seen = [&](const std::array<uint32_t, 4>& pieces, uint32_t x, uint32_t* piece) {
            for (uint32_t p : pieces)
                if (shown_at(x + centre, y) == shown_index(level_disc::menu_icon_colour(1, p))) *piece = p;
            return *piece != 0;
        };
        if (!seen(left, frame_left, &sides.left[r]) ||
            !seen(right, frame_right_limit - frame_edge_step, &sides.right[r])) {
            fail("field " + std::to_string(field) + ": side row " + std::to_string(r) +
                 " of the menu panel shows none of its edge pieces");
            return;
        }
    }
    const PanelPicture panel = title_menu_panel(sides);
    if (shown_index(mmenu_highlight_colour) == shown_index(mmenu_panel_colour) ||
        shown_index(mmenu_underline_colour) == shown_index(mmenu_panel_colour) ||
        plane_A_clut(mmenu_panel_colour) == 0) {
        fail("the menu's highlight, underline and panel colours are not told apart on the disc");
        return;
    }
    // What each frame pixel should be: the panel's colour, or the map.
    std::vector<bool> covered(frame.size(), false);
    std::vector<int64_t> want(frame.size(), -1);
    std::vector<uint8_t> part(frame.size(), 0);
    for (uint32_t y = 0; y < map_view_lines; y++)
        for (uint32_t x = 0; x < map_view_width; x++) {
            const uint32_t line = y >= first_line && y <= last_line ? y : 0;
            const size_t p = size_t(line) * panel_stride + x;
            const uint32_t colour = plane_A_clut(panel.index[p]);
            for (uint32_t k = 0; k < 2; k++) {
                const size_t at = size_t(map_first_row + y) * frame_width + 2 * x + k;
                part[at] = panel.part[p];
                if (colour == 0) continue;
                covered[at] = true;
                want[at] = shown_colour(colour);
            }
        }
    // The panel's opaque pixels, part by part.
    std::vector<size_t> wrong_in(panel.part_names.size(), 0), pixels_in(panel.part_names.size(), 0);
    size_t first_wrong = frame.size();
    for (size_t at = 2 * size_t(frame_width); at < frame.size(); at++) {
        pixels_in[part[at]]++;
        if (covered[at] && int64_t(frame[at]) != want[at]) {
            wrong_in[part[at]]++;
            if (first_wrong == frame.size()) first_wrong = at;
        }
    }
    auto report = [&](size_t at, const char* what, int64_t expected) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "field %llu: the menu panel differs at (%zu, %zu) of the frame, %s of %s: %06X, %s %06llX",
                      static_cast<unsigned long long>(field), at % frame_width, at / frame_width, what,
                      panel.part_names[part[at]].c_str(), frame[at], expected < 0 ? "not the map's" : "expected",
                      static_cast<unsigned long long>(expected < 0 ? 0 : expected));
        fail(text);
    };
    if (first_wrong != frame.size()) {
        report(first_wrong, "an opaque pixel", want[first_wrong]);
        for (size_t n = 1; n < wrong_in.size(); n++)
            if (wrong_in[n])
                std::printf("  %s: %zu of %zu pixels wrong\n", panel.part_names[n].c_str(), wrong_in[n], pixels_in[n]);
        return;
    }
    // The transparent ones: the map, at one scroll, with the rest of the frame.
    auto find_map = [&](const std::vector<bool>& passed, std::array<int64_t, 256>* colours, uint32_t* at_x,
                        uint32_t* at_y) {
        for (uint32_t y = 0; y + map_view_lines <= vorn_world_map_height; y++)
            for (uint32_t x = 0; x + map_view_width <= vorn_world_map_width; x++)
                if (shows_map_at(frame, x, y, MapRect{}, colours, &passed)) {
                    *at_x = x, *at_y = y;
                    return true;
                }
        return false;
    };
    std::array<int64_t, 256> colour_of{};
    uint32_t sx = 0, sy = 0;
    if (!find_map(covered, &colour_of, &sx, &sy)) {
        // Where: the map as shown beside the panel's lines, then the first
        // transparent pixel on them that is not the map's colour.
        std::vector<bool> panel_lines_passed(frame.size(), false);
        const size_t from = size_t(map_first_row + first_line) * frame_width,
                     to = size_t(map_first_row + last_line + 1) * frame_width;
        for (size_t at = from; at < to; at++) panel_lines_passed[at] = true;
        if (!find_map(panel_lines_passed, &colour_of, &sx, &sy)) {
            fail("field " + std::to_string(field) + ": the frame shows the map at no scroll around the menu panel");
            return;
        }
        for (uint32_t y = first_line; y <= last_line; y++)
            for (uint32_t x = 0; x < map_view_width; x++)
                for (uint32_t k = 0; k < 2; k++) {
                    const size_t at = size_t(map_first_row + y) * frame_width + 2 * x + k;
                    const int64_t map = colour_of[map_byte((sy + y) * vorn_world_map_width + sx + x)];
                    if (!covered[at] && map >= 0 && int64_t(frame[at]) != map) {
                        report(at, "a transparent pixel", map);
                        return;
                    }
                }
        fail("field " + std::to_string(field) +
             ": the menu panel's transparent pixels do not show the map at any scroll");
        return;
    }
    std::printf("field %llu: the menu panel over the map at scroll (%u, %u), its background %06X, \"%s\" "
                "highlighted in %06X\n",
                static_cast<unsigned long long>(field), sx, sy, shown_index(mmenu_panel_colour),
                vorn_default_menu().start_text.c_str(), shown_index(mmenu_highlight_colour));
}

bool log_has(const std::string& log, const std::string& line, size_t* from) {
    const size_t at = log.find(line, *from);
    if (at == std::string::npos) return false;
    *from = at + line.size();
    return true;
}

// The options of a run, as a CMake list.
void print_args(uint64_t fields, const std::string& script, uint64_t dump_every, uint64_t dumps_from) {
    std::printf("--headless;--frames;%llu;--dump;%llu;--dump-from;%llu;--script;%s",
                static_cast<unsigned long long>(fields), static_cast<unsigned long long>(dump_every),
                static_cast<unsigned long long>(dumps_from), script.c_str());
}

// The phases' milestones in the log, in their order; the last one reached,
// and in *end where its line ends.
const char* check_milestones(const std::string& log, size_t* end = nullptr) {
    const char* reached = "nothing";
    size_t at = 0;
    for (const game_run::Milestone& m : game_run::milestones) {
        if (!log_has(log, m.log_line, &at)) {
            fail(std::string("no log line \"") + m.log_line + "\" after the phase '" + reached + "'");
            break;
        }
        reached = m.phase;
    }
    if (end) *end = at;
    return reached;
}

// The save's data part as this program models it from the game state it
// saves: the 32 experience bytes, the low bytes of items 0 to 20, rubies
// (item 21, big-endian), the low bytes of items 22 to 25; then the rest of
// save_area, which nothing in the run writes (the module's data there is
// zero), save_length (64, big-endian) and the menu's unavailable and
// highlight colours with a zero byte after each.
std::vector<uint8_t> model_data_part(const std::array<uint8_t, 32>& experiences,
                                     const std::array<uint16_t, 26>& items) {
    std::vector<uint8_t> part(experiences.begin(), experiences.end());
    for (uint32_t i = 0; i <= 20; i++) part.push_back(uint8_t(items[i]));
    part.push_back(uint8_t(items[21] >> 8));
    part.push_back(uint8_t(items[21]));
    for (uint32_t i = 22; i < 26; i++) part.push_back(uint8_t(items[i]));
    part.resize(90, 0);
    // save_length: 64, the data part's 98 bytes less 34.
    const uint32_t save_length = game_run::save_data_bytes - 34;
    for (uint32_t shift : {24u, 16u, 8u, 0u}) part.push_back(uint8_t(save_length >> shift));
    part.insert(part.end(), {mmenu_unavailable_colour, 0, mmenu_highlight_colour, 0});
    return part;
}

// What byte `at` of a save file with the owner and extra names packed into
// `first` and `second` bytes is.
std::string save_byte_place(size_t at, size_t first, size_t second) {
    if (at < 2) return "the check word";
    if (at < 8) return "the header's name and data offsets";
    if (at < 8 + first) return "the packed owner name";
    if (at < 8 + first + second) return "the packed extra name";
    const size_t k = at - 8 - first - second;
    std::string what = k < 32 ? "experience byte " + std::to_string(k)
                       : k < 53 ? "item " + std::to_string(k - 32)
                       : k < 55 ? "the rubies"
                       : k < 59 ? "item " + std::to_string(k - 55 + 22)
                       : k < 90 ? "save_area's unused tail"
                       : k < 94 ? "save_length"
                                : "the menu colours";
    return "data byte " + std::to_string(k) + " (" + what + ")";
}

constexpr uint32_t ruby_item = 21;   // the rubies' item number

// The rubies the striker's drop gives: the handler that the module's pickup
// table names for the drop's tool image.
uint16_t drop_rubies() {
    const int32_t handler = int32_t(pickup_table_base) + vorn_default_pickup_table()[game_disc::drop_image];
    if (handler == int32_t(pickup_ruby_at)) return 1;
    if (handler == int32_t(pickup_rubies5_at)) return 5;
    if (handler == int32_t(pickup_rubies10_at)) return 10;
    fail("the drop's pickup gives no rubies; the model knows only the ruby pickups");
    return 0;
}

// After the playfield, from `at` in the log: the map scrolled to area 11's
// hotspot; slot 1 written, the game's own exit before the field limit; the
// save file byte for byte against the model of a save file holding the
// state the run reached: the game disc's new-game items, the drop's rubies
// and the experience flag that taking the tool of area 11 marks.
void check_save(const std::string& saves, const std::string& log, size_t at, const char** reached) {
    check_map_opened_to(saves, game_run::map_field, vorn_game_area_tool);
    if (failures != 0) return;
    *reached = "the map after the playfield";
    for (const game_run::Milestone& m : game_run::save_milestones) {
        if (!log_has(log, m.log_line, &at)) {
            fail(std::string("no log line \"") + m.log_line + "\" after the phase '" + *reached + "'");
            return;
        }
        *reached = m.phase;
    }
    if (log.find(" fields, exiting") != std::string::npos) fail("the run reached its field limit");
    std::string file;
    if (!read_file(saves + "/" + game_run::save_file, &file)) {
        fail(std::string("no ") + game_run::save_file);
        return;
    }
    const std::array<uint8_t, 27> initial = vorn_game_start().initial_quantities;
    std::array<uint16_t, 26> items{};
    for (size_t i = 0; i < items.size(); i++) items[i] = initial[i];
    items[ruby_item] = uint16_t(items[ruby_item] + drop_rubies());
    // The area block of pick_up_perm_tool marks tool t's flag t + 128, as
    // a key's does; flag n is bit n % 8 of byte n / 8.
    std::array<uint8_t, 32> experiences = vorn_default_experiences();
    const uint32_t flag = key_flag_base + vorn_game_area_tool;
    experiences[flag / 8] = uint8_t(experiences[flag / 8] | 1u << (flag % 8));
    const std::string owner = vorn_nvr_owner_name;   // the module's name is slot 1's
    const std::string table = vorn_nvr_name_table;
    const std::vector<uint8_t> want =
        model_save_file(owner, vorn_nvr_extra_name, model_data_part(experiences, items), table);
    const size_t first = model_pack(owner, table).size(), second = model_pack(vorn_nvr_extra_name, table).size();
    const std::vector<uint8_t> got(file.begin(), file.end());
    if (got != want) {
        size_t k = 0;
        while (k < got.size() && k < want.size() && got[k] == want[k]) k++;
        if (k == got.size() || k == want.size())
            fail("the save file has " + std::to_string(got.size()) + " bytes; the model " +
                 std::to_string(want.size()));
        else
            fail("the save file differs from the model at byte " + std::to_string(k) + ", " +
                 save_byte_place(k, first, second) + ": " + std::to_string(got[k]) + ", expected " +
                 std::to_string(want[k]));
        return;
    }
    std::printf("the save file is the model's %zu bytes (rubies %u)\n", want.size(), unsigned(items[ruby_item]));
    *reached = "the save file";
}

// ---- the sound ----------------------------------------------------------------------

// The game run's WAV: each piece of the game's sound heard where the game
// plays it, no tone where the game plays none of it.
void check_sound(const std::string& wav) {
    std::vector<int32_t> frames;
    std::string error;
    if (!game_sound::read_wav(wav, &frames, &error)) {
        fail(error);
        return;
    }
    const game_sound::SoundReport report = game_sound::check_sound(frames, game_sound::game_run_pieces());
    for (const std::string& line : report.found) std::printf("the sound: %s\n", line.c_str());
    for (const std::string& line : report.failures) fail("the sound: " + line);
}

// ---- the restored game ----------------------------------------------------------

// The game state a save file holds: its experience bytes and items, decoded
// from the data part as model_data_part lays it out; false, with a failure,
// for a file too short for its header's data offset and data part.
struct SavedState {
    std::array<uint8_t, 32> experiences{};
    std::array<uint16_t, 26> items{};
};
bool read_saved_state(const std::string& saves, SavedState* state) {
    std::string file;
    if (!read_file(saves + "/" + game_run::save_file, &file)) {
        fail(std::string("no ") + game_run::save_file);
        return false;
    }
    const size_t data = file.size() >= 8 ? size_t(uint8_t(file[6])) << 8 | uint8_t(file[7]) : 0;
    if (data < 8 || data > file.size() || file.size() - data < game_run::save_data_bytes) {
        fail(std::string(game_run::save_file) + " is too short for its data part");
        return false;
    }
    auto byte = [&](size_t k) { return uint8_t(file[data + k]); };
    for (size_t k = 0; k < 32; k++) state->experiences[k] = byte(k);
    for (size_t i = 0; i <= 20; i++) state->items[i] = byte(32 + i);
    state->items[21] = uint16_t(byte(53) << 8 | byte(54));
    for (size_t i = 22; i < 26; i++) state->items[i] = byte(55 + i - 22);
    return true;
}

// The area the game disc's permanent tool opens: tool t's pick-up opens area
// t and marks experience t + 128, which a load turns back into the open area
// (areas first_area to first_area + 11).
constexpr uint32_t game_area = vorn_game_area_tool;
constexpr uint32_t area_experience(uint32_t area) { return area + 128; }

bool has_experience(const SavedState& state, uint32_t n) { return (state.experiences[n / 8] >> (n % 8) & 1) != 0; }

// The area flags after the load: the disc's initial flags, then each area
// whose experience the save holds opened at its hotspot.
std::array<uint8_t, 16> loaded_area_flags(const SavedState& state) {
    std::array<uint8_t, 16> flags = vorn_default_initial_area_flags();
    for (uint32_t k = 0; k < area_hotspot_index.size(); k++)
        if (has_experience(state, area_experience(first_area + k))) flags[area_hotspot_index[k]] = 1;
    return flags;
}

// The subscreen's list as fill_tool_list builds it from the items.
std::vector<uint32_t> tool_list_of(const std::array<uint16_t, 26>& q) {
    std::vector<uint32_t> list;
    const uint32_t lamp = q[2] ? 2 : q[1] ? 1 : 0;
    for (uint32_t item : {8u, 7u, 6u, 5u, 9u, 4u, lamp, 3u, 10u, q[11] ? 11u : 12u})
        if (q[item] != 0) list.push_back(item);
    return list;
}

// my_sprintf's field of `width` characters: the number right-aligned.
std::string right_aligned(uint32_t value, size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// font_draw's pixel value, and a glyph's width with the pixel after it.
constexpr uint8_t font_ink = 7;
constexpr uint32_t glyph_advance = level_disc::menu_glyph_width + 1;

// The open subscreen at `field`, drawn from the items the save holds: in each
// of the left column's five entries the listed item's icon, and in its count
// box only the ink of the count draw_item_quantity draws (items 5 to 8, in
// the block's font: a character's ink one row of its glyph), nothing where
// it draws none. The dump's row r shows subscreen line r + 6 (the subscreen's
// lines 8 on, below the two black rows), column x subscreen column x / 2.
void check_subscreen_counts(const std::string& saves, uint64_t field, const SavedState& state) {
    Frame frame;
    if (!read_dump(saves, field, &frame)) return;
    auto shown = [&](uint32_t x, uint32_t y, uint32_t k) { return frame[size_t(y - 6) * frame_width + 2 * x + k]; };
    const uint32_t ink = shown_colour(level_disc::plane_A_colour(font_ink));
    const std::vector<uint32_t> list = tool_list_of(state.items);
    const std::string at = "field " + std::to_string(field) + ": ";
    size_t counts = 0;
    for (uint32_t i = 0; i < 5; i++) {
        const uint32_t item = i < list.size() ? list[i] : 99;
        const std::string entry =
            "entry " + std::to_string(i) + (item == 99 ? "" : " (item " + std::to_string(item) + ")");
        if (item != 99) {
            // The icon's square: its first and last pixels.
            const uint32_t want = shown_colour(level_disc::plane_A_colour(level_disc::menu_icon_colour(0, item)));
            const uint32_t x = list_left_x + level_disc::menu_square_inset,
                           y = list_top_y + list_row * i + level_disc::menu_square_inset,
                           last = level_disc::menu_square - 1;
            if (shown(x, y, 0) != want || shown(x + last, y + last, 1) != want)
                fail(at + entry + " does not show its icon");
        }
        const std::string text = item >= 5 && item <= 8 ? right_aligned(state.items[item], 3) : "";
        size_t wrong = 0, inked = 0;
        for (uint32_t c = 0; c < 3; c++) {
            const int row = c < text.size() ? level_disc::menu_glyph_row(text[c]) : -1;
            for (uint32_t dy = 0; dy < font_glyph_height; dy++)
                for (uint32_t dx = 0; dx < glyph_advance; dx++)
                    for (uint32_t k = 0; k < 2; k++) {
                        const bool want = int(dy) == row && dx < level_disc::menu_glyph_width;
                        const bool is =
                            shown(count_x + glyph_advance * c + dx, count_top_y + list_row * i + dy, k) == ink;
                        if (want != is) wrong++;
                        if (want) inked++;
                    }
        }
        if (wrong != 0)
            fail(at + entry + "'s count box is not \"" + text + "\" in the font (" + std::to_string(wrong) +
                 " pixels wrong)");
        if (inked != 0) counts++;
    }
    if (counts == 0) fail(at + "the save lists no item the subscreen counts (items 5 to 8): nothing to compare");
    else if (failures == 0)
        std::printf("%sthe subscreen's %zu listed tools, %zu counts from the save\n", at.c_str(), list.size(), counts);
}

// The load run: the menu reached, then slot 1's file opened by the load
// (the start-up's look at the slots comes before the menu); on the map
// hotspot 3's label shown exactly when the save opened its area; in the
// subscreen the saved item counts.
int check_load(const std::string& saves, const std::string& log) {
    size_t at = 0;
    const char* reached = check_milestones(log, &at);
    const std::string open = "I$Open '/nvr/vorn1.nvri' mode 3 -> ";
    if (failures == 0) {
        if (!log_has(log, open, &at) || at >= log.size() || log[at] == '-')
            fail("slot 1's file was not opened by the load");
        else
            reached = "the load";
    }
    SavedState state;
    if (failures == 0 && read_saved_state(saves, &state)) {
        const uint32_t hotspot = area_hotspot_index[game_area - first_area];
        const bool open_area = loaded_area_flags(state)[hotspot] != 0;
        std::printf("the save holds area %u %s\n", game_area, open_area ? "open" : "closed");
        check_hotspot_label(saves, game_run::load_label_field, hotspot, open_area);
        if (failures == 0) reached = "the map";
        check_subscreen_counts(saves, game_run::load_subscreen_field, state);
        if (failures == 0) reached = "the subscreen";
    }
    std::printf("reached: %s\n", reached);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (argc == 2 && mode == "--args") {
        print_args(game_run::fields, game_run::script_text(game_run::presses), game_run::dump_every,
                   game_run::dumps_from);
        return 0;
    }
    if (argc == 2 && mode == "--load-args") {
        print_args(game_run::load_fields, game_run::load_script, game_run::load_dump_every, game_run::load_dumps_from);
        return 0;
    }
    const bool load = mode == "--load";
    if (argc != 3) {
        std::fprintf(stderr, "usage: qarvex_game_check SAVES WAV | --load SAVES | --args | --load-args\n");
        return 2;
    }
    const std::string saves = argv[load ? 2 : 1];
    std::string log;
    if (!read_file(saves + "/recomp.log", &log)) {
        fail("no recomp.log in " + saves);
        return 1;
    }
    if (log.find("FATAL") != std::string::npos) fail("the log reports a fatal error");
    if (load) return check_load(saves, log);

    size_t at = 0;
    const char* reached = check_milestones(log, &at);

    // The title at its working level.
    if (failures == 0) {
        check_title(saves, game_run::title_field);
        if (failures == 0) reached = "the title's level";
    }
    // The title menu's panel, fully open over the map.
    if (failures == 0) {
        check_menu_panel(saves, game_run::menu_field);
        if (failures == 0) reached = "the menu's panel";
    }
    // The overworld: the label's place in view before the pointer reaches
    // area 5's hotspot, then the label shown with the pointer on it.
    if (failures == 0) {
        check_label(saves, game_run::before_label_field, level_disc::pf, false);
        check_label(saves, game_run::label_field, level_disc::pf, true);
        if (failures == 0) reached = "the label";
    }

    // The playfield: the hero at the entry's place before the walk, and
    // further right after it.
    Frame before, after;
    if (failures == 0 && read_dump(saves, game_run::playfield_field, &before) &&
        read_dump(saves, game_run::walked_field, &after)) {
        const HeroSeen a = find_hero(before), b = find_hero(after);
        if (!a.found) {
            fail("field " + std::to_string(game_run::playfield_field) + " is not the playfield with the hero");
        } else {
            reached = "playfield";
            const int32_t want_sx = walk_level::start_x() - int32_t(walk_level::view_x_cells) - hero_reference_right;
            if (a.scroll != walk_level::scroll_x || a.sx != want_sx)
                fail("the hero enters at scroll " + std::to_string(a.scroll) + ", slot x " + std::to_string(a.sx) +
                     "; expected " + std::to_string(walk_level::scroll_x) + ", " + std::to_string(want_sx));
        }
        if (!b.found) {
            fail("field " + std::to_string(game_run::walked_field) + " is not the playfield with the hero");
        } else if (a.found) {
            const int32_t moved = (int32_t(b.scroll) + 4 * b.sx) - (int32_t(a.scroll) + 4 * a.sx);
            if (moved <= 0 || b.sy != a.sy)
                fail("the walk moved the hero by " + std::to_string(moved) + " columns and " +
                     std::to_string(b.sy - a.sy) + " rows; expected to the right on his floor");
            else {
                reached = "the walk";
                std::printf("the hero walked %d columns\n", moved);
            }
        }
    }
    // The combat after the walk, then the way back to the map, the save and
    // the quit.
    if (failures == 0) check_combat(saves, &reached);
    if (failures == 0) check_save(saves, log, at, &reached);
    // The sound, over the whole run.
    if (failures == 0) {
        check_sound(argv[2]);
        if (failures == 0) reached = "the sound";
    }
    // The last field the run dumped, for a run that stopped short.
    uint64_t last_dump = 0;
    for (uint64_t f = game_run::dumps_from; f <= game_run::fields; f += game_run::dump_every) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06llu.bmp", static_cast<unsigned long long>(f));
        if (std::ifstream(saves + name)) last_dump = f;
    }
    std::printf("reached: %s; the last frame dump: field %llu\n", reached, static_cast<unsigned long long>(last_dump));
    return failures ? 1 : 0;
}
