// discbuild: parses a disc description, lays the disc out and writes it
// sector by sector in ascending order, seeking over the holes.
#include "tools/discbuild/discbuild.h"

#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/vorn_module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

// Turns a disc description into a raw 2,352-byte-per-sector image and an optional cue sheet, in
// three stages run by discbuild_write. Parsing fills one Disc: a flat list of nodes linked by
// index, with patches and included data beside them. The layout then sizes the nodes, gives them
// sectors and builds the directory records, which hold the final addresses only after its second
// pass. Writing turns the result into a sorted list of sector stretches and builds one sector at a
// time from it. The first error ends the work, and its message travels back through the parser or
// an error string.
static constexpr uint32_t raw_bytes = 2352;
static constexpr uint32_t form1_bytes = 2048;
static constexpr uint32_t form2_bytes = 2324;
static constexpr uint32_t user_offset = 24;
static constexpr uint32_t label_lsn = 16;
static constexpr uint32_t terminator_lsn = 17;
static constexpr uint32_t path_table_lsn = 18;
// The lowest sector open_node accepts for "at". lay_out checks again once it knows how long the
// path table really is.
static constexpr uint32_t first_free_lsn = 19;   // with a one-sector path table
// Offsets given for a module count from the start of its body, so this is added to each of them
// before it goes into the header.
static constexpr uint32_t module_header_bytes = 0x48;
static constexpr size_t max_content_bytes = size_t(256) << 20;
// directory_record needs 33 + 211 = 244 bytes up to the name's end and 10 more behind it, 254 in
// all. A name of 212 would be padded to 246 and make 256, which no longer fits the length byte.
static constexpr uint32_t max_name_length = 211;   // the record length must fit its byte

const char discbuild_format_help[] =
    "Description format: one statement per line; '#' starts a comment; words are\n"
    "separated by blanks; a word with blanks is \"quoted\" (escapes \\\" \\\\ \\n \\t \\0).\n"
    "Numbers are decimal or 0x-hex.\n"
    "\n"
    "  game                the disc is the synthetic game's (before any file): in its\n"
    "                      real-time files data.rtr, pict.rtr and the music file every\n"
    "                      record ends on an end-of-record sector and data sectors\n"
    "                      are Form 1; its 'vorn' module starts the whole game's new\n"
    "                      game (vorn_game_start)\n"
    "  label TEXT          the label's standard identifier (default \"CD-I \")\n"
    "  volume TEXT         the volume identifier\n"
    "  image_size BYTES    cut or extend the .bin to exactly BYTES\n"
    "  patch LSN OFFSET HH HH ...\n"
    "                      overwrite bytes of sector LSN from user-data OFFSET\n"
    "                      (raw byte 24 + OFFSET) once everything else is laid out\n"
    "  dir NAME [at LSN]   a subdirectory of the current directory, up to \"end\"\n"
    "  file NAME [at LSN] [fnum N] [attr N] [size N]\n"
    "                      a plain file (Form 1 data sectors); its content up to \"end\":\n"
    "    bytes N [seed S]  N pattern bytes\n"
    "    hex HH HH ...     literal bytes (words of hex digit pairs)\n"
    "    text TEXT         literal characters\n"
    "    include PATH      the bytes of a host file\n"
    "    module NAME PATH [exec N] [idata N] [irefs N] [mem N] [stack N]\n"
    "           [type N] [lang N] [attr N] [rev N] [edition N]\n"
    "                      an OS-9 program module, 4-byte aligned in the file: a\n"
    "                      0x48-byte header, the bytes of PATH (exec, idata and irefs\n"
    "                      are offsets into them), the name, the CRC\n"
    "    bumper [name NAME] [params NAME]\n"
    "                      the synthetic intro program for tests and its parameter\n"
    "                      data module behind it (bumper_module.h), 4-byte aligned\n"
    "    vorn [name NAME] [attr N] [rope PATH]\n"
    "                      the synthetic main game module for tests (vorn_module.h),\n"
    "                      4-byte aligned in the file; PATH holds the rope's segment\n"
    "                      code (at most 256 bytes of 68000 code)\n"
    "  rtfile NAME [at LSN] [fnum N] [attr N] [size N]\n"
    "                      a real-time file of Mode 2 sectors, up to \"end\":\n"
    "    sectors COUNT [ch LIST] [sm FLAGS] [ci N] [fn N] [seed S] [include PATH]\n"
    "            [tone P[,Q]]\n"
    "                      COUNT sectors; channels cycle through LIST (\"0,1,4-6\";\n"
    "                      default 0); FLAGS are eor, video, audio, data, trigger,\n"
    "                      form2, rt, eof joined by '+', or a number (default data);\n"
    "                      fn defaults to the file's fnum; user data is a pattern\n"
    "                      (seed S + file sector) or the next bytes of PATH, or for\n"
    "                      Form 2 audio sectors (tone) the ADPCM of a square wave of\n"
    "                      period P samples (in stereo the left channel; Q the\n"
    "                      right, P if not given; 0 silence) in every sector\n"
    "    record COUNT ...  as sectors, with the end-of-record bit on the last one\n"
    "    skip COUNT        leave COUNT sectors of the file unwritten (zeros)\n"
    "    goto SECTOR       continue at that sector of the file (not backwards)\n"
    "  end                 closes the innermost dir, file or rtfile\n"
    "\n"
    "Layout: sectors 0-15 system area, 16 label, 17 terminator, 18 path table, the\n"
    "root directory from 19, then subdirectories and files in description order at\n"
    "the next free sector unless placed with \"at\" (not below 19).\n";

// Mixes seed and index with multiplications that wrap modulo 2^32 and keeps the low byte. No state
// is carried from call to call, so any byte of any sector can be computed alone and in any order.
uint8_t discbuild_pattern_byte(uint32_t seed, uint32_t index) {
    uint32_t x = index * 0x9E3779B1u + seed * 0x85EBCA77u + 0x165667B1u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return uint8_t(x);
}

// The coding information byte: bits 0-1 mono (0) or stereo (1), bits 4-5
// 4-bit (0) or 8-bit (1) samples.
static bool tone_stereo(uint8_t coding) { return (coding & 0x03) == 0x01; }
static bool tone_8bit(uint8_t coding) { return (coding & 0x30) == 0x10; }

// The count is per channel. 4-bit mono gives 18 * 224 = 4,032 samples, while 8-bit stereo gives 18
// * 56 = 1,008.
uint32_t discbuild_tone_samples(uint8_t coding) {
    constexpr uint32_t groups = 18;
    const uint32_t per_group = tone_8bit(coding) ? 112 : 224;   // mono
    return groups * (tone_stereo(coding) ? per_group / 2 : per_group);
}

