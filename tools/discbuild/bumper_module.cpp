#include "tools/discbuild/bumper_module.h"

#include <cstdio>
#include <cstring>

namespace {

// Data-area offsets (A6 offset + 0x8000) of the globals the module's
// initialised data set.
constexpr uint32_t data_bytes = 1480;   // up to the first byte above the globals
constexpr uint32_t d_data_module_name = 0x8000 - 31514;
constexpr uint32_t d_state = 0x8000 - 31498;
constexpr uint32_t d_fade_first = 0x8000 - 31478;
constexpr uint32_t d_csd_path_name = 0x8000 - 31450;
constexpr uint32_t d_heap_base = 0x8000 - 31446;
constexpr uint32_t d_heap_unit_size = 0x8000 - 31426;
constexpr uint32_t d_char_class = 0x8000 - 31421;

// Image addresses of the texts and tables the routines read.
constexpr uint32_t overflow_text_at = 0x0e01f8;
constexpr uint32_t error_line_at = 0x0e0212;
constexpr uint32_t separator_at = 0x0e0238;
constexpr uint32_t trap_module_at = 0x0e023f;
constexpr uint32_t fade_switch_at = 0x0e0b10;
constexpr uint32_t intro_file_at = 0x0e1012;
constexpr uint32_t item_names_at[4] = {0x0e101d, 0x0e1023, 0x0e1029, 0x0e1035};
constexpr uint32_t csd_path_at = 0x0e2c00;
constexpr uint32_t params_name_at = 0x0e2c10;
constexpr uint32_t image_end = 0x0e2c30;

// The header block's item names: colour count, colour table, frame sizes, frame count.
constexpr const char* item_names[4] = {"COLN", "COLS", "FSIZ", "FRMC"};

void put8(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at >= b.size()) b.resize(at + 1, 0);
    b[at] = uint8_t(v);
}
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put8(b, at, v >> 8);
    put8(b, at + 1, v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v);
}
void put_text(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) put8(b, at + i, uint8_t(s[i]));
    put8(b, at + s.size(), 0);
}

uint32_t crc_byte(uint32_t crc, uint8_t byte) {
    crc ^= uint32_t(byte) << 16;
    for (int i = 0; i < 8; i++) {
        crc <<= 1;
        if (crc & 0x1000000) crc ^= 0x800063;
    }
    return crc & 0xFFFFFF;
}

// Name, size, header parity and CRC of a module whose other header fields are set.
void finish_module(std::vector<uint8_t>& m, const std::string& name) {
    const uint32_t name_offset = uint32_t(m.size());
    for (char c : name) m.push_back(uint8_t(c));
    m.push_back(0);
    while ((m.size() + 3) % 4 != 0) m.push_back(0);
    put16(m, 0x00, 0x4AFC);
    put16(m, 0x02, 1);
    put32(m, 0x04, uint32_t(m.size()) + 3);
    put32(m, 0x0C, name_offset);
    put16(m, 0x10, 0x0555);
    put16(m, 0x16, 1);
    uint32_t parity = 0;
    for (size_t i = 0; i < 0x2E; i += 2) parity ^= uint32_t(m[i] << 8 | m[i + 1]);
    put16(m, 0x2E, ~parity & 0xFFFF);
    uint32_t crc = 0xFFFFFF;
    for (uint8_t b : m) crc = crc_byte(crc, b);
    crc = ~crc & 0xFFFFFF;
    m.push_back(uint8_t(crc >> 16));
    m.push_back(uint8_t(crc >> 8));
    m.push_back(uint8_t(crc));
}

// The character classes: white space 0x10, digits 0x08, lower 0x04, upper 0x02.
uint8_t char_class(uint32_t c) {
    uint8_t bits = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') bits |= 0x10;
    if (c >= '0' && c <= '9') bits |= 0x08;
    if (c >= 'a' && c <= 'z') bits |= 0x04;
    if (c >= 'A' && c <= 'Z') bits |= 0x02;
    return bits;
}

constexpr uint32_t form2_bytes = 2324;

}  // namespace

