// qarvex_game_check SAVES: checks one scripted run of the synthetic game disc
// (game_run.cmake) from its saves folder: the log's milestones of each phase
// in their order, the title's frame dump at its ICF level, the overworld's
// frame dumps against the disc's map and label images (area 5's label
// absent, then shown with the pointer on its hotspot) and the playfield's
// frame dumps against this program's own model of playfield 5 (the level
// image under the view, the hero's image at his slot). It prints the last phase the run reached; any failure ends with
// status 1 and says what was expected. "qarvex_game_check --args" prints the
// run's options. With --save and --load it checks the save run (slot 1
// saved from the pause menu, then the quit; the save file byte for byte
// against this program's model of it) and the load run after it on the same
// saves folder (the restored game in its frame dumps: area 11's label on the
// map shown exactly when the save holds the area open, the subscreen's counts
// those of the saved items); --save-args and --load-args print their options.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/font.h"
#include "game/core/rle_sprites.h"
#include "game/hero/hero_setup.h"
#include "game/items/keys.h"
#include "game/items/subscreen.h"
#include "game/overworld/main_menu.h"
#include "runtime/cdi/video.h"
#include "tests/e2e_game/game_disc.h"
#include "tests/e2e_game/game_run_plan.h"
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
// field, never within one), outside `skip` and the cursor's pixels; the
// colours seen go into colour_of (-1: not seen).
bool shows_map_at(const Frame& frame, uint32_t sx, uint32_t sy, const MapRect& skip,
                  std::array<int64_t, 256>* colour_of) {
    colour_of->fill(-1);
    for (uint32_t y = 0; y < map_view_lines; y++)
        for (uint32_t x = 0; x < map_view_width; x++) {
            const uint32_t mx = sx + x, my = sy + y;
            if (skip.holds(mx, my)) continue;
            const uint8_t b = map_byte(my * vorn_world_map_width + mx);
            for (uint32_t k = 0; k < 2; k++) {
                const uint32_t c = frame[size_t(map_first_row + y) * frame_width + 2 * x + k];
                if (c == cursor_colour) continue;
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

bool log_has(const std::string& log, const std::string& line, size_t* from) {
    const size_t at = log.find(line, *from);
    if (at == std::string::npos) return false;
    *from = at + line.size();
    return true;
}

// The options of a run, as a CMake list.
void print_args(uint64_t fields, const char* script, bool dumps, uint64_t dump_every = game_run::dump_every,
                uint64_t dumps_from = game_run::dumps_from) {
    std::printf("--headless;--frames;%llu;", static_cast<unsigned long long>(fields));
    if (dumps)
        std::printf("--dump;%llu;--dump-from;%llu;", static_cast<unsigned long long>(dump_every),
                    static_cast<unsigned long long>(dumps_from));
    std::printf("--script;%s", script);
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

// The save run: the menu reached, slot 1 written, the game's own exit; the
// save file byte for byte against the model of a save file holding the
// state of a new game (its items the game disc's new-game quantities, no
// experience), as the run saves before any playfield.
int check_save(const std::string& saves, const std::string& log) {
    size_t at = 0;
    const char* reached = check_milestones(log, &at);
    if (failures == 0 && log_has(log, "I$Create '/nvr/vorn1.nvri'", &at)) reached = "the save";
    else if (failures == 0) fail("slot 1's file was never created");
    if (failures == 0 && log_has(log, "F$Exit(0)", &at)) reached = "the quit";
    else if (failures == 0) fail("the game did not end itself after the save");
    if (log.find(" fields, exiting") != std::string::npos) fail("the run reached its field limit");
    std::string file;
    if (!read_file(saves + "/" + game_run::save_file, &file)) {
        fail(std::string("no ") + game_run::save_file);
    } else {
        const std::array<uint8_t, 27> initial = vorn_game_start().initial_quantities;
        std::array<uint16_t, 26> items{};
        for (size_t i = 0; i < items.size(); i++) items[i] = initial[i];
        const std::array<uint8_t, 32> experiences{};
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
        } else {
            std::printf("the save file is the model's %zu bytes\n", want.size());
        }
    }
    std::printf("reached: %s\n", reached);
    return failures ? 1 : 0;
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
    if (argc == 2 && (mode == "--args" || mode == "--save-args" || mode == "--load-args")) {
        if (mode == "--args") print_args(game_run::fields, game_run::script, true);
        if (mode == "--save-args") print_args(game_run::save_fields, game_run::save_script, false);
        if (mode == "--load-args")
            print_args(game_run::load_fields, game_run::load_script, true, game_run::load_dump_every,
                       game_run::load_dumps_from);
        return 0;
    }
    const bool save = mode == "--save", load = mode == "--load";
    if (argc != ((save || load) ? 3 : 2)) {
        std::fprintf(stderr, "usage: qarvex_game_check [--save | --load] SAVES | --args | --save-args | --load-args\n");
        return 2;
    }
    const std::string saves = argv[argc - 1];
    std::string log;
    if (!read_file(saves + "/recomp.log", &log)) {
        fail("no recomp.log in " + saves);
        return 1;
    }
    if (log.find("FATAL") != std::string::npos) fail("the log reports a fatal error");
    if (save) return check_save(saves, log);
    if (load) return check_load(saves, log);

    const char* reached = check_milestones(log);

    // The title at its working level.
    if (failures == 0) {
        check_title(saves, game_run::title_field);
        if (failures == 0) reached = "the title's level";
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