// Fills 18 sound groups of 128 bytes, each 16 parameter bytes followed by 28 rows of 4 data bytes.
// On refused periods it returns false before touching `out`; rtfile_statement relies on that
// answer to check a statement, and fill_sector calls it later for the real data.
bool discbuild_tone_sector(uint8_t coding, uint32_t left_period, uint32_t right_period,
                           uint8_t out[discbuild_audio_sector_bytes]) {
    constexpr uint32_t groups = 18, group_bytes = 128, parameter_bytes = 16, unit_samples = 28;
    const bool stereo = tone_stereo(coding), eight_bit = tone_8bit(coding);
    // A period of 1 would hold the high level for good, since i % 1 is 0 for every sample, and so
    // give no wave. Mono has no right channel, so its right period must be 0.
    if (left_period == 1 || right_period == 1 || (!stereo && right_period != 0)) return false;
    std::fill(out, out + discbuild_audio_sector_bytes, uint8_t(0));
    // With filter 0 and range 0 (every parameter byte 0) a sample decodes to
    // its coded value times 4,096 (4-bit) or 256 (8-bit).
    const int32_t level = eight_bit ? discbuild_tone_amplitude / 256 : discbuild_tone_amplitude / 4096;
    // The first half of a period is high and the rest low. With an odd period the high part is one
    // sample longer: for 5, samples 0, 1 and 2 are high (0, 2, 4 < 5) and 3 and 4 are low.
    auto value = [&](uint32_t period, uint32_t i) -> int32_t {
        if (period == 0) return 0;
        return 2 * (i % period) < period ? level : -level;
    };
    const uint32_t units = eight_bit ? 4 : 8;
    const uint32_t per_group = (eight_bit ? 112 : 224) / (stereo ? 2 : 1);
    for (uint32_t g = 0; g < groups; g++) {
        uint8_t* group = out + g * group_bytes;
        for (uint32_t u = 0; u < units; u++) {
            // Stereo units alternate: even ones belong to the left channel, odd ones to the right.
            const uint32_t channel = stereo ? u & 1 : 0;
            // The index, within its channel, of this unit's first sample. In 4-bit stereo, group 1
            // and unit 3 give 1 * 112 + 28 * (3 >> 1) = 140; unit 2 gives the same 140 for the
            // left channel.
            const uint32_t first = g * per_group + unit_samples * (stereo ? u >> 1 : u);
            const uint32_t period = channel == 0 ? left_period : right_period;
            for (uint32_t j = 0; j < unit_samples; j++) {
                const int32_t v = value(period, first + j);
                if (eight_bit) {
                    // Units are interleaved byte by byte, so sample j of all four units shares row
                    // j.
                    group[parameter_bytes + 4 * j + u] = uint8_t(int8_t(v));
                } else {
                    // Two 4-bit units share a byte, the even one in the low half and the odd one
                    // in the high half. Unit 5, sample 2 goes to byte 16 + 8 + 2 = 26, high half;
                    // the masks keep what the other unit has stored there.
                    uint8_t& b = group[parameter_bytes + 4 * j + u / 2];
                    const uint8_t nibble = uint8_t(v) & 0x0F;
                    b = uint8_t(u & 1 ? (b & 0x0F) | nibble << 4 : (b & 0xF0) | nibble);
                }
            }
        }
    }
    return true;
}

enum NodeKind : int32_t { node_dir, node_file, node_rtfile };

// One stretch of a real-time file's sectors written from one statement.
struct RtRun {
    uint32_t first;   // file sector of its first sector
    uint32_t count;
    // Never empty once parsed, since fill_sector takes the sector number modulo its size.
    std::vector<uint8_t> channels;
    // The bits as given in the statement. The end-of-record bit that eor_last asks for is added
    // only when the last sector is written.
    uint8_t submode;
    uint8_t coding;
    int32_t file_number;   // -1: the file's own
    // The file sector number is added to this for each sector, so neighbouring sectors get
    // different patterns.
    uint32_t seed;
    bool eor_last;
    // An index into Disc::blobs.
    int32_t blob;   // included data, -1 for the pattern
    bool tone;      // discbuild_tone_sector(coding, tone_left, tone_right)
    uint32_t tone_left, tone_right;
};

// A directory, plain file or real-time file. Parent and children are indexes into Disc::nodes and
// not pointers, because that vector moves its elements as it grows during parsing.
struct Node {
    int32_t kind;
    std::string name;
    int32_t parent;
    std::vector<int32_t> children;
    // Kept so that errors found during layout, long after the statement was read, can still name
    // their line.
    int32_t line;
    bool explicit_lsn;
    // Set by the parser only when explicit_lsn is true; for other nodes it is 0 until lay_out has
    // placed them.
    uint32_t lsn;
    bool size_given;
    // The byte count shown in the directory record. It may be larger than the content, and the
    // sectors between are then reserved but not written.
    uint32_t size;
    uint8_t file_number;
    bool attributes_given;
    uint16_t attributes;
    std::vector<uint8_t> content;   // a file's bytes, or a directory's records
    std::vector<RtRun> runs;
    uint32_t rt_cursor;   // next sector of a real-time file
    uint64_t sectors;     // sectors the node takes on the disc
};

// Bytes laid over a finished sector. The offset counts from raw byte 24, and offset and length
// together stay within the 2,328 bytes that remain after it.
struct Patch {
    uint32_t lsn;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

struct Disc {
    std::string label_id;
    std::string volume;
    bool image_size_given;
    uint64_t image_size;
    // Set by lay_out; write_image depends on it to place and count the table's sectors.
    uint32_t path_table_sectors;
    std::vector<Node> nodes;   // node 0 is the root, the rest in description order
    std::vector<Patch> patches;
    // One entry for each "include" of a real-time statement, held in memory until the image is
    // written.
    std::vector<std::vector<uint8_t>> blobs;
};

struct Parser {
    Disc* disc;
    std::string base_folder;
    int32_t line;
    // Empty means no error so far; discbuild_write tests this to decide whether to go on.
    std::string error;
    std::vector<int32_t> open_nodes;   // innermost last; the root stays
    bool game = false;                 // 'game': the game's real-time files keep its rules
};

// Always returns false, so a caller can report and leave in one statement. A later call replaces
// the message: "goto x" first gets number_arg's message and then the more helpful one of its
// caller.
static bool fail(Parser& p, const std::string& message) {
    p.error = "line " + std::to_string(p.line) + ": " + message;
    return false;
}

// ---- words and numbers

static bool split_words(Parser& p, const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        // A '#' starts a comment only where a word could begin; inside a word, as in a#b, it is an
        // ordinary character.
        if (c == '#') break;
        std::string word;
        // A quote is special only at the start of a word. The closing quote ends the word at once,
        // so "a"b gives two words, and "" gives one empty word, which counts as an argument.
        if (c == '"') {
            i++;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // An escape not listed here stands for the character itself, which is what handles
                // \" and \\. A backslash at the very end of the line has nothing to escape and
                // falls through to the unterminated-word error.
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
                } else {
                    word += d;
                }
            }
            if (!closed) return fail(p, "unterminated quoted word");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

// Accepts a whole word of digits, with no sign or blanks, up to and including `limit`. `value` is
// left alone on failure. The limit must be at least 15, or the subtraction in the range test could
// wrap.
static bool number_of(const std::string& word, uint64_t limit, uint64_t& value) {
    if (word.empty()) return false;
    uint64_t v = 0;
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    for (size_t i = hex ? 2 : 0; i < word.size(); i++) {
        char c = word[i];
        uint64_t digit;
        if (c >= '0' && c <= '9') digit = uint64_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = uint64_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = uint64_t(c - 'A' + 10);
        else return false;
        uint64_t base = hex ? 16 : 10;
        // Tests v * base + digit <= limit without computing a product that might overflow. With
        // limit 255, "256" arrives here with v = 25 and digit 6: (255 - 6) / 10 = 24, so it is
        // refused, while "255" gives 25 and passes.
        if (v > (limit - digit) / base) return false;
        v = v * base + digit;
    }
    value = v;
    return true;
}

static bool number_arg(Parser& p, const std::vector<std::string>& words, size_t at, uint64_t limit, uint64_t& value) {
    if (at >= words.size()) return fail(p, "'" + words[0] + "' needs more arguments");
    if (!number_of(words[at], limit, value)) return fail(p, "bad number '" + words[at] + "'");
    return true;
}

// Appends to `out`, and a word may hold several bytes: "0A0B 0C" gives three. No words at all is
// accepted and adds nothing.
static bool hex_bytes(Parser& p, const std::vector<std::string>& words, size_t from, std::vector<uint8_t>& out) {
    for (size_t i = from; i < words.size(); i++) {
        const std::string& w = words[i];
        if (w.empty() || w.size() % 2 != 0) return fail(p, "bad hex bytes '" + w + "'");
        for (size_t k = 0; k < w.size(); k += 2) {
            uint64_t v;
            // The prefix makes number_of read the pair as hex; without it "10" would be ten and
            // "0A" an error.
            if (!number_of("0x" + w.substr(k, 2), 0xFF, v)) return fail(p, "bad hex bytes '" + w + "'");
            out.push_back(uint8_t(v));
        }
    }
    return true;
}

static bool read_host_file(Parser& p, const std::string& name, std::vector<uint8_t>& out) {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
    // Relative names are looked up under the base folder handed to discbuild_write; with an empty
    // base folder they are left to the process's current directory.
    std::string path = absolute || p.base_folder.empty() ? name : p.base_folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail(p, "cannot open '" + path + "'");
    out.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        out.insert(out.end(), chunk, chunk + got);
        // Tested after each chunk, so a huge file is given up soon after the limit and not read to
        // its end.
        if (out.size() > max_content_bytes) {
            std::fclose(file);
            return fail(p, "'" + path + "' is too large");
        }
    }
    std::fclose(file);
    return true;
}