const BumperManifestRow bumper_manifest[] = {
    {bumper_image_address, "overflow_text", overflow_text_at, 0, "bumper_stack_check: the overflow line on path 2"},
    {bumper_image_address, "error_line", error_line_at, 0, "the start-up's error path: its first line"},
    {bumper_image_address, "separator", separator_at, 0, "the start-up's error path: around the cause"},
    {bumper_image_address, "trap_module_name", trap_module_at, 0, "bumper_trap_handler: F$TLink of trap 15"},
    {bumper_image_address, "fade_switch", fade_switch_at, 8, "bumper_fade: the set-up offsets of states 2 to 5"},
    {bumper_image_address, "intro_file_name", intro_file_at, 0, "bumper_play_intro: the real-time file"},
    {bumper_image_address, "colour_count_name", item_names_at[0], 0, "bumper_play_setup: item N"},
    {bumper_image_address, "colour_table_name", item_names_at[1], 0, "bumper_play_setup: the colour loads"},
    {bumper_image_address, "frame_sizes_name", item_names_at[2], 0, "bumper_play_setup: sectors per frame"},
    {bumper_image_address, "frame_count_name", item_names_at[3], 0, "bumper_play_setup: the frame count"},
    {bumper_image_address, "csd_path", csd_path_at, 0, "bumper_csd_devname: the CSD file, via bumper_csd_path_name"},
    {bumper_image_address, "params_module_name", params_name_at, 0, "bumper_main: via bumper_data_module_name"},
    {bumper_data_field, "bumper_data_module_name", d_data_module_name, 4, "bumper_main: the data module's name"},
    {bumper_data_field, "bumper_state", d_state, 4, "the player: 1 (setup) at start"},
    {bumper_data_field, "bumper_fade_first", d_fade_first, 4, "bumper_fade: arms the set-up"},
    {bumper_data_field, "bumper_csd_path_name", d_csd_path_name, 4, "bumper_csd_devname"},
    {bumper_data_field, "bumper_heap_base", d_heap_base, 8, "the heap: the circle's head record, a circle of one"},
    {bumper_data_field, "bumper_heap_unit_size", d_heap_unit_size, 4, "the heap: the preset unit count"},
    {bumper_data_field, "bumper_char_class", d_char_class, 128, "strtol and atoi: the class bits"},
};
const uint32_t bumper_manifest_count = sizeof bumper_manifest / sizeof bumper_manifest[0];

const BumperManifestRow* bumper_manifest_row(const char* name) {
    for (uint32_t i = 0; i < bumper_manifest_count; i++)
        if (std::strcmp(bumper_manifest[i].name, name) == 0) return &bumper_manifest[i];
    return nullptr;
}

std::vector<uint8_t> discbuild_bumper_modules(const BumperPlan& plan) {
    const uint32_t base = bumper_image_address_base;
    std::vector<uint8_t> m(image_end - base, 0);
    put_text(m, overflow_text_at - base, "**** STACK OVERFLOW ****\r");
    put_text(m, error_line_at - base, "cdi_bumper: cannot start\r");
    put_text(m, separator_at - base, "**");
    put_text(m, trap_module_at - base, "math");
    for (size_t i = 0; i < plan.fade_switch.size() && i < 4; i++)
        put16(m, fade_switch_at - base + 2 * i, uint16_t(plan.fade_switch[i]));
    put_text(m, intro_file_at - base, plan.intro_file.substr(0, 10));
    for (int i = 0; i < 4; i++) put_text(m, item_names_at[i] - base, item_names[i]);
    put_text(m, csd_path_at - base, plan.csd_path.substr(0, 15));
    put_text(m, params_name_at - base, plan.params_name.substr(0, 31));

    // M$IData: the globals from the data area's start.
    std::vector<uint8_t> data(data_bytes, 0);
    put32(data, d_data_module_name, params_name_at - base);   // relocated by the module address
    put32(data, d_state, uint32_t(plan.state));
    put32(data, d_fade_first, plan.fade_first);
    put32(data, d_csd_path_name, csd_path_at - base);
    put32(data, d_heap_base, d_heap_base);   // relocated by the data area's address
    put32(data, d_heap_base + 4, 0);
    put32(data, d_heap_unit_size, plan.heap_unit_size);
    for (uint32_t c = 0; c < 128; c++) put8(data, d_char_class + c, char_class(c));
    data.resize(data_bytes);
    const uint32_t idata_offset = uint32_t(m.size());
    put32(m, idata_offset, 0);
    put32(m, idata_offset + 4, uint32_t(data.size()));
    m.insert(m.end(), data.begin(), data.end());
    if (m.size() & 1) m.push_back(0);

    // M$IRefs: the code references, then the data references.
    const uint32_t irefs_offset = uint32_t(m.size());
    auto group = [&](std::vector<uint32_t> offsets) {
        size_t at = m.size();
        put16(m, at, 0);
        put16(m, at + 2, uint32_t(offsets.size()));
        for (size_t i = 0; i < offsets.size(); i++) put16(m, at + 4 + 2 * i, offsets[i]);
        put32(m, m.size(), 0);
    };
    group({d_data_module_name, d_csd_path_name});
    group({d_heap_base});

    put8(m, 0x12, 1);   // program
    put8(m, 0x13, 1);   // 68000 object code
    put8(m, 0x14, plan.attr);
    put8(m, 0x15, 0);
    put32(m, 0x30, bumper_exec_address - base);
    put32(m, 0x38, plan.mem);
    put32(m, 0x3C, plan.stack);
    put32(m, 0x40, idata_offset);
    put32(m, 0x44, irefs_offset);
    finish_module(m, plan.name);

    // The parameter data module: a 64-byte record at its execution offset.
    std::vector<uint8_t> p(0x48 + 64, 0);
    put8(p, 0x12, 4);   // data
    put8(p, 0x13, 0);
    put8(p, 0x14, 0x80);
    put32(p, 0x30, 0x48);
    finish_module(p, plan.params_name);

    while (m.size() % 4 != 0) m.push_back(0);
    m.insert(m.end(), p.begin(), p.end());
    return m;
}

