/*
 * Turns the words of the command line into one HostOptions record and works out the program's
 * folders. Each word is looked up in a rule table; a value-taking option consumes the word after
 * it, and numbers go through scan_decimal, which reports where it stopped as well as what it read.
 * That stopping point lets the note helpers record odd input in options.notes while parsing
 * carries on with the number as read. Nothing is printed or refused during parsing. Folder set-up
 * is separate: it fills exe_dir and saves_dir through the platform table, which must be in place
 * by then.
 */
#include "host/options.h"

#include <cstdio>
#include <cstring>

#include "host/input.h"
#include "host/platform/platform.h"
#include "host/save_state.h"
#include "host/settings.h"

HostOptions host_options;
char exe_dir[host_path_capacity] = ".";
// Both folders start out relative to the working directory, so they hold usable paths even before
// set_program_folders runs.
char saves_dir[host_path_capacity] = "./saves";

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Clamps instead of overflowing, and skips every digit even when the number is too large, so *end
// tells whether text follows the number. Only one sign is accepted: "+-5" has no digit after the
// '+' and counts as no number.
int32_t scan_decimal(const char* text, const char** end) {
    const char* p = text;
    while (is_blank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // *end goes back to the very start, before any blanks or sign already skipped, because callers
    // detect "no number" by comparing it with text.
    if (*p < '0' || *p > '9') {
        *end = text;
        return 0;
    }
    int64_t value = 0;
    // Digits stop being added once the value exceeds 2147483648, the magnitude of INT32_MIN. The
    // value therefore stays below about 2.2e10, far inside 64 bits, and still lies beyond the
    // range for the clamp below: "99999999999" stops growing at 9999999999 and gives INT32_MAX.
    for (; *p >= '0' && *p <= '9'; p++)
        if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (*p - '0');
    *end = p;
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

int32_t decimal_value(const char* text) {
    const char* end;
    return scan_decimal(text, &end);
}

// Unlike decimal_value, this tells a real "0" from a word without digits. Text after the digits is
// not an error here.
bool read_decimal(const char* text, int32_t* value) {
    const char* end;
    int32_t v = scan_decimal(text, &end);
    if (end == text) return false;
    *value = v;
    return true;
}

// Links a row of option_rules to its case in read_command_line and, for numeric options, in
// number_meaning. A new option needs the row and the case; a numeric one without a number_meaning
// case gets notes with an empty meaning.
enum OptionId {
    opt_headless, opt_no_update, opt_portable, opt_trace, opt_trace3, opt_dump, opt_dump_from, opt_frames,
    opt_aspect, opt_filter, opt_size, opt_runahead, opt_smooth, opt_fullscreen, opt_windowed, opt_gdi,
    opt_load_state, opt_interp, opt_fuzz, opt_wav, opt_script,
};

struct OptionRule {
    const char* name;
    OptionId id;
    // Non-zero when the next word belongs to this option, whatever that word looks like.
    int32_t takes_value;
    int32_t display;   // a presentation option: ignored as the last word
};

// Matched in this order, each as a whole word.
static const OptionRule option_rules[] = {
    {"--headless", opt_headless, 0, 0},     {"--no-update", opt_no_update, 0, 0},
    {"--portable", opt_portable, 0, 0},     {"--trace", opt_trace, 0, 0},
    {"--trace3", opt_trace3, 0, 0},         {"--dump", opt_dump, 1, 0},
    {"--dump-from", opt_dump_from, 1, 0},   {"--frames", opt_frames, 1, 0},
    {"--aspect", opt_aspect, 1, 1},         {"--filter", opt_filter, 1, 1},
    {"--size", opt_size, 1, 1},             {"--runahead", opt_runahead, 1, 1},
    {"--smooth", opt_smooth, 1, 1},         {"--fullscreen", opt_fullscreen, 0, 1},
    {"--windowed", opt_windowed, 0, 1},     {"--gdi", opt_gdi, 0, 1},
    {"--load-state", opt_load_state, 1, 0}, {"--interp", opt_interp, 0, 0},
    {"--fuzz", opt_fuzz, 1, 0},             {"--wav", opt_wav, 1, 0},
    {"--script", opt_script, 1, 0},
};

// The comparison is exact and case-sensitive, so "--dump" never matches "--dump-from", and
// "--frames=5" matches no rule and ends up as an unknown option.
static const OptionRule* option_rule_of(const char* word) {
    for (const OptionRule& rule : option_rules)
        if (std::strcmp(word, rule.name) == 0) return &rule;
    return nullptr;
}

// "%dx%d": a missing or unreadable height leaves it as it was.
static void read_size(const char* value, HostOptions& options) {
    int32_t width, height;
    const char* end;
    // Without a width nothing is stored, so "x480" changes neither field.
    if (!read_decimal(value, &width)) return;
    options.size_width = width;
    // read_decimal does not say where it stopped, so the width is scanned again to find the 'x'.
    // "640x480abc" still stores 640 and 480; note_size is what reports the tail.
    scan_decimal(value, &end);
    if (*end == 'x' && read_decimal(end + 1, &height)) options.size_height = height;
}

template <typename... Args>
static void note(HostOptions& options, const char* format, Args... args) {
    char line[1024];   // a log line's length
    // A long value is cut to fit the buffer, and the finished line is copied into the record.
    std::snprintf(line, sizeof line, format, args...);
    options.notes.push_back(line);
}

// What a number means to its option, and whether that is a use the option
// hardly means (a negative count, a slot that does not exist, a mode beyond
// the last): then it is noted even when the number is clean.
static bool number_meaning(OptionId id, int32_t v, char* out, size_t size) {
    switch (id) {
    case opt_frames:
        if (v > 0) std::snprintf(out, size, "the run ends at field %d", int(v));
        else if (v < 0) std::snprintf(out, size, "a negative count sets no field limit");
        else std::snprintf(out, size, "no field limit");
        return v < 0;
    case opt_dump:
        if (v > 0) std::snprintf(out, size, "every %d-th field is dumped", int(v));
        else if (v < 0) std::snprintf(out, size, "a negative interval dumps no field");
        else std::snprintf(out, size, "no field is dumped");
        return v < 0;
    case opt_dump_from:
        if (v >= 0) std::snprintf(out, size, "dumps from field %d", int(v));
        else std::snprintf(out, size, "a negative first field: no field is dumped");
        return v < 0;
    case opt_fuzz:
        if (v != 0) std::snprintf(out, size, "random input with seed %d", int(v));
        else std::snprintf(out, size, "no random input");
        return false;
    case opt_load_state:
        if (v >= 1 && v <= state_slot_count) {
            std::snprintf(out, size, "state slot %d is loaded", int(v));
            return false;
        }
        std::snprintf(out, size, "no slot of that number (slots are 1 to %d): ignored", int(state_slot_count));
        return true;
    case opt_aspect:
        // A mode is in range when settings_index hands it back unchanged. Otherwise the text names
        // the mode it maps to, but the option itself keeps the number as typed.
        if (v == settings_index(v, aspect_mode_count)) {
            std::snprintf(out, size, "aspect mode %d, %s", int(v), aspect_mode_name(v));
            return false;
        }
        std::snprintf(out, size, "the aspect modes are 0 to %d: mode %d, %s", int(aspect_mode_count - 1),
                      int(settings_index(v, aspect_mode_count)), aspect_mode_name(v));
        return true;
    case opt_filter:
        if (v == settings_index(v, filter_count)) {
            std::snprintf(out, size, "filter %d, %s", int(v), filter_name(v));
            return false;
        }
        std::snprintf(out, size, "the filters are 0 to %d: filter %d, %s", int(filter_count - 1),
                      int(settings_index(v, filter_count)), filter_name(v));
        return true;
    case opt_runahead:
        if (v > 0) std::snprintf(out, size, "run-ahead of %d fields", int(v));
        else if (v < 0) std::snprintf(out, size, "a negative depth turns run-ahead off");
        else std::snprintf(out, size, "run-ahead off");
        return v < 0;
    case opt_smooth:
        std::snprintf(out, size, "smooth motion %s", v != 0 ? "on" : "off");
        return false;
    // Options without a number to explain leave an empty string, so the caller can print the
    // buffer in every case.
    default:
        out[0] = 0;
        return false;
    }
}

// The number of a value word as its option reads it, with a note when the
// word was no clean number or the number means what the option hardly means.
static int32_t number_value(HostOptions& options, const OptionRule& rule, const char* value) {
    const char* end;
    int32_t v = scan_decimal(value, &end);
    char meaning[160];
    bool odd = number_meaning(rule.id, v, meaning, sizeof meaning);
    // The tests go from worst to mildest. An empty word or "abc" is no number, "12abc" and "12 "
    // are read as 12 with text left over, and a clean number is noted only when out of range or
    // odd. The first notes already carry the meaning, so odd matters only for clean numbers.
    if (end == value) {
        note(options, "%s '%s': not a number; read as 0 (%s)", rule.name, value, meaning);
    } else if (*end != 0) {
        note(options, "%s '%s': not a whole number; read as %d (%s)", rule.name, value, int(v), meaning);
    } else if (v == INT32_MAX || v == INT32_MIN) {
        // The reading stops at the ends of the range; only the ends themselves are exact.
        char exact[16];
        // A clamped value looks the same as the end of the range typed exactly, so the text
        // decides: "2147483647" matches and is accepted, while "2147483648" also reads as
        // 2147483647 but differs and is noted. The minus sign is not skipped, because the printed
        // INT32_MIN has one too.
        std::snprintf(exact, sizeof exact, "%d", int(v));
        const char* digits = value;
        while (*digits == ' ' || *digits == '\t' || *digits == '+') digits++;
        if (std::strcmp(digits, exact) != 0)
            note(options, "%s '%s': out of range; read as %d (%s)", rule.name, value, int(v), meaning);
        else if (odd)
            note(options, "%s '%s': %s", rule.name, value, meaning);
    } else if (odd) {
        note(options, "%s '%s': %s", rule.name, value, meaning);
    }
    return v;
}

// "--size": a note unless the word is WIDTHxHEIGHT with two clean numbers.
static void note_size(HostOptions& options, const char* value) {
    // Must run after read_size, since the wording depends on the sizes then held in options. As
    // the only size given, "640x" has set the width alone and is reported as width 640.
    const char* end;
    scan_decimal(value, &end);
    bool clean = end != value && *end == 'x';
    if (clean) {
        const char* height = end + 1;
        scan_decimal(height, &end);
        clean = end != height && *end == 0;
    }
    if (clean) return;
    if (options.size_width == 0)
        note(options, "--size '%s': not WIDTHxHEIGHT; the window keeps its size", value);
    else if (options.size_height == 0)
        note(options, "--size '%s': not WIDTHxHEIGHT; read as width %d", value, int(options.size_width));
    else
        note(options, "--size '%s': not WIDTHxHEIGHT; read as %dx%d", value, int(options.size_width),
             int(options.size_height));
}

void read_command_line(int argc, char** argv, HostOptions& options) {
    // Runs across all "--script" values, because the limit on script entries applies to their
    // total.
    int32_t script_entries = 0;
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        const OptionRule* rule = option_rule_of(word);
        // Has to come before the value is fetched: past the last word argv holds only a null
        // pointer, which the number and text readers would dereference.
        if (rule && rule->takes_value && i + 1 >= argc) {
            // A value-taking option as the last word: presentation options are
            // ignored, the others are a disc path like any other word.
            if (rule->display) {
                note(options, "%s is the last word and has no value: ignored", word);
            } else {
                options.disc_path = word;
                note(options, "%s is the last word and has no value: it is taken for the disc image's path", word);
            }
            continue;
        }
        // A later path replaces an earlier one, whereas the first unknown option is kept. A single
        // dash is not enough to look like an option, so "-x" is a path.
        if (!rule) {
            // "--help" and words that look like an option but are none (a
            // mistyped option) are not taken for the disc path.
            if (std::strcmp(word, "--help") == 0)
                options.help = 1;
            else if (std::strncmp(word, "--", 2) != 0)
                options.disc_path = word;
            else if (!options.unknown_option)
                options.unknown_option = word;
            continue;
        }
        // The value is taken without checking whether it is an option itself. "--frames
        // --headless" reads "--headless" as the number 0, adds a note and does not turn headless
        // on.
        const char* value = rule->takes_value ? argv[++i] : nullptr;
        switch (rule->id) {
        case opt_headless: options.headless = 1; break;
        case opt_no_update: options.no_update = 1; break;
        case opt_portable: break;
        case opt_trace: options.log_level = 2; break;
        case opt_trace3: options.log_level = 3; break;
        case opt_dump: options.dump_every = number_value(options, *rule, value); break;
        case opt_dump_from: options.dump_from = number_value(options, *rule, value); break;
        case opt_frames: options.frame_limit = number_value(options, *rule, value); break;
        case opt_aspect: options.aspect = number_value(options, *rule, value); break;
        case opt_filter: options.filter = number_value(options, *rule, value); break;
        case opt_size:
            read_size(value, options);
            note_size(options, value);
            break;
        case opt_runahead:
            options.runahead = number_value(options, *rule, value);
            // A given 0 equals the default, so this flag is the only sign that the option was
            // present.
            options.runahead_given = 1;
            break;
        case opt_smooth:
            options.smooth = number_value(options, *rule, value) != 0;
            options.smooth_given = 1;
            break;
        case opt_fullscreen: options.fullscreen = 1; break;
        case opt_windowed: options.fullscreen = 0; break;
        case opt_gdi: options.use_gpu = 0; break;
        case opt_load_state: options.load_states.push_back(number_value(options, *rule, value)); break;
        case opt_interp: options.interp = 1; break;
        case opt_fuzz: options.fuzz_seed = number_value(options, *rule, value); break;
        case opt_wav:
            options.wav_paths.push_back(value);
            // Any word can be a file name, so a swallowed option would otherwise go unnoticed; the
            // name is used all the same.
            if (option_rule_of(value) || std::strcmp(value, "--help") == 0)
                note(options, "--wav '%s': an option's name, used as the WAV file's name", value);
            break;
        case opt_script: {
            options.scripts.push_back(value);
            // The text is only checked and stored here; input_scripts_from_options makes the
            // entries later.
            std::string faults = script_faults(value, &script_entries);
            if (!faults.empty()) note(options, "--script '%s': %s", value, faults.c_str());
            break;
        }
        }
    }
}

// The text is a printf format whose only conversion is the program name, so a literal percent sign
// must be doubled. The slot range is spelled out here, while number_meaning prints
// state_slot_count; keep the two in step.
void print_usage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s [options] [disc image: a .cue sheet or a raw .bin]\n"
                 "Without a disc image the program looks for a .bin in a 'rom' folder and the folder\n"
                 "itself, here and up to four levels up, then beside the program.\n"
                 "  --headless          no window, sound, dialogs or update check\n"
                 "  --no-update         no update check\n"
                 "  --frames N          end when field N is presented\n"
                 "  --dump N            write every N-th presented field as frame_NNNNNN.bmp\n"
                 "  --dump-from M       the first field that may be dumped\n"
                 "  --wav FILE          write the sound to a WAV file\n"
                 "  --script TEXT       input by poll, e.g. 120:1:10,200R (see the README)\n"
                 "  --fuzz SEED         random input\n"
                 "  --load-state N      load state slot N (1 to 10) at start\n"
                 "  --interp            run all guest code in the interpreter\n"
                 "  --trace, --trace3   log every OS-9 call (--trace3: with its callers)\n"
                 "  --aspect V, --filter V, --size WxH, --runahead N, --smooth 0|1\n"
                 "  --fullscreen, --windowed, --gdi\n"
                 "  --portable          accepted, no effect\n"
                 "  --help              this text\n",
                 program);
}