// ---- statements

// Options "key value" from words[from]; each key found must be in `keys`.
static bool options(Parser& p, const std::vector<std::string>& words, size_t from,
                    std::initializer_list<const char*> keys, std::map<std::string, std::string>& out) {
    // Words are taken in pairs, so an option's value is never mistaken for a key, even if it is
    // spelled like one.
    for (size_t i = from; i < words.size(); i += 2) {
        bool known = false;
        for (const char* k : keys) known = known || words[i] == k;
        if (!known) return fail(p, "unknown option '" + words[i] + "' of '" + words[0] + "'");
        if (i + 1 >= words.size()) return fail(p, "option '" + words[i] + "' needs a value");
        // A key given twice keeps its last value.
        out[words[i]] = words[i + 1];
    }
    return true;
}

static bool option_number(Parser& p, const std::map<std::string, std::string>& opts, const char* key, uint64_t limit,
                          uint64_t& value) {
    // An absent key is a success that leaves `value` as it was, so callers put their default there
    // first.
    auto it = opts.find(key);
    if (it == opts.end()) return true;
    if (!number_of(it->second, limit, value)) return fail(p, "bad number '" + it->second + "' for " + key);
    return true;
}

// Adds a node under the innermost open directory and makes it the open one, so the statements that
// follow go to it until "end". The push onto the node list can move all nodes, so no reference to
// a node held by a caller may be used afterwards.
static bool open_node(Parser& p, const std::vector<std::string>& words, int32_t kind) {
    if (words.size() < 2) return fail(p, "'" + words[0] + "' needs a name");
    const std::string& name = words[1];
    if (name.empty() || name.size() > max_name_length) return fail(p, "bad name length for '" + name + "'");
    std::map<std::string, std::string> opts;
    if (kind == node_dir) {
        if (!options(p, words, 2, {"at"}, opts)) return false;
    } else if (!options(p, words, 2, {"at", "fnum", "attr", "size"}, opts)) {
        return false;
    }
    // Value-initialised, so every "given" flag starts false and every number at 0; only the
    // options present change that.
    Node n{};
    n.kind = kind;
    n.name = name;
    n.parent = p.open_nodes.back();
    n.line = p.line;
    uint64_t v = 0;
    if (opts.count("at")) {
        if (!option_number(p, opts, "at", 0xFFFFFFFF, v)) return false;
        if (v < first_free_lsn) return fail(p, "sectors below 19 are reserved");
        n.explicit_lsn = true;
        n.lsn = uint32_t(v);
    }
    if (opts.count("fnum")) {
        if (!option_number(p, opts, "fnum", 0xFF, v)) return false;
        n.file_number = uint8_t(v);
    }
    if (opts.count("attr")) {
        if (!option_number(p, opts, "attr", 0xFFFF, v)) return false;
        n.attributes_given = true;
        n.attributes = uint16_t(v);
    }
    if (opts.count("size")) {
        if (!option_number(p, opts, "size", 0xFFFFFFFF, v)) return false;
        n.size_given = true;
        n.size = uint32_t(v);
    }
    int32_t index = int32_t(p.disc->nodes.size());
    p.disc->nodes[size_t(n.parent)].children.push_back(index);
    p.disc->nodes.push_back(n);
    p.open_nodes.push_back(index);
    return true;
}

static void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// One step of the 24-bit OS-9 module CRC, highest bit first. Bits pushed above bit 24 stay in the
// word but are not looked at again, and the final mask drops them.
static uint32_t crc_byte(uint32_t crc, uint8_t byte) {
    crc ^= uint32_t(byte) << 16;
    for (int i = 0; i < 8; i++) {
        crc <<= 1;
        if (crc & 0x1000000) crc ^= 0x800063;
    }
    return crc & 0xFFFFFF;
}

// Builds the module in its own buffer as header, body, name, padding and CRC, then appends it to
// the file. The parity and the CRC cover bytes written before them, so the order of the steps
// matters.
static bool module_statement(Parser& p, Node& file, const std::vector<std::string>& words) {
    if (words.size() < 3) return fail(p, "'module' needs a name and a file");
    const std::string& name = words[1];
    std::vector<uint8_t> body;
    if (!read_host_file(p, words[2], body)) return false;
    std::map<std::string, std::string> opts;
    if (!options(p, words, 3, {"exec", "idata", "irefs", "mem", "stack", "type", "lang", "attr", "rev", "edition"},
                 opts))
        return false;
    uint64_t exec = 0, idata = 0, irefs = 0, mem = 0, stack = 0, type = 1, lang = 1, attr = 0x80, rev = 0, edition = 1;
    if (!option_number(p, opts, "exec", 0xFFFFFF, exec) || !option_number(p, opts, "idata", 0xFFFFFF, idata) ||
        !option_number(p, opts, "irefs", 0xFFFFFF, irefs) || !option_number(p, opts, "mem", 0xFFFFFFFF, mem) ||
        !option_number(p, opts, "stack", 0xFFFFFFFF, stack) || !option_number(p, opts, "type", 0xFF, type) ||
        !option_number(p, opts, "lang", 0xFF, lang) || !option_number(p, opts, "attr", 0xFF, attr) ||
        !option_number(p, opts, "rev", 0xFF, rev) || !option_number(p, opts, "edition", 0xFFFF, edition))
        return false;
    if (body.size() > 0xFFFF00) return fail(p, "module body too large");

    uint32_t name_offset = module_header_bytes + uint32_t(body.size());
    // With a 100-byte body and a 4-letter name, the name starts at 72 + 100 = 172 and the size is
    // (172 + 4 + 1 + 3 + 3) & ~3 = 180. The CRC then fills 177 to 179, right behind the NUL at
    // 176; any padding would come before the CRC, which has to be the last three bytes.
    uint32_t size = (name_offset + uint32_t(name.size()) + 1 + 3 + 3) & ~3u;   // name, NUL, CRC, 4-byte aligned
    std::vector<uint8_t> m(size, 0);
    put16(m, 0x00, 0x4AFC);
    put16(m, 0x02, 1);
    put32(m, 0x04, size);
    put32(m, 0x0C, name_offset);
    put16(m, 0x10, 0x0555);
    m[0x12] = uint8_t(type);
    m[0x13] = uint8_t(lang);
    m[0x14] = uint8_t(attr);
    m[0x15] = uint8_t(rev);
    put16(m, 0x16, uint32_t(edition));
    uint32_t parity = 0;
    // Covers the words from 0 to 0x2C, so every field up to the edition must be in place by now.
    // The fields from 0x30 on are outside it.
    for (size_t i = 0; i < 0x2E; i += 2) parity ^= uint32_t(m[i] << 8 | m[i + 1]);
    // Storing the complement makes the exclusive-or of all header words up to and including this
    // one 0xFFFF.
    put16(m, 0x2E, ~parity & 0xFFFF);
    put32(m, 0x30, module_header_bytes + uint32_t(exec));
    put32(m, 0x38, uint32_t(mem));
    put32(m, 0x3C, uint32_t(stack));
    // Zero marks a missing table. An explicit "idata 0" is different: it means the start of the
    // body and is stored as 0x48.
    put32(m, 0x40, opts.count("idata") ? module_header_bytes + uint32_t(idata) : 0);
    put32(m, 0x44, opts.count("irefs") ? module_header_bytes + uint32_t(irefs) : 0);
    std::copy(body.begin(), body.end(), m.begin() + module_header_bytes);
    std::copy(name.begin(), name.end(), m.begin() + name_offset);
    uint32_t crc = 0xFFFFFF;
    // Runs over everything except the three CRC bytes, so the header, body and name have to be
    // final here. The complement is what gets stored.
    for (uint32_t i = 0; i < size - 3; i++) crc = crc_byte(crc, m[i]);
    crc = ~crc & 0xFFFFFF;
    m[size - 3] = uint8_t(crc >> 16);
    m[size - 2] = uint8_t(crc >> 8);
    m[size - 1] = uint8_t(crc);

    while (file.content.size() % 4 != 0) file.content.push_back(0);
    file.content.insert(file.content.end(), m.begin(), m.end());
    return true;
}

