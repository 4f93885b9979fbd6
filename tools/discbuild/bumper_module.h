// The synthetic intro program "cdi_bumper" for tests: an OS-9 program module
// placed at 0x0e0000 whose image holds the texts, names and switch words the
// intro program's native routines read, whose initialised data give its
// globals their start values, and behind it in the same file the parameter
// data module that carries the record the game fills. Also the intro's
// real-time file: a header record (backdrop and header block) and an
// animation record of run-length frames. The real values are on the
// player's disc; this module proves the routines.
//
// bumper_manifest lists every module-image address and data-area field the
// native code reads; the module is authored from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum BumperManifestKind : int { bumper_image_address, bumper_data_field };

struct BumperManifestRow {
    BumperManifestKind kind;
    const char* name;
    uint32_t where;   // guest address in the image, or data-area offset (A6 offset + 0x8000)
    uint32_t width;   // bytes read (0: a text up to its terminator)
    const char* use;
};
extern const BumperManifestRow bumper_manifest[];
extern const uint32_t bumper_manifest_count;
const BumperManifestRow* bumper_manifest_row(const char* name);

inline constexpr uint32_t bumper_image_address_base = 0x0e0000;
inline constexpr uint32_t bumper_exec_address = 0x0e0054;
inline constexpr const char* bumper_intro_file_name = "intro.rtf";
inline constexpr const char* bumper_default_params_name = "bmp_params";

struct BumperPlan {
    std::string name = "cdi_bumper";
    std::string params_name = bumper_default_params_name;
    uint32_t mem = 0x1000;     // M$Mem: the globals (1,480 bytes) and the stack
    uint32_t stack = 0x1000;   // M$Stack
    uint8_t attr = 0x80;
    std::string intro_file = bumper_intro_file_name;
    int32_t state = 1;         // bumper_state at start
    uint32_t fade_first = 1;
    uint32_t heap_unit_size = 64;
    std::string csd_path = "/nvr/csd";
    // The fade's switch words: offsets from 0x0e0b10 of the set-ups of states 2 to 5.
    std::vector<int16_t> fade_switch = {-100, -82, -82, -34};
};

// The module file's bytes: cdi_bumper (to be loaded at 0x0e0000) and the
// parameter data module behind it, whose record (64 bytes) starts at its
// execution offset.
std::vector<uint8_t> discbuild_bumper_modules(const BumperPlan& plan);

// The intro's real-time file.
struct BumperIntroPlan {
    uint32_t backdrop_sectors = 40;             // header record, video channel 16
    std::vector<uint32_t> frame_sizes = {1, 2, 1, 3, 1, 2};   // sectors per frame, video channel 15
    std::vector<uint8_t> frame_colours = {5, 9, 17, 33, 65, 100};   // each frame fills its lines with one index
    uint32_t colours = 128;                     // colour-load instructions in the header block
    uint32_t tail_sectors = 260;                // channel 0 after the last frame, before the end
    bool header_item_missing = false;           // leave out the frame-size item
};

// The header block (one form-2 sector's data), a frame's bytes, the
// backdrop's bytes, and the colour-load instruction k of the header block.
std::vector<uint8_t> bumper_intro_header(const BumperIntroPlan& plan);
std::vector<uint8_t> bumper_intro_frame(const BumperIntroPlan& plan, uint32_t frame);
std::vector<uint8_t> bumper_intro_backdrop(const BumperIntroPlan& plan);
uint32_t bumper_intro_colour(uint32_t k);

// The rtfile statement of the intro's file, reading its sector data from
// host files named `prefix` + "backdrop.bin", "header.bin", "frames.bin",
// which write_bumper_intro_files writes into `folder` under that prefix.
std::string bumper_intro_description(const BumperIntroPlan& plan, const std::string& prefix);
bool write_bumper_intro_files(const BumperIntroPlan& plan, const std::string& folder, const std::string& prefix);