// A negative "--frames" also suppresses the check although it sets no field limit, because only 0
// counts as not given.
int32_t update_check_due(const HostOptions& options) {
    return !options.headless && !options.no_update && options.frame_limit == 0;
}

void set_program_folders() {
    char path[host_path_capacity];
    std::snprintf(exe_dir, sizeof exe_dir, ".");
    int32_t length = platform.module_path(path, int32_t(sizeof path));
    // A failed lookup gives a length of zero or less, and a length that reaches the capacity means
    // the path was cut; both leave exe_dir at ".".
    if (length > 0 && length < host_path_capacity) {
        path[length] = 0;
        // "/opt/game/run" becomes "/opt/game", and the saves folder "/opt/game/saves". The longest
        // folder accepted has 505 characters: with the six of "/saves" and the terminator it fills
        // the 512 bytes exactly.
        if (char* cut = std::strrchr(path, path_separator)) {
            *cut = 0;
            // A folder so long that "saves" no longer fits beside it is not used.
            if (std::strlen(path) + std::strlen("/saves") < sizeof saves_dir)
                std::snprintf(exe_dir, sizeof exe_dir, "%s", path);
        }
    }
    if (std::snprintf(saves_dir, sizeof saves_dir, "%s/saves", exe_dir) < 0) saves_dir[0] = 0;
    platform.make_folder(saves_dir);
}