// Each statement appends to the content, so a file may be put together from several of them in
// order. It adds no nodes, which keeps `file` valid throughout.
static bool file_statement(Parser& p, Node& file, const std::vector<std::string>& words) {
    const std::string& k = words[0];
    uint64_t v = 0;
    if (k == "bytes") {
        uint64_t seed = 0;
        if (!number_arg(p, words, 1, max_content_bytes, v)) return false;
        std::map<std::string, std::string> opts;
        if (!options(p, words, 2, {"seed"}, opts) || !option_number(p, opts, "seed", 0xFFFFFFFF, seed)) return false;
        // Checked before the loop so that an oversized count is refused without first growing the
        // content.
        if (file.content.size() + v > max_content_bytes) return fail(p, "file content too large");
        // The index starts at 0 for each statement, not at the place in the file: two stretches
        // with the same seed begin with the same bytes.
        for (uint64_t i = 0; i < v; i++) file.content.push_back(discbuild_pattern_byte(uint32_t(seed), uint32_t(i)));
    } else if (k == "hex") {
        if (!hex_bytes(p, words, 1, file.content)) return false;
    } else if (k == "text") {
        if (words.size() != 2) return fail(p, "'text' takes one word");
        file.content.insert(file.content.end(), words[1].begin(), words[1].end());
    } else if (k == "include") {
        if (words.size() != 2) return fail(p, "'include' takes one path");
        std::vector<uint8_t> bytes;
        if (!read_host_file(p, words[1], bytes)) return false;
        file.content.insert(file.content.end(), bytes.begin(), bytes.end());
    } else if (k == "module") {
        if (!module_statement(p, file, words)) return false;
    } else if (k == "bumper") {
        std::map<std::string, std::string> opts;
        if (!options(p, words, 1, {"name", "params"}, opts)) return false;
        BumperPlan plan;
        if (opts.count("name")) plan.name = opts["name"];
        if (opts.count("params")) plan.params_name = opts["params"];
        std::vector<uint8_t> m = discbuild_bumper_modules(plan);
        while (file.content.size() % 4 != 0) file.content.push_back(0);
        file.content.insert(file.content.end(), m.begin(), m.end());
    } else if (k == "vorn") {
        std::map<std::string, std::string> opts;
        uint64_t attr = 0x80;
        if (!options(p, words, 1, {"name", "attr", "rope"}, opts) || !option_number(p, opts, "attr", 0xFF, attr))
            return false;
        VornPlan plan;
        if (opts.count("name")) plan.name = opts["name"];
        std::vector<uint8_t> code;
        if (opts.count("rope")) {
            if (!read_host_file(p, opts["rope"], code)) return false;
            // An absent "rope" skips this and leaves the code empty, but a rope file that is
            // present must hold something and fit the segment's room.
            if (code.empty() || code.size() > vorn_rope_segment_room)
                return fail(p, "the rope's segment code must be 1 to 256 bytes");
        }
        // A game disc's new game is the whole game's.
        if (p.game) plan.initial_data = vorn_initial_data(code, vorn_game_start());
        else if (!code.empty()) plan.initial_data = vorn_default_initial_data(code);
        plan.attr = uint8_t(attr);
        // The plan's menu and the default hotspots are tested before the module is built, so a bad
        // one is reported at the statement's line.
        std::string menu_error = vorn_menu_error(plan.menu, vorn_default_widest_glyph);
        if (!menu_error.empty()) return fail(p, menu_error);
        std::string hotspot_error = vorn_hotspot_error(vorn_default_hotspots());
        if (!hotspot_error.empty()) return fail(p, hotspot_error);
        std::vector<uint8_t> m = discbuild_vorn_module(plan);
        while (file.content.size() % 4 != 0) file.content.push_back(0);
        file.content.insert(file.content.end(), m.begin(), m.end());
    } else {
        return fail(p, "unknown statement '" + k + "' in a file");
    }
    // Catches the statements whose length is known only after they have run, such as includes and
    // modules.
    if (file.content.size() > max_content_bytes) return fail(p, "file content too large");
    return true;
}

// A number is taken as the raw byte; otherwise the names are combined, so "video+form2+rt" gives
// 0x02 + 0x20 + 0x40 = 0x62.
static bool submode_of(const std::string& word, uint8_t& submode) {
    uint64_t v;
    if (number_of(word, 0xFF, v)) {
        submode = uint8_t(v);
        return true;
    }
    static const struct {
        const char* name;
        uint8_t bit;
    } flags[] = {{"eor", 0x01},     {"video", 0x02}, {"audio", 0x04}, {"data", 0x08},
                 {"trigger", 0x10}, {"form2", 0x20}, {"rt", 0x40},    {"eof", 0x80}};
    submode = 0;
    size_t start = 0;
    // The test is <= so that an empty word or a trailing '+' yields one more, empty flag, which
    // matches no name and is refused.
    while (start <= word.size()) {
        size_t end = word.find('+', start);
        if (end == std::string::npos) end = word.size();
        std::string flag = word.substr(start, end - start);
        bool known = false;
        for (const auto& f : flags) {
            if (flag == f.name) {
                submode |= f.bit;
                known = true;
            }
        }
        if (!known) return false;
        start = end + 1;
    }
    return true;
}

// Expands the list in the order written: "0,1,4-6" gives 0, 1, 4, 5, 6. Repeats are kept, so
// "0,0,1" puts two sectors of every three on channel 0.
static bool channels_of(const std::string& word, std::vector<uint8_t>& channels) {
    size_t start = 0;
    while (start <= word.size()) {
        size_t end = word.find(',', start);
        if (end == std::string::npos) end = word.size();
        std::string part = word.substr(start, end - start);
        size_t dash = part.find('-');
        uint64_t a, b;
        if (dash == std::string::npos) {
            if (!number_of(part, 0xFF, a)) return false;
            b = a;
        } else if (!number_of(part.substr(0, dash), 0xFF, a) || !number_of(part.substr(dash + 1), 0xFF, b) || b < a) {
            return false;
        }
        // The counter is wider than a byte, so a range that ends at 255 still terminates.
        for (uint64_t c = a; c <= b; c++) channels.push_back(uint8_t(c));
        start = end + 1;
    }
    return !channels.empty();
}

// The game's real-time files (the synthetic main module's names), whose
// records the game's players count and whose data sectors fill fixed lists.
static bool is_game_rtfile(const Node& file) {
    return file.name == vorn_data_file_name || file.name == vorn_picture_file_name ||
           file.name == vorn_default_music_file_name();
}

// In a game file, sectors left after the last record before a 'goto' or the
// file's 'end' belong to a record without an end-of-record sector.
static bool game_record_closed(Parser& p, const Node& file, const std::string& at) {
    // With no sectors written yet there is no record to close.
    if (!p.game || !is_game_rtfile(file) || file.runs.empty()) return true;
    const RtRun& last = file.runs.back();
    // Only the last run counts, because a "sectors" run without the bit simply continues into the
    // next statement's record. A run whose own flags hold the bit has it on every sector, so its
    // last one closes the record too.
    if (last.eor_last || (last.submode & 0x01)) return true;
    return fail(p, "a record of " + file.name + " has no end-of-record sector before '" + at +
                       "': the game's players count records, end it with 'record'");
}

