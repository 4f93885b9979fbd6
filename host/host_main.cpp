#include "host/host_main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/disc_search.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "host/save_state.h"
#include "host/settings.h"
#include "host/sound.h"
#include "host/update.h"
#include "host/window.h"
#include "host/wiring.h"
#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"
#include "runtime/power_on.h"

static const char no_image_message[] =
    "Could not find the Gloamhold disc image.\n\nRun the game again and choose the .cue or .bin file, put it in a "
    "'rom' folder next to the program, or pass its path as an argument.";

// find_disc_image of a path, with a log line saying why it names no image.
static bool image_at(const char* path, const char* what, char* image, int32_t size) {
    char reason[disc_path_capacity * 3];
    if (check_disc_image(path, image, size, reason, int32_t(sizeof reason)) == 0) return true;
    log_message(1, "%s is no disc image: %s", what, reason);
    return false;
}

// The dialog, until the user picks an image or cancels.
static void choose_until_image(char* image, char* named, int32_t size) {
    char chosen[disc_path_capacity];
    for (;;) {
        if (choose_disc_image(chosen, int32_t(sizeof chosen)) != 0) fatal_error("%s", no_image_message);
        if (image_at(chosen, "the file chosen", image, size)) {
            std::snprintf(named, size_t(size), "%s", chosen);
            ini_write_rom(chosen);
            return;
        }
        platform.message_box("Gloamhold", "That file is not a CD-i disc image (.cue or raw .bin).",
                             message_icon_warning);
    }
}

// The image into `image` and, in `named`, the path that named it (a cue
// sheet's, or the image's own).
static void locate_disc_image(const char* path_argument, char* image, char* named, int32_t size) {
    named[0] = 0;
    if (path_argument) {
        if (image_at(path_argument, "the path given", image, size)) {
            std::snprintf(named, size_t(size), "%s", path_argument);
            return;
        }
        fatal_error("%s", no_image_message);
    }
    char remembered[disc_path_capacity];
    if (ini_read_rom(remembered, int32_t(sizeof remembered)) == 0 &&
        image_at(remembered, "the image remembered in qarvex.ini", image, size)) {
        std::snprintf(named, size_t(size), "%s", remembered);
        return;
    }
    if (find_disc_image(nullptr, image, size) == 0) return;
    log_message(1, "no disc image (a .bin with the CD-i label) in the folders searched:");
    for (const std::string& folder : automatic_search_folders()) log_message(1, "  %s", folder.c_str());
    if (host_options.headless) fatal_error("%s", no_image_message);
    choose_until_image(image, named, size);
}

static void load_main_game_module() {
    const DiscFileEntry* entry = disc_find_file("cdi_vorn");
    if (!entry) fatal_error("cdi_vorn not found on disc");
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // The size is the disc's word: checked before anything is read.
    if (entry->size > main_module_capacity)
        fatal_error("main module of %x bytes does not fit at %06x", entry->size, main_module_address);
    if (disc_read_file(entry, main_module_capacity, &bytes, &size) != 0 || (!bytes && size != 0)) {
        delete[] bytes;
        fatal_error("cdi_vorn not found on disc");
    }
    load_main_module(bytes, size);
    delete[] bytes;
}

// The window and presenter. A window that cannot be created would leave a
// run that nothing can ever reach: a fatal start-up error instead.
static int32_t open_window() {
    if (host_init() != 0) fatal_error("the game window could not be created");
    return 0;
}

// What the command line asks of the runtime, the settings, the input script
// and the state request. The sound dumps are created with the sound output,
// once the disc has been found.
static void apply_options(const HostOptions& options) {
    log_level = options.log_level;
    interp_only = options.interp;
    settings_from_options(options);
    input_scripts_from_options(options);
    for (int32_t slot : options.load_states) request_load_state(slot);
}

// A "--wav" file is never the disc: not the image, not the path that named
// it (its cue sheet), nor any file that is itself a disc image or a cue sheet
// that names one (the same files under other names among them).
static void refuse_output_over_disc(const char* image, const char* named) {
    for (const char* path : host_options.wav_paths) {
        char other[disc_path_capacity];
        if (std::strcmp(path, image) == 0 || std::strcmp(path, named) == 0 ||
            check_disc_image(path, other, int32_t(sizeof other), nullptr, 0) == 0)
            refuse_and_exit("--wav %s: that file is a disc image or its cue sheet; the sound is not written over it",
                            path);
    }
}

int host_main(int argc, char** argv) {
    host_services = host_wiring();
    use_program_names();
    read_command_line(argc, argv, host_options);
    const char* program = argc > 0 && argv[0] ? argv[0] : "qarvex";
    for (const char* p = program; *p; p++)
        if (*p == '/' || *p == '\\') program = p + 1;
    if (host_options.unknown_option) {
        std::fprintf(stderr, "%s: unknown option '%s'\n", program, host_options.unknown_option);
        print_usage(stderr, program);
        std::fflush(stderr);
        platform.exit_process(1);
    }
    if (host_options.help) {
        print_usage(stdout, program);
        std::fflush(stdout);
        platform.exit_process(0);
    }
    apply_options(host_options);

    set_program_folders();
    // The kernel keeps its own copies of the host's choices.
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", saves_dir);
    kernel_headless = host_options.headless;
    char log_path[host_path_capacity + 16];
    std::snprintf(log_path, sizeof log_path, "%s/recomp.log", saves_dir);
    log_open(log_path);
    set_ini_path(exe_dir);
    log_message(1, "Gloamhold recomp v%s", program_version_text);
    for (const std::string& line : host_options.notes) log_message(1, "%s", line.c_str());
    remove_unfinished_state_files();

    if (update_check_due(host_options)) check_for_update();

    char image[disc_path_capacity], named[disc_path_capacity];
    locate_disc_image(host_options.disc_path, image, named, int32_t(sizeof image));
    log_message(1, "disc image: %s", image);
    refuse_output_over_disc(image, named);
    if (disc_open(image) != 0) fatal_error("failed to open disc image %s", image);

    PowerOnParts parts;
    parts.host_init = open_window;
    parts.load_main_module = load_main_game_module;
    power_on(parts);
    run_loop();
    return 0;
}