uint32_t bumper_intro_colour(uint32_t k) {
    const uint32_t rgb = ((k * 37u) & 0xFF) << 16 | ((k * 91u + 40) & 0xFF) << 8 | ((k * 53u + 7) & 0xFF);
    return (0x80u + (k & 63)) << 24 | rgb;
}

std::vector<uint8_t> bumper_intro_header(const BumperIntroPlan& plan) {
    std::vector<uint8_t> b(form2_bytes, 0);
    const uint32_t n = plan.header_item_missing ? 3 : 4;
    // Directory in name order: COLN, COLS, FRMC, FSIZ; names at 56, data from 80.
    const char* sorted[4] = {"COLN", "COLS", "FRMC", "FSIZ"};
    const uint32_t frames = uint32_t(plan.frame_sizes.size());
    const uint32_t data_at[4] = {80, 84, 84 + 4 * plan.colours, 88 + 4 * plan.colours};
    put32(b, 0, 0xBABEFACE);
    put32(b, 4, n);
    put32(b, 8, 0);
    put32(b, 12, 1);
    for (uint32_t i = 0, e = 0; i < 4; i++) {
        if (plan.header_item_missing && std::strcmp(sorted[i], "FSIZ") == 0) continue;
        put32(b, 16 + 10 * e, 56 + 6 * i);
        put32(b, 16 + 10 * e + 4, data_at[i]);
        put_text(b, 56 + 6 * i, sorted[i]);
        e++;
    }
    put32(b, data_at[0], plan.colours);
    for (uint32_t k = 0; k < plan.colours; k++) put32(b, data_at[1] + 4 * k, bumper_intro_colour(k));
    put32(b, data_at[2], frames);
    for (uint32_t f = 0; f < frames; f++) put32(b, data_at[3] + 4 * f, plan.frame_sizes[f]);
    b.resize(form2_bytes);
    return b;
}

std::vector<uint8_t> bumper_intro_frame(const BumperIntroPlan& plan, uint32_t frame) {
    // Every line one run of the frame's colour to the end of the line.
    std::vector<uint8_t> b(size_t(plan.frame_sizes.at(frame)) * form2_bytes, 0);
    for (uint32_t line = 0; line < 240 && 2 * line + 1 < b.size(); line++) {
        b[2 * line] = uint8_t(0x80 | (plan.frame_colours.at(frame) & 0x7F));
        b[2 * line + 1] = 0;
    }
    return b;
}

std::vector<uint8_t> bumper_intro_backdrop(const BumperIntroPlan& plan) {
    return std::vector<uint8_t>(size_t(plan.backdrop_sectors) * form2_bytes, 0);
}

std::string bumper_intro_description(const BumperIntroPlan& plan, const std::string& prefix) {
    uint32_t frame_sectors = 0;
    for (uint32_t s : plan.frame_sizes) frame_sectors += s;
    std::string d = "rtfile " + std::string(bumper_intro_file_name) + "\n";
    d += "  sectors " + std::to_string(plan.backdrop_sectors) + " ch 16 sm video+form2 include " + prefix +
         "backdrop.bin\n";
    d += "  record 1 ch 16 sm data+form2 include " + prefix + "header.bin\n";
    d += "  sectors " + std::to_string(frame_sectors) + " ch 15 sm video+form2 include " + prefix + "frames.bin\n";
    if (plan.tail_sectors > 1) d += "  sectors " + std::to_string(plan.tail_sectors - 1) + " ch 0 sm data+form2\n";
    d += "  record 1 ch 0 sm data+form2+eof\n";
    d += "end\n";
    return d;
}

bool write_bumper_intro_files(const BumperIntroPlan& plan, const std::string& folder, const std::string& prefix) {
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen((folder + "/" + prefix + name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    };
    std::vector<uint8_t> frames;
    for (uint32_t f = 0; f < plan.frame_sizes.size(); f++) {
        std::vector<uint8_t> one = bumper_intro_frame(plan, f);
        frames.insert(frames.end(), one.begin(), one.end());
    }
    return write("backdrop.bin", bumper_intro_backdrop(plan)) && write("header.bin", bumper_intro_header(plan)) &&
           write("frames.bin", frames);
}