static bool rtfile_statement(Parser& p, Node& file, const std::vector<std::string>& words) {
    const std::string& k = words[0];
    uint64_t v = 0;
    // Only "goto" is checked, and not "skip", so a gap made with "skip" may lie inside a record.
    if (k == "goto" && !game_record_closed(p, file, "goto")) return false;
    if (k == "skip" || k == "goto") {
        if (words.size() != 2 || !number_arg(p, words, 1, 0xFFFFFFFF, v)) return fail(p, "'" + k + "' takes one number");
        // Summed in 64 bits, so that a large skip shows up as too long and does not wrap to a
        // small sector number.
        uint64_t target = k == "skip" ? uint64_t(file.rt_cursor) + v : v;
        if (target < file.rt_cursor) return fail(p, "'goto' cannot go backwards");
        if (target > 0xFFFFFFFF) return fail(p, "real-time file too long");
        // Only the cursor moves and no run is added, so the gap is never written. It still counts
        // towards the file's length, even at the end of the file.
        file.rt_cursor = uint32_t(target);
        return true;
    }
    if (k != "sectors" && k != "record") return fail(p, "unknown statement '" + k + "' in a real-time file");
    if (!number_arg(p, words, 1, 0xFFFFFFFF, v)) return false;
    // A record of no sectors would have none to carry its end-of-record bit.
    if (v == 0) return fail(p, "'" + k + "' needs at least one sector");
    if (uint64_t(file.rt_cursor) + v > 0xFFFFFFFF) return fail(p, "real-time file too long");
    std::map<std::string, std::string> opts;
    if (!options(p, words, 2, {"ch", "sm", "ci", "fn", "seed", "include", "tone"}, opts)) return false;
    RtRun run{};
    run.first = file.rt_cursor;
    run.count = uint32_t(v);
    run.submode = 0x08;
    run.file_number = -1;
    run.seed = 1;
    run.eor_last = k == "record";
    run.blob = -1;
    if (opts.count("ch") && !channels_of(opts["ch"], run.channels)) return fail(p, "bad channel list '" + opts["ch"] + "'");
    // Gives fill_sector the one channel it needs at least.
    if (run.channels.empty()) run.channels.push_back(0);
    if (opts.count("sm") && !submode_of(opts["sm"], run.submode)) return fail(p, "bad submode '" + opts["sm"] + "'");
    // The game's lists (the animation ring's 7-sector lists among them)
    // count data sectors of 2,048 bytes: a Form 2 data sector would run 276
    // bytes past its place.
    if (p.game && is_game_rtfile(file) && (run.submode & 0x08) && (run.submode & 0x20))
        return fail(p, "data sectors of " + file.name + " must be Form 1: the game's lists count 2,048-byte sectors");
    uint64_t n = 0;
    if (opts.count("ci")) {
        if (!option_number(p, opts, "ci", 0xFF, n)) return false;
        run.coding = uint8_t(n);
    }
    if (opts.count("fn")) {
        if (!option_number(p, opts, "fn", 0xFF, n)) return false;
        run.file_number = int32_t(n);
    }
    if (opts.count("seed")) {
        if (!option_number(p, opts, "seed", 0xFFFFFFFF, n)) return false;
        run.seed = uint32_t(n);
    }
    if (opts.count("include")) {
        std::vector<uint8_t> bytes;
        if (!read_host_file(p, opts["include"], bytes)) return false;
        // The index is taken before the push, so it names the entry about to be added.
        run.blob = int32_t(p.disc->blobs.size());
        p.disc->blobs.push_back(bytes);
    }
    if (opts.count("tone")) {
        if (opts.count("include") || opts.count("seed")) return fail(p, "'tone' takes neither 'include' nor 'seed'");
        // Both bits are needed: 0x04 for audio and 0x20 for Form 2.
        if ((run.submode & 0x24) != 0x24) return fail(p, "'tone' is for Form 2 audio sectors");
        const std::string& text = opts["tone"];
        const size_t comma = text.find(',');
        uint64_t left = 0, right = 0;
        // Without a comma, substr(0, npos) is the whole text, so the same line reads both forms.
        if (!number_of(text.substr(0, comma), 0xFFFF, left) ||
            (comma != std::string::npos && !number_of(text.substr(comma + 1), 0xFFFF, right)))
            return fail(p, "bad tone '" + text + "'");
        // In mono the right period stays 0, since discbuild_tone_sector refuses any other value
        // there. This needs the coding byte, so "ci" must have been read before.
        if (comma == std::string::npos && tone_stereo(run.coding)) right = left;
        uint8_t probe[discbuild_audio_sector_bytes];
        // A trial run into a scratch buffer, so bad periods are reported with their line.
        // fill_sector ignores the result later, on the strength of this check.
        if (!discbuild_tone_sector(run.coding, uint32_t(left), uint32_t(right), probe))
            return fail(p, "tone '" + text + "': a period is 0 or at least 2, and mono has one");
        run.tone = true;
        run.tone_left = uint32_t(left);
        run.tone_right = uint32_t(right);
    }
    // The cursor never moves back, so a file's runs are stored in ascending order and do not
    // overlap.
    file.runs.push_back(run);
    file.rt_cursor += run.count;
    return true;
}

// Sends a line to the handler of the innermost open node. "end" comes first because it means the
// same in all of them; the statements further down are reached only while a directory is open.
static bool statement(Parser& p, const std::vector<std::string>& words) {
    Disc& disc = *p.disc;
    // This reference dies when open_node grows the node list, which is why each of those calls is
    // returned from at once.
    Node& current = disc.nodes[size_t(p.open_nodes.back())];
    const std::string& k = words[0];
    if (k == "end") {
        if (words.size() != 1) return fail(p, "'end' takes no arguments");
        // The root is never popped, so open_nodes.back() is valid on every line.
        if (p.open_nodes.size() == 1) return fail(p, "'end' without an open dir, file or rtfile");
        if (current.kind == node_rtfile && !game_record_closed(p, current, "end")) return false;
        p.open_nodes.pop_back();
        return true;
    }
    if (current.kind == node_file) return file_statement(p, current, words);
    if (current.kind == node_rtfile) return rtfile_statement(p, current, words);

    uint64_t v = 0;
    if (k == "dir") return open_node(p, words, node_dir);
    if (k == "file") return open_node(p, words, node_file);
    if (k == "rtfile") return open_node(p, words, node_rtfile);
    if (k == "game") {
        if (words.size() != 1) return fail(p, "'game' takes no arguments");
        // The rules for game files are applied as their lines are read, so a file opened earlier
        // would have escaped them. A "dir" counts as well, because it is a node too.
        if (disc.nodes.size() > 1) return fail(p, "'game' must come before the files");
        p.game = true;
        return true;
    }
    if (k == "label") {
        if (words.size() != 2 || words[1].size() != 5) return fail(p, "'label' takes one word of 5 characters");
        disc.label_id = words[1];
        return true;
    }
    if (k == "volume") {
        if (words.size() != 2) return fail(p, "'volume' takes one word");
        disc.volume = words[1];
        return true;
    }
    if (k == "image_size") {
        // The largest size is 0xFFFFFFFF whole sectors, which keeps later 64-bit byte offsets from
        // overflowing. The size need not be a multiple of 2,352.
        if (words.size() != 2 || !number_arg(p, words, 1, uint64_t(0xFFFFFFFF) * raw_bytes, v))
            return fail(p, "'image_size' takes one number");
        disc.image_size_given = true;
        disc.image_size = v;
        return true;
    }
    if (k == "patch") {
        Patch patch{};
        uint64_t lsn = 0, offset = 0;
        // With no bytes after the offset the patch is still recorded; it changes nothing in the
        // sector but makes the image reach at least that far.
        if (!number_arg(p, words, 1, 0xFFFFFFFF, lsn) || !number_arg(p, words, 2, raw_bytes - user_offset, offset) ||
            !hex_bytes(p, words, 3, patch.bytes))
            return false;
        // The room ends at the raw sector's end, not at 2,048 bytes, so a patch can also reach the
        // bytes behind Form 1 data.
        if (offset + patch.bytes.size() > raw_bytes - user_offset) return fail(p, "patch runs past the sector");
        patch.lsn = uint32_t(lsn);
        patch.offset = uint32_t(offset);
        disc.patches.push_back(patch);
        return true;
    }
    return fail(p, "unknown statement '" + k + "'");
}

// ---- layout

static uint64_t sectors_for(uint64_t bytes) { return (bytes + form1_bytes - 1) / form1_bytes; }

// Builds an ISO 9660 style record with the CD-i attributes and file number behind the name. Its
// length depends on the name alone, so lay_out can size directories before any address is known.
static std::vector<uint8_t> directory_record(const std::string& name, uint32_t lsn, uint32_t size, uint16_t attributes,
                                             uint8_t file_number, bool directory) {
    // Rounds up to an even offset for the part behind the name. A 5-letter name gives (33 + 5 + 1)
    // & ~1 = 38 and a record of 48 bytes.
    uint32_t system_use = (33 + uint32_t(name.size()) + 1) & ~1u;
    std::vector<uint8_t> r(system_use + 10, 0);
    r[0] = uint8_t(r.size());
    // Address and size are each a pair of little-endian and big-endian values in ISO 9660. Only
    // the big-endian halves, at 6 and 14, are filled; the others stay 0.
    put32(r, 6, lsn);
    put32(r, 14, size);
    r[18] = 94;   // recorded 1994-01-01 00:00:00
    r[19] = 1;
    r[20] = 1;
    r[25] = directory ? 2 : 0;
    put16(r, 30, 1);   // volume sequence number
    r[32] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), r.begin() + 33);
    put16(r, system_use + 4, attributes);
    r[system_use + 8] = file_number;
    return r;
}

static uint16_t attributes_of(const Node& n) {
    if (n.attributes_given) return n.attributes;
    return n.kind == node_dir ? 0x8555 : 0x0555;
}

// A directory's records packed into whole sectors; no record crosses a sector.
static void build_directory(Disc& disc, int32_t index) {
    // lay_out runs this twice for each directory. The first pass settles the sizes while the
    // addresses are still missing; the second writes the same number of bytes with addresses and
    // sizes filled in. Rebuilding from scratch is what makes the repeat harmless.
    Node& dir = disc.nodes[size_t(index)];
    // The root has no parent and stands in for its own.
    const Node& parent = disc.nodes[size_t(dir.parent < 0 ? index : dir.parent)];
    std::vector<std::vector<uint8_t>> records;
    // The one-byte names 0 and 1 stand for the directory itself and its parent, and must be the
    // first two records.
    records.push_back(directory_record(std::string(1, '\0'), dir.lsn, dir.size, attributes_of(dir), 0, true));
    records.push_back(directory_record(std::string(1, '\1'), parent.lsn, parent.size, attributes_of(parent), 0, true));
    for (int32_t c : dir.children) {
        const Node& n = disc.nodes[size_t(c)];
        records.push_back(directory_record(n.name, n.lsn, n.size, attributes_of(n), n.kind == node_dir ? 0 : n.file_number,
                                           n.kind == node_dir));
    }
    dir.content.clear();
    size_t used = 0;
    for (const std::vector<uint8_t>& r : records) {
        // With 2,030 bytes used, a 48-byte record would cross the boundary, so 18 zero bytes fill
        // the sector and the record starts the next one.
        if (used + r.size() > form1_bytes) {
            dir.content.resize(dir.content.size() + (form1_bytes - used), 0);
            used = 0;
        }
        dir.content.insert(dir.content.end(), r.begin(), r.end());
        used += r.size();
    }
    dir.content.resize(size_t(sectors_for(dir.content.size()) * form1_bytes), 0);
    dir.size = uint32_t(dir.content.size());
}

// Called twice as well: lay_out uses only the length of the result, while write_image calls it
// again once the directories have their sectors.
static std::vector<uint8_t> path_table(const Disc& disc, std::string& error) {
    std::vector<int32_t> order{0};
    // The list grows while it is walked, which gives a breadth-first order: each directory's
    // parent stands before it, and directories nearer the root come first.
    for (size_t i = 0; i < order.size(); i++)
        for (int32_t c : disc.nodes[size_t(order[i])].children)
            if (disc.nodes[size_t(c)].kind == node_dir) order.push_back(c);
    std::vector<uint8_t> table;
    for (size_t i = 0; i < order.size(); i++) {
        const Node& n = disc.nodes[size_t(order[i])];
        std::string name = i == 0 ? std::string(1, '\0') : n.name;
        // Parents are named by their position in the table, counted from 1. The root is entry 1
        // and its own parent.
        uint32_t parent_number = 1;
        for (size_t k = 0; k < order.size(); k++)
            if (i > 0 && order[k] == n.parent) parent_number = uint32_t(k + 1);
        // Entries are padded to an even length: a 5-letter name takes 8 + 5 + 1 = 14 bytes.
        std::vector<uint8_t> r(8 + name.size() + (name.size() & 1), 0);
        r[0] = uint8_t(name.size());
        put32(r, 2, n.lsn);
        put16(r, 6, parent_number);
        std::copy(name.begin(), name.end(), r.begin() + 8);
        table.insert(table.end(), r.begin(), r.end());
    }
    if (table.size() > 64 * form1_bytes) error = "too many directories for the path table";
    return table;
}

// Works in an order where each step needs the one before: file sizes, directory sizes, path table
// length, fixed places, free places, and last the directory records again with real addresses.
static bool lay_out(Disc& disc, std::string& error) {
    // Sizes first: directories only need their entries' names for that.
    for (Node& n : disc.nodes) {
        if (n.kind == node_file) {
            if (n.size_given && n.size < n.content.size()) {
                error = "line " + std::to_string(n.line) + ": size smaller than the content of " + n.name;
                return false;
            }
            if (!n.size_given) n.size = uint32_t(n.content.size());
            // An empty file without a given size gets 0 sectors. It still receives an address, but
            // takes no room there.
            n.sectors = std::max(sectors_for(n.size), sectors_for(n.content.size()));
        } else if (n.kind == node_rtfile) {
            if (!n.size_given) {
                // The size field is 32 bits wide and counts 2,048 bytes per sector, so 2,097,151
                // sectors is the most it can show.
                if (n.rt_cursor > 0xFFFFFFFFu / form1_bytes) {
                    error = "line " + std::to_string(n.line) + ": real-time file too long for its size field";
                    return false;
                }
                n.size = n.rt_cursor * form1_bytes;
            }
            // A given size may be smaller or larger than what was written; the larger of the two
            // is reserved, so the next node cannot land on written sectors.
            n.sectors = std::max(sectors_for(n.size), uint64_t(n.rt_cursor));
        }
    }
    for (size_t i = 0; i < disc.nodes.size(); i++)
        if (disc.nodes[i].kind == node_dir) {
            build_directory(disc, int32_t(i));
            disc.nodes[i].sectors = sectors_for(disc.nodes[i].size);
        }

    struct Extent {
        uint64_t first, end;
        int32_t node;
    };
    // The path table's size depends only on the directories' names.
    std::vector<uint8_t> table = path_table(disc, error);
    if (!error.empty()) return false;
    // The table takes one sector even when short. If it needs two, the first free sector becomes
    // 20 and not 19.
    disc.path_table_sectors = uint32_t(std::max<uint64_t>(1, sectors_for(table.size())));
    uint32_t first_free = path_table_lsn + disc.path_table_sectors;

    std::vector<Extent> fixed;
    for (size_t i = 0; i < disc.nodes.size(); i++) {
        const Node& n = disc.nodes[i];
        // open_node could only test against 19, as the directories were not all known then.
        if (n.explicit_lsn && n.lsn < first_free) {
            error = "line " + std::to_string(n.line) + ": sectors below " + std::to_string(first_free) + " are reserved";
            return false;
        }
        if (n.explicit_lsn && n.sectors > 0) fixed.push_back({n.lsn, n.lsn + n.sectors, int32_t(i)});
    }
    // Sorted by start, it is enough to compare each extent with the one before it, because the
    // search stops at the first overlap.
    std::sort(fixed.begin(), fixed.end(), [](const Extent& a, const Extent& b) { return a.first < b.first; });
    for (size_t i = 1; i < fixed.size(); i++) {
        if (fixed[i].first < fixed[i - 1].end) {
            const Node& a = disc.nodes[size_t(fixed[i - 1].node)];
            const Node& b = disc.nodes[size_t(fixed[i].node)];
            error = "line " + std::to_string(b.line) + ": " + b.name + " overlaps " + a.name;
            return false;
        }
    }
    // Nodes without "at" are placed in description order, the root first, and the cursor only
    // moves forward. A gap left before a fixed extent because one node did not fit is not used for
    // later nodes.
    uint64_t cursor = first_free;
    for (Node& n : disc.nodes) {
        if (n.explicit_lsn) continue;
        uint64_t at = cursor;
        for (bool moved = true; moved;) {
            moved = false;
            for (const Extent& e : fixed) {
                // The two half-open ranges share a sector. With a fixed extent 25 to 30 and a
                // cursor at 20, a file of 10 sectors would reach 30 and is moved to start at 30,
                // while one of 5 sectors stays at 20.
                if (n.sectors > 0 && at < e.end && at + n.sectors > e.first) {
                    at = e.end;
                    moved = true;
                }
            }
        }
        if (at + n.sectors > 0xFFFFFFFFu) {
            error = "line " + std::to_string(n.line) + ": disc too large";
            return false;
        }
        n.lsn = uint32_t(at);
        cursor = at + n.sectors;
    }
    // Covers the nodes placed with "at", which the loop above passed over.
    for (const Node& n : disc.nodes) {
        if (uint64_t(n.lsn) + n.sectors > 0xFFFFFFFFu) {
            error = "line " + std::to_string(n.line) + ": disc too large";
            return false;
        }
    }
    // Now that every node has its sector, the records get their addresses.
    for (size_t i = 0; i < disc.nodes.size(); i++)
        if (disc.nodes[i].kind == node_dir) build_directory(disc, int32_t(i));
    return true;
}

// Shorter text is filled up with blanks and longer text is cut at `width`. The buffer must already
// reach at + width.
static void put_text(std::vector<uint8_t>& b, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width; i++) b[at + i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

// ---- sectors

enum SourceKind : int32_t { source_system, source_label, source_terminator, source_path_table, source_node, source_run,
                            source_patch_only };

// A stretch of consecutive sectors written from one thing.
struct Source {
    // For sources without a node or run those indexes are -1. fill_sector is told which sector of
    // the stretch to build, from 0 to count - 1.
    uint64_t lsn;
    uint32_t count;
    int32_t kind;
    int32_t node;
    int32_t run;
};

// What fill_sector needs besides the source. The label is filled in late, because it holds the
// disc's extent.
struct Writer {
    const Disc* disc;
    std::vector<uint8_t> label;
    std::vector<uint8_t> table;
};

static uint8_t bcd(uint32_t v) { return uint8_t((v / 10 % 10) << 4 | v % 10); }

// Writes the first 24 bytes of a raw sector: 12 of sync, the time address with mode 2, and the
// subheader, which Mode 2 sectors carry twice.
static void sector_frame(uint8_t* s, uint64_t lsn, uint8_t file_number, uint8_t channel, uint8_t submode,
                         uint8_t coding) {
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    // Disc time runs 150 frames (two seconds) ahead of the sector number: sector 16 becomes 166,
    // or 00:02:16.
    uint64_t a = lsn + 150;
    s[12] = bcd(uint32_t(a / (75 * 60)));
    s[13] = bcd(uint32_t(a / 75 % 60));
    s[14] = bcd(uint32_t(a % 75));
    s[15] = 2;
    s[16] = s[20] = file_number;
    s[17] = s[21] = channel;
    s[18] = s[22] = submode;
    s[19] = s[23] = coding;
}

// Stops at the end of the source bytes, so a last, short piece leaves zeros behind it, and a start
// beyond the end copies nothing.
static void copy_chunk(uint8_t* s, const std::vector<uint8_t>& bytes, uint64_t from, uint32_t length) {
    for (uint32_t i = 0; i < length && from + i < bytes.size(); i++) s[user_offset + i] = bytes[size_t(from + i)];
}

static void fill_sector(const Writer& w, const Source& src, uint32_t k, uint8_t* s) {
    // What is not set below stays zero, including the bytes behind the user data.
    std::memset(s, 0, raw_bytes);
    const Disc& disc = *w.disc;
    uint64_t lsn = src.lsn + k;
    switch (src.kind) {
    case source_system:
        sector_frame(s, lsn, 0, 0, 0x08, 0);
        break;
    case source_label:
        // 0x89 combines the end-of-file, data and end-of-record bits, used here for the last
        // sector of a structure.
        sector_frame(s, lsn, 0, 0, 0x89, 0);
        std::copy(w.label.begin(), w.label.end(), s + user_offset);
        break;
    case source_terminator:
        sector_frame(s, lsn, 0, 0, 0x89, 0);
        s[user_offset] = 0xFF;
        std::memcpy(s + user_offset + 1, "CD-I ", 5);
        s[user_offset + 6] = 1;
        break;
    case source_path_table:
        sector_frame(s, lsn, 0, 0, uint8_t(k + 1 == src.count ? 0x89 : 0x08), 0);
        copy_chunk(s, w.table, uint64_t(k) * form1_bytes, form1_bytes);
        break;
    case source_node: {
        const Node& n = disc.nodes[size_t(src.node)];
        // src.count covers the sectors with content, not those reserved by a larger size, so the
        // end marks sit on the last sector really written.
        bool last = k + 1 == src.count;
        sector_frame(s, lsn, n.kind == node_dir ? 0 : n.file_number, 0, uint8_t(last ? 0x89 : 0x08), 0);
        copy_chunk(s, n.content, uint64_t(k) * form1_bytes, form1_bytes);
        break;
    }
    case source_run: {
        const Node& n = disc.nodes[size_t(src.node)];
        const RtRun& run = n.runs[size_t(src.run)];
        uint8_t submode = uint8_t(run.submode | (run.eor_last && k + 1 == run.count ? 0x01 : 0));
        uint8_t file_number = run.file_number < 0 ? n.file_number : uint8_t(run.file_number);
        // The channel list starts over with each run, whatever channel the run before it ended on.
        sector_frame(s, lsn, file_number, run.channels[k % run.channels.size()], submode, run.coding);
        // The Form 2 bit decides how much user data a sector holds, and with it how an included
        // file is cut into pieces.
        uint32_t length = (submode & 0x20) ? form2_bytes : form1_bytes;
        if (run.blob >= 0) {
            // A file shorter than the run leaves zeros in the remaining sectors, and a longer one
            // is cut off at the run's end.
            copy_chunk(s, disc.blobs[size_t(run.blob)], uint64_t(k) * length, length);
        } else if (run.tone) {
            // Every sector gets the same samples, so the wave starts over at each one. It runs on
            // without a jump when the period divides the sample count, as 64 does the 4,032 of
            // 4-bit mono.
            discbuild_tone_sector(run.coding, run.tone_left, run.tone_right, s + user_offset);
        } else {
            // Counts from the start of the file and not of the run, so splitting a run into two
            // statements with the same seed gives the same bytes.
            uint32_t seed = run.seed + run.first + k;
            for (uint32_t i = 0; i < length; i++) s[user_offset + i] = discbuild_pattern_byte(seed, i);
        }
        break;
    }
    // Such a sector has neither sync nor header: it is all zeros apart from the patches.
    default:   // a patched hole
        break;
    }
    // Done last so that patches win over everything above. Where two touch the same byte, the
    // later statement wins.
    for (const Patch& patch : disc.patches)
        if (patch.lsn == lsn) std::copy(patch.bytes.begin(), patch.bytes.end(), s + user_offset + patch.offset);
}

// Images can pass 2 GiB, which a plain fseek with a 32-bit long, as on Windows, could not address.
static bool seek_to(FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
#else
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
#endif
}

static bool write_image(const Disc& disc, const std::string& bin_path, std::string& error) {
    Writer w{&disc, std::vector<uint8_t>(form1_bytes, 0), {}};
    w.table = path_table(disc, error);
    if (!error.empty()) return false;

    std::vector<Source> sources;
    sources.push_back({0, 16, source_system, -1, -1});
    sources.push_back({label_lsn, 1, source_label, -1, -1});
    sources.push_back({terminator_lsn, 1, source_terminator, -1, -1});
    sources.push_back({path_table_lsn, disc.path_table_sectors, source_path_table, -1, -1});
    uint64_t end = path_table_lsn + disc.path_table_sectors;
    for (size_t i = 0; i < disc.nodes.size(); i++) {
        const Node& n = disc.nodes[i];
        // Uses the reserved sectors, so room left unwritten at the end of the last file still
        // belongs to the disc.
        end = std::max(end, uint64_t(n.lsn) + n.sectors);
        if (n.kind == node_rtfile) {
            for (size_t r = 0; r < n.runs.size(); r++)
                sources.push_back({uint64_t(n.lsn) + n.runs[r].first, n.runs[r].count, source_run, int32_t(i), int32_t(r)});
        } else {
            uint64_t written = sectors_for(n.content.size());
            // Directories come through here too, as their records are in `content`.
            if (written > 0) sources.push_back({n.lsn, uint32_t(written), source_node, int32_t(i), -1});
        }
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.lsn < b.lsn; });
    for (const Patch& patch : disc.patches) {
        end = std::max(end, uint64_t(patch.lsn) + 1);
        bool covered = false;
        for (const Source& s : sources) covered = covered || (patch.lsn >= s.lsn && patch.lsn < s.lsn + s.count);
        // Only sectors that belong to a source are ever built, so a patch in a hole needs a source
        // of its own. A second patch to the same sector then finds it covered, and the sector is
        // written once.
        if (!covered) sources.push_back({patch.lsn, 1, source_patch_only, -1, -1});
        std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.lsn < b.lsn; });
    }

    // The label, now that the disc's extent is known.
    std::vector<uint8_t>& l = w.label;
    l[0] = 1;
    put_text(l, 1, 5, disc.label_id);
    l[6] = 1;
    put_text(l, 8, 32, "CD-RTOS");
    put_text(l, 40, 32, disc.volume);
    // The disc's length in sectors, which is why the label waits until files and patches have all
    // been counted.
    put32(l, 84, uint32_t(std::min<uint64_t>(end, 0xFFFFFFFF)));
    put16(l, 122, 1);
    put16(l, 126, 1);
    put16(l, 130, form1_bytes);
    put32(l, 136, uint32_t(w.table.size()));
    put32(l, 148, path_table_lsn);

    // In bytes, so a given image size may end in the middle of a sector.
    uint64_t limit = disc.image_size_given ? disc.image_size : end * raw_bytes;
    FILE* file = std::fopen(bin_path.c_str(), "wb");
    if (!file) {
        error = "cannot create '" + bin_path + "'";
        return false;
    }
    std::vector<char> buffer(1 << 20);
    // Has to come before any other use of the stream, and the buffer must outlive it; the vector
    // lasts until after fclose.
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    uint8_t sector[raw_bytes];
    uint64_t position = 0;
    bool ok = true;
    for (const Source& src : sources) {
        for (uint32_t k = 0; k < src.count && ok; k++) {
            uint64_t offset = (src.lsn + k) * raw_bytes;
            // Sources are in ascending order, so everything after this point lies past the limit
            // too, and each remaining source stops at its first sector.
            if (offset >= limit) break;
            fill_sector(w, src, k, sector);
            // The last sector is cut if the limit falls inside it.
            size_t n = size_t(std::min<uint64_t>(raw_bytes, limit - offset));
            // Seeks only across holes; sectors that follow each other are written straight on. The
            // skipped stretch reads as zeros.
            if (offset != position) ok = seek_to(file, offset);
            ok = ok && std::fwrite(sector, 1, n, file) == n;
            position = offset + n;
        }
    }
    // A hole or a larger image size at the end leaves the file too short. Writing one zero at
    // limit - 1 stretches it to exactly the limit.
    if (ok && position < limit) {
        uint8_t zero = 0;
        ok = seek_to(file, limit - 1) && std::fwrite(&zero, 1, 1, file) == 1;
    }
    // Closing flushes the large buffer, so a full disk may only show up here.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write '" + bin_path + "'";
    return ok;
}

static bool write_cue(const std::string& bin_path, const std::string& cue_path, std::string& error) {
    size_t slash = bin_path.find_last_of("/\\");
    // The cue sheet names the image without its folder, so it finds the image only if both are in
    // the same folder.
    std::string name = slash == std::string::npos ? bin_path : bin_path.substr(slash + 1);
    // Binary mode keeps the line ends as written on every platform.
    FILE* file = std::fopen(cue_path.c_str(), "wb");
    if (!file) {
        error = "cannot create '" + cue_path + "'";
        return false;
    }
    std::string text = "FILE \"" + name + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write '" + cue_path + "'";
    return ok;
}

// An empty cue_path means no cue sheet is written. `error` may be null and is set only on failure.
bool discbuild_write(const std::string& description, const std::string& base_folder, const std::string& bin_path,
                     const std::string& cue_path, std::string* error) {
    Disc disc{};
    disc.label_id = "CD-I ";
    disc.volume = "QARVEX TEST";
    Node root{};
    root.kind = node_dir;
    root.parent = -1;
    disc.nodes.push_back(root);
    // The list of open nodes starts with index 0, the root pushed just above, so top-level
    // statements have a directory to go to.
    Parser p{&disc, base_folder, 0, {}, {0}};

    size_t start = 0;
    while (start < description.size()) {
        size_t end = description.find('\n', start);
        if (end == std::string::npos) end = description.size();
        std::string line = description.substr(start, end - start);
        start = end + 1;
        p.line++;
        // Accepts descriptions with CR LF line ends; otherwise the CR would stick to the last
        // word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        if (!split_words(p, line, words)) break;
        // Blank and comment lines give no words and are passed over, but they have been counted,
        // so line numbers in messages match the text.
        if (!words.empty() && !statement(p, words)) break;
    }
    // Asked only when parsing went well, since an earlier error usually leaves nodes open as well.
    // The line named is where the node was opened.
    if (p.error.empty() && p.open_nodes.size() > 1) {
        const Node& n = disc.nodes[size_t(p.open_nodes.back())];
        p.error = "line " + std::to_string(n.line) + ": '" + n.name + "' is not closed with 'end'";
    }
    std::string message = p.error;
    // Each stage runs only if the one before succeeded, so a description or layout error leaves an
    // existing image untouched. If only the cue sheet fails, the finished image stays.
    bool ok = message.empty() && lay_out(disc, message) && write_image(disc, bin_path, message) &&
              (cue_path.empty() || write_cue(bin_path, cue_path, message));
    if (!ok && error) *error = message;
    return ok;
}
