/*
 * Drives the disc builder with small text descriptions and checks the bytes it writes: disc
 * structures, subheaders, modules, patches and ADPCM tones. Most tests build an image, load it
 * whole and compare fields at fixed sector offsets, while some read it back through the runtime's
 * own disc reader, which needs disc_open first. The refusal tests call discbuild_write directly
 * and look for a fragment of the error text. Expected sector numbers follow from the root
 * directory sitting at sector 19 and files taking the sectors after it, so a change in placement
 * shifts many of them at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/cdi/adpcm.h"
#include "runtime/cdi/disc.h"
#include "tests/cdi/disc_fixture.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

// A raw sector is 2,352 bytes: 12 of sync, 4 of header, 8 of subheader, then the data. Nothing is
// bounds-checked here, so the tests assert the image size before they index into it.
static const uint8_t* raw_at(const std::vector<uint8_t>& image, uint32_t lsn) { return image.data() + size_t(lsn) * 2352; }
// Skips the 24 bytes of sync, header and subheader. The same offset serves both forms, which
// differ only in how many data bytes follow: 2,048 in Form 1, 2,324 in Form 2.
static const uint8_t* user_at(const std::vector<uint8_t>& image, uint32_t lsn) { return raw_at(image, lsn) + 24; }
// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign bit
// of an int.
static uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
static uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Shared by the layout test and the fixed-hash test. Any edit here moves the sector numbers
// expected by the first and changes the hash expected by the second.
static const char layout_description[] =
    "# a file, a directory with a file, a real-time file\n"
    "file a.txt\n"
    "  text hello\n"
    "end\n"
    "dir sub\n"
    "  file b\n"
    "    bytes 5000 seed 3\n"
    "  end\n"
    "end\n"
    "rtfile rt fnum 7\n"
    "  record 3 ch 0,1 sm data+form2 ci 0x15\n"
    "end\n";

TEST(DiscBuild, LaysOutLabelPathTableDirectoriesAndFiles) {
    std::string bin = build_disc("layout", layout_description);
    // File b holds 5,000 bytes, which is two full sectors of 2,048 and 904 bytes of a third, hence
    // 22 to 24. The last sector in use is 27, so the image has 28.
    std::vector<uint8_t> image = file_bytes(bin);
    // root 19, a.txt 20, sub 21, b 22-24, rt 25-27
    ASSERT_EQ(image.size(), 28u * 2352);

    const uint8_t* label = raw_at(image, 16);
    EXPECT_EQ(label[0], 0x00);
    EXPECT_EQ(label[1], 0xFF);
    EXPECT_EQ(label[11], 0x00);
    EXPECT_EQ(label[12], 0x00);   // MSF of 16 + 150 = 00:02:16, BCD
    EXPECT_EQ(label[13], 0x02);
    EXPECT_EQ(label[14], 0x16);
    EXPECT_EQ(label[15], 2);
    // The label pointer is raw, so offsets into the volume descriptor need 24 added: 25 is
    // descriptor byte 1, where the standard identifier starts.
    EXPECT_EQ(std::memcmp(label + 25, "CD-I ", 5), 0);
    EXPECT_EQ(be32(label + 24 + 84), 28u);    // volume space
    EXPECT_EQ(be32(label + 24 + 148), 18u);   // path table

    // A path table record is 8 bytes plus the name, padded to an even length. The root's one-byte
    // name makes 10, so the second record starts at 10 and its extent, parent and name are at 12,
    // 16 and 18.
    const uint8_t* table = user_at(image, 18);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(be32(table + 2), 19u);
    EXPECT_EQ(table[10], 3);   // second record: "sub", in the root
    EXPECT_EQ(be32(table + 12), 21u);
    EXPECT_EQ(be16(table + 16), 1u);
    EXPECT_EQ(std::memcmp(table + 18, "sub", 3), 0);

    const uint8_t* root = user_at(image, 19);
    // Directory records have a 33-byte fixed part, then the name padded to an even offset, then 10
    // bytes of system use. The extent and size are read at 6 and 14, the big-endian halves of
    // their fields.
    EXPECT_EQ(root[0], 44);   // "." : 33 + 1 rounded to 34, plus 10
    EXPECT_EQ(be32(root + 6), 19u);
    EXPECT_EQ(be32(root + 14), 2048u);
    EXPECT_EQ(root[33], 0);
    EXPECT_EQ(root[44 + 33], 1);   // ".."
    // "." and ".." take 44 bytes each, so the first named entry begins at 88.
    const uint8_t* a = root + 88;
    EXPECT_EQ(a[0], 48);   // system use from 33 + 5 = 38, plus 10
    EXPECT_EQ(be32(a + 6), 20u);
    EXPECT_EQ(be32(a + 14), 5u);
    EXPECT_EQ(std::memcmp(a + 33, "a.txt", 5), 0);
    // The attributes lie 4 bytes into the system use area, which starts at 38 for this five-letter
    // name: 38 + 4 = 42.
    EXPECT_EQ(be16(a + 42), 0x0555);
    const uint8_t* sub = a + 48;
    EXPECT_EQ(be32(sub + 6), 21u);
    // Name "sub" ends at 33 + 3 = 36, already even, so no pad byte is needed. Bit 15 of the
    // attributes marks a directory.
    EXPECT_EQ(be16(sub + 36 + 4) & 0x8000, 0x8000);
    // Stepping by the record's own length byte also checks that length, since a wrong one would
    // land the next reads off the entry for rt.
    const uint8_t* rt = sub + sub[0];
    EXPECT_EQ(be32(rt + 6), 25u);
    // The directory size counts 2,048 bytes for each sector even though these Form 2 sectors carry
    // 2,324, so the size divided by 2,048 gives the sector count.
    EXPECT_EQ(be32(rt + 14), 3u * 2048);
    EXPECT_EQ(rt[36 + 8], 7);   // file number

    const uint8_t* b0 = user_at(image, 22);
    for (uint32_t i = 0; i < 2048; i++) ASSERT_EQ(b0[i], discbuild_pattern_byte(3, i)) << i;
    const uint8_t* b2 = user_at(image, 24);
    // Byte 4,999 is the last of the file: 4,999 - 2 * 2,048 = 903 in the third sector. From 904 on
    // the sector is padded with zeros.
    EXPECT_EQ(b2[903], discbuild_pattern_byte(3, 4999));
    EXPECT_EQ(b2[904], 0);
    EXPECT_EQ(raw_at(image, 24)[18], 0x89);   // last sector of a file: data, end of record and file

    // The channel list is cycled over the sectors of the run, so a list of two over three sectors
    // gives 0, 1, 0.
    const uint8_t expected_channels[3] = {0, 1, 0};
    for (uint32_t k = 0; k < 3; k++) {
        const uint8_t* s = raw_at(image, 25 + k);
        EXPECT_EQ(s[16], 7);
        EXPECT_EQ(s[17], expected_channels[k]);
        // Data 0x08 and Form 2 0x20 make 0x28. 'record' adds the end-of-record bit 0x01 to its
        // last sector only, giving 0x29.
        EXPECT_EQ(s[18], k == 2 ? 0x29 : 0x28);
        EXPECT_EQ(s[19], 0x15);
        // The four subheader bytes are stored twice in a row, and both copies must agree.
        EXPECT_EQ(std::memcmp(s + 16, s + 20, 4), 0);
        // Without a 'seed' option the pattern's seed here is 1 plus the sector's index in the
        // file, so neighbouring sectors differ and a swapped sector shows up.
        for (uint32_t i = 0; i < 2324; i++) ASSERT_EQ(s[24 + i], discbuild_pattern_byte(1 + k, i)) << k << " " << i;
        // The data ends at 24 + 2,324 = 2,348, and the checksum field of the Form 2 sector that
        // follows is left zero.
        EXPECT_EQ(s[2348], 0);
    }
}

// 64-bit FNV-1a: xor the byte in, then multiply by the prime. The product wraps modulo 2^64, which
// unsigned arithmetic defines, so the result doesn't depend on the platform.
static uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
    return h;
}

TEST(DiscBuild, OutputIsTheSameBytesEveryTime) {
    std::vector<uint8_t> first = file_bytes(build_disc("same1", layout_description));
    std::vector<uint8_t> second = file_bytes(build_disc("same2", layout_description));
    // Two empty vectors would compare equal, so the comparison below proves something only once
    // the image is known to have content.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The same value on every machine and in both builds.
    EXPECT_EQ(fnv1a(first), 0xAAA87E39578BBA87ull) << std::hex << fnv1a(first);
    EXPECT_EQ(file_bytes(disc_test_path("same1.cue")),
              std::vector<uint8_t>(std::begin("FILE \"same1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"),
                                   std::end("FILE \"same1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n") - 1));
}

TEST(DiscBuild, FarPlacedFilesLeaveHolesUnwritten) {
    std::string bin = build_disc("sparse",
                                 "file small\n bytes 100\nend\n"
                                 "rtfile far at 150000 fnum 2\n sectors 2 ch 3 sm video\n skip 1\nend\n");
    // The far file has two written sectors and one skipped one, 150000 to 150002. The skipped
    // sector still counts toward the length even though it comes last.
    EXPECT_EQ(std::filesystem::file_size(bin), uint64_t(150003) * 2352);   // 350 MB in
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(stat(bin.c_str(), &st), 0);
    // st_blocks counts 512-byte units of storage really allocated, unlike the file size. The 4 MiB
    // limit leaves room for file system overhead while still failing if the gap were written out.
    EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(4) << 20);   // the holes take no blocks
#endif
    // The reader calls below take no disc handle, so the image has to be opened before them.
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    const DiscFileEntry* far = disc_find_file("far");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->lsn, 150000u);
    EXPECT_EQ(far->size, 3u * 2048);
    uint8_t raw[2352];
    disc_read_sector(150001, raw);
    EXPECT_EQ(raw[16], 2);
    EXPECT_EQ(raw[17], 3);
    EXPECT_EQ(raw[18], 0x02);
    // This is the file's second sector, index 1, so its default seed is 1 + 1.
    EXPECT_EQ(raw[24], discbuild_pattern_byte(1 + 1, 0));
    disc_read_sector(150002, raw);   // the skipped sector: a hole
    for (uint8_t b : raw) ASSERT_EQ(b, 0);
    disc_read_sector(1000, raw);     // between the files
    for (uint8_t b : raw) ASSERT_EQ(b, 0);
}

TEST(DiscBuild, RealTimeStatementsSetEverySubheaderField) {
    // The include must exist before the build. Its 2,424 bytes are one full Form 2 sector of 'A'
    // and 100 bytes of 'B', so the change of letter falls exactly on the sector boundary.
    write_text_file(disc_test_path("audio.raw"), std::string(2324, 'A') + std::string(100, 'B'));
    std::vector<uint8_t> image = file_bytes(build_disc("rtstatements",
                                                       "rtfile rt at 30 fnum 4 size 20000\n"
                                                       "  sectors 3 ch 2-3,9 sm audio+form2+rt ci 5 seed 100\n"
                                                       "  goto 5\n"
                                                       "  sectors 1 sm 0x91 fn 9\n"
                                                       "  sectors 2 sm audio+form2 include audio.raw\n"
                                                       "end\n"));
    // The declared size, not the content, sets the length: 20,000 / 2,048 rounds up to 10 sectors,
    // although the statements end after sector 37.
    ASSERT_EQ(image.size(), 40u * 2352);   // 20,000 bytes: 10 sectors from 30
    const uint8_t channels[3] = {2, 3, 9};
    for (uint32_t k = 0; k < 3; k++) {
        const uint8_t* s = raw_at(image, 30 + k);
        EXPECT_EQ(s[16], 4);
        EXPECT_EQ(s[17], channels[k]);
        // Audio 0x04, Form 2 0x20 and real-time 0x40. 'sectors' adds no end-of-record bit, so all
        // three sectors have the same submode.
        EXPECT_EQ(s[18], 0x64);
        EXPECT_EQ(s[19], 5);
        // An explicit seed is the first sector's seed and grows by one for each sector of the run.
        EXPECT_EQ(s[24], discbuild_pattern_byte(100 + k, 0));
    }
    // 'goto' counts from the start of the file, so 'goto 5' continues at 30 + 5 = 35. The sectors
    // jumped over, 33 and 34, stay all zero, sync and header included.
    for (uint32_t lsn = 33; lsn < 35; lsn++)
        for (uint32_t i = 0; i < 2352; i++) ASSERT_EQ(raw_at(image, lsn)[i], 0) << lsn;
    // 'fn' overrides the file's own number 4 for this run, and a numeric 'sm' is written as the
    // whole submode byte.
    EXPECT_EQ(raw_at(image, 35)[16], 9);
    EXPECT_EQ(raw_at(image, 35)[18], 0x91);
    EXPECT_EQ(user_at(image, 36)[2323], 'A');
    EXPECT_EQ(user_at(image, 37)[0], 'B');
    EXPECT_EQ(user_at(image, 37)[100], 0);   // past the included bytes
}

TEST(DiscBuild, ModulesCarryHeaderParityNameAndCrc) {
    std::vector<uint8_t> body(37);
    for (size_t i = 0; i < body.size(); i++) body[i] = uint8_t(0xA0 + i);
    write_text_file(disc_test_path("body.bin"), std::string(body.begin(), body.end()));
    std::string bin = build_disc("module",
                                 "file cdi_test\n"
                                 "  module cdi_test body.bin exec 4 idata 8 mem 0x1000 stack 0x800\n"
                                 "  module second body.bin type 4 lang 0\n"
                                 "end\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // The reader hands back a buffer that the test owns, released by the delete[] at the end.
    ASSERT_EQ(disc_read_file(disc_find_file("cdi_test"), 1 << 20, &bytes, &size), 0);
    const uint8_t* m = bytes;
    EXPECT_EQ(be16(m), 0x4AFC);
    uint32_t module_size = be32(m + 4);
    EXPECT_EQ(module_size % 4, 0u);
    // The sum is header, body, name with its terminating zero, and 3 CRC bytes, rounded up to a
    // multiple of 4: 72 + 37 + 9 + 3 = 121, which becomes 124.
    EXPECT_EQ(module_size, (0x48u + 37 + 9 + 3 + 3) & ~3u);
    // The name follows the body directly, so its offset is 0x48 + 37 with no alignment.
    EXPECT_EQ(be32(m + 0x0C), 0x48u + 37);
    EXPECT_STREQ(reinterpret_cast<const char*>(m + be32(m + 0x0C)), "cdi_test");
    EXPECT_EQ(be16(m + 0x12), 0x0101);
    // The description gives 'exec' and 'idata' relative to the body, and the header stores them
    // from the module's start: 0x48 + 4 = 0x4C and, below, 0x48 + 8 = 0x50.
    EXPECT_EQ(be32(m + 0x30), 0x4Cu);
    EXPECT_EQ(be32(m + 0x38), 0x1000u);
    EXPECT_EQ(be32(m + 0x3C), 0x800u);
    EXPECT_EQ(be32(m + 0x40), 0x50u);
    EXPECT_EQ(be32(m + 0x44), 0u);
    EXPECT_EQ(m[0x48], 0xA0);
    uint32_t parity = 0;
    // The parity word is the last of the header's first 0x30 bytes and is chosen so that all 24
    // words xor to 0xFFFF. Any later change to one of those words needs the parity computed again.
    for (uint32_t i = 0; i < 0x30; i += 2) parity ^= be16(m + i);
    EXPECT_EQ(parity, 0xFFFFu);
    // The CRC over the whole module, its stored CRC included, leaves the
    // constant residue of a good OS-9 module.
    uint32_t crc = 0xFFFFFF;
    // Each byte enters at the top of a 24-bit register. A bit shifted out into bit 24 triggers the
    // xor with the polynomial, and the mask afterwards drops what was shifted out. Eight shifts of
    // 24 bits need at most 32, so the register never overflows.
    for (uint32_t i = 0; i < module_size; i++) {
        crc ^= uint32_t(m[i]) << 16;
        for (int b = 0; b < 8; b++) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= 0x800063;
        }
        crc &= 0xFFFFFF;
    }
    EXPECT_EQ(crc, 0x800FE3u);
    // Modules lie back to back in the file, so the first one's size gives the second one's start.
    // The size check below also proves that nothing follows the second.
    const uint8_t* second = m + module_size;
    EXPECT_EQ(be16(second), 0x4AFC);
    EXPECT_EQ(be16(second + 0x12), 0x0400);
    EXPECT_EQ(be32(second + 4), (0x48u + 37 + 7 + 3 + 3) & ~3u);
    EXPECT_EQ(size, module_size + be32(second + 4));
    delete[] bytes;
}

TEST(DiscBuild, ImageSizeCutsOrExtendsAndPatchesLandLast) {
    std::string description = "file f\n bytes 3000\nend\npatch 20 2 DEAD be ef\npatch 40 0 77\n";
    std::vector<uint8_t> image = file_bytes(build_disc("patched", description));
    ASSERT_EQ(image.size(), 41u * 2352);   // the patched hole at 40 extends the writing
    EXPECT_EQ(user_at(image, 20)[1], discbuild_pattern_byte(0, 1));
    // The hex digits may be grouped freely: "DEAD be ef" is four bytes, landing at data offsets 2
    // to 5. Byte 1, just before them, must keep the file's pattern.
    EXPECT_EQ(user_at(image, 20)[2], 0xDE);
    EXPECT_EQ(user_at(image, 20)[5], 0xEF);
    EXPECT_EQ(raw_at(image, 40)[0], 0);   // no sync in a patched hole
    EXPECT_EQ(user_at(image, 40)[0], 0x77);

    // The cut need not fall on a sector boundary: 17 * 2,352 = 39,984, so 40,000 ends 16 bytes
    // into sector 17, before the file's data.
    EXPECT_EQ(file_bytes(build_disc("cut", "image_size 40000\nfile f\n bytes 3000\nend\n")).size(), 40000u);
    // A disc without files ends with the root at sector 19, or 47,040 bytes, and the rest is
    // filled with zeros up to the requested size.
    std::vector<uint8_t> longer = file_bytes(build_disc("longer", "image_size 100000\n"));
    ASSERT_EQ(longer.size(), 100000u);
    EXPECT_EQ(longer[99999], 0);
}

TEST(DiscBuild, RejectsBadDescriptionsWithTheLine) {
    // Messages are matched as fragments, so 'cannot open' can leave out the path. Errors known
    // only at the end of a file, such as a missing 'end' or too small a size, name the line that
    // opened it. Limits are tested just past their edge: the patch puts 9 bytes at 2,320, reaching
    // 2,329 where a sector has 2,328 after its subheader, and file a fills 30 to 32 when b asks
    // for 32.
    struct Case {
        const char* description;
        const char* message;
    } cases[] = {
        {"frobnicate\n", "line 1: unknown statement 'frobnicate'"},
        {"\nfile a\n bytes 10\n", "line 2: 'a' is not closed with 'end'"},
        {"end\n", "line 1: 'end' without an open dir, file or rtfile"},
        {"file a\n bytes 12x\nend\n", "line 2: bad number '12x'"},
        {"file a at 5\nend\n", "line 1: sectors below 19 are reserved"},
        {"file a at 30\n bytes 5000\nend\nfile b at 32\n bytes 10\nend\n", "line 4: b overlaps a"},
        {"label CD-I\n", "line 1: 'label' takes one word of 5 characters"},
        {"patch 20 2320 00 11 22 33 44 55 66 77 88\n", "line 1: patch runs past the sector"},
        {"file a size 10\n bytes 20\nend\n", "line 1: size smaller than the content of a"},
        {"file a\n include missing.bin\nend\n", "cannot open"},
        {"rtfile r\n sectors 4\n goto 2\nend\n", "line 3: 'goto' cannot go backwards"},
        {"rtfile r\n record 0\nend\n", "line 2: 'record' needs at least one sector"},
        {"rtfile r\n sectors 1 sm data+bogus\nend\n", "line 2: bad submode 'data+bogus'"},
        {"rtfile r\n sectors 1 ch 5-2\nend\n", "line 2: bad channel list '5-2'"},
        {"file a\nend\ngame\n", "line 3: 'game' must come before the files"},
        {"file \"unterminated\n", "line 1: unterminated quoted word"},
        {"file a fnum 256\nend\n", "line 1: bad number '256' for fnum"},
        {"file a\n vorn rope missing.bin\nend\n", "cannot open"},
        {"file a\n vorn rope big_rope.bin\nend\n", "line 2: the rope's segment code must be 1 to 256 bytes"},
        // The game's real-time files: every record ends on an end-of-record
        // sector, and their data sectors are Form 1.
        {"game\nrtfile data.rtr\n record 2\n sectors 3\nend\n", "line 5: a record of data.rtr has no end-of-record sector before 'end'"},
        {"game\nrtfile pict.rtr\n sectors 7 ch 1 sm data+rt\n goto 1500\n record 1\nend\n",
         "line 4: a record of pict.rtr has no end-of-record sector before 'goto'"},
        {"game\nrtfile pict.rtr\n record 7 ch 1 sm data+form2+rt\nend\n", "line 3: data sectors of pict.rtr must be Form 1"},
    };
    {
        // One byte over the 256 allowed. The enclosing block closes the stream, which flushes the
        // file before the loop's builds read it.
        std::ofstream big(disc_test_folder() / "big_rope.bin", std::ios::binary);
        big << std::string(257, '\x4e');
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(discbuild_write(c.description, disc_test_folder().string(), disc_test_path("bad.bin"), "", &error))
            << c.description;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.description << " gave: " << error;
    }
}

// The game's rules bind only the game's files of a 'game' disc (test discs
// without it may break them on purpose), and a run that carries the
// end-of-record bit itself ends its record.
TEST(DiscBuild, GameFileRulesBindOnlyTheGamesFiles) {
    // In order: a name the rules don't cover, a covered name without 'game', a run that sets the
    // bit through 'eor', and Form 2 video, which the Form 1 rule for data sectors leaves alone. In
    // the last one, a 'record' closes the stretch before 'goto' and another the stretch before
    // 'end'.
    const char* accepted[] = {
        "game\nrtfile other.rtr\n sectors 3 sm data+form2\nend\n",
        "rtfile data.rtr\n record 2\n sectors 3 sm data+form2\nend\n",
        "game\nrtfile data.rtr\n sectors 2 sm data+eor\nend\n",
        "game\nrtfile pict.rtr\n sectors 6 ch 0 sm video+form2\n record 1 ch 1 sm data\n goto 1500\n record 1\nend\n",
    };
    for (const char* d : accepted) {
        std::string error;
        EXPECT_TRUE(discbuild_write(d, disc_test_folder().string(), disc_test_path("ok.bin"), "", &error)) << d << error;
    }
}

// The module data the builder refuses: labels that break the overworld's
// copy, and a menu text wider than the screen.
TEST(DiscBuild, RefusesLabelsAndMenuTextsOutsideTheirLimits) {
    // An empty string means accepted. The defaults must pass first, or the cases below could be
    // reporting a fault that was already there.
    EXPECT_EQ(vorn_hotspot_error(vorn_default_hotspots()), "");
    struct Case {
        uint16_t label_x, label_y, label_width, label_height;
        // Each case breaks a single rule: 30 is no multiple of 4, 64 * 40 is 2,560 bytes, and the
        // last two put the right edge at 712 and the bottom edge at 446.
        const char* message;
    } cases[] = {
        {200, 40, 30, 16, "hotspot 3's label width is not a multiple of 4"},
        {100, 40, 64, 40, "hotspot 3's label is larger than its 2,324-byte image slot"},
        {680, 40, 32, 16, "hotspot 3's label lies outside the map picture"},
        {200, 430, 32, 16, "hotspot 3's label lies outside the map picture"},
    };
    for (const Case& c : cases) {
        std::array<VornHotspot, 16> h = vorn_default_hotspots();
        h[3].label_x = c.label_x;
        h[3].label_y = c.label_y;
        h[3].label_width = c.label_width;
        h[3].label_height = c.label_height;
        EXPECT_EQ(vorn_hotspot_error(h), c.message) << c.label_x << "," << c.label_y;
    }
    // 24 characters of the widest glyph fill 384 pixels; one more is refused.
    VornMenu menu = vorn_default_menu();
    EXPECT_EQ(vorn_menu_error(menu, vorn_default_widest_glyph), "");
    menu.options[0][0] = std::string(384 / vorn_default_widest_glyph, 'W');
    const std::string fits = vorn_menu_error(menu, vorn_default_widest_glyph);
    // Only the width complaint is ruled out here, so another limit on the text may still speak up
    // without failing the test.
    EXPECT_EQ(fits.find("wider than 384"), std::string::npos) << fits;
    menu.options[0][0] += "W";
    EXPECT_NE(vorn_menu_error(menu, vorn_default_widest_glyph).find("may be wider than 384 pixels"), std::string::npos);
}

// The tone's sector decodes, through the program's ADPCM decoder and from any
// decoder state, to exactly the square waves of its periods, in every coding
// the audio sectors use: levels A (8-bit), B and C (4-bit), mono and stereo.
TEST(DiscBuild, ToneSectorsDecodeToTheirSquareWaves) {
    struct Case {
        uint8_t coding;
        uint32_t left, right;
        // A sector has 18 groups of 28-sample units, 8 units to a group at 4 bits and 4 at 8 bits:
        // 18 * 8 * 28 = 4,032, halved for 8-bit and halved again for stereo. Each nonzero period
        // in the table divides its count, so repeated sectors join without a break in the wave.
        uint32_t samples;   // a channel's, in the sector
    } cases[] = {
        {0x00, 36, 0, 4032},  {0x04, 72, 0, 4032},  {0x01, 48, 21, 2016}, {0x05, 36, 0, 2016},
        {0x05, 0, 56, 2016},  {0x10, 14, 0, 2016},  {0x11, 9, 2, 1008},   {0x15, 0, 0, 1008},
    };
    for (const Case& c : cases) {
        uint8_t sector[discbuild_audio_sector_bytes];
        // The filler makes any byte the builder fails to write visible, above all in the zero tail
        // after 18 * 128 = 2,304 bytes.
        std::memset(sector, 0xA5, sizeof sector);
        ASSERT_TRUE(discbuild_tone_sector(c.coding, c.left, c.right, sector)) << int(c.coding);
        EXPECT_EQ(discbuild_tone_samples(c.coding), c.samples);
        for (uint32_t i = 2304; i < discbuild_audio_sector_bytes; i++) EXPECT_EQ(sector[i], 0) << i;
        // One group of slack is added because the decoder writes whole groups at a moving
        // position. A sample count larger than expected then has some room before the check on n
        // reports it.
        std::vector<int16_t> left(c.samples + max_group_samples), right(left.size());
        // Deliberately loud leftovers in the decoder's history. If the sector's first samples were
        // predicted from earlier ones, these values would show up in the output.
        int32_t state[4] = {12000, -7000, 30000, -32768};
        uint32_t n = 0;
        for (uint32_t g = 0; g < 18; g++)
            n += uint32_t(adpcm_decode_group(sector + 128 * g, c.coding, state, &left[n], &right[n]));
        ASSERT_EQ(n, c.samples);
        const bool stereo = (c.coding & 3) == 1;
        auto square = [](uint32_t period, uint32_t i) {
            // The first half of a period is high, and an odd period has its extra sample there:
            // period 9 gives 5 high and 4 low. Period 0 means silence.
            return period == 0 ? 0 : 2 * (i % period) < period ? discbuild_tone_amplitude : -discbuild_tone_amplitude;
        };
        // Mismatches are counted and checked once, so a broken coding gives one failure and not
        // thousands.
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < n; i++) {
            wrong += left[i] != square(c.left, i);
            // In mono the decoder's right output must repeat the left, so it's compared with the
            // left period.
            wrong += right[i] != square(stereo ? c.right : c.left, i);
        }
        EXPECT_EQ(wrong, 0u) << "coding " << int(c.coding) << " periods " << c.left << "," << c.right;
    }
    uint8_t sector[discbuild_audio_sector_bytes];
    EXPECT_FALSE(discbuild_tone_sector(0x05, 1, 8, sector));   // a period of 1 is no wave
    EXPECT_FALSE(discbuild_tone_sector(0x04, 8, 8, sector));   // mono has one channel
}

// 'tone' writes that sector into each of its sectors, and is refused where
// it cannot be heard or fight another source of the data.
TEST(DiscBuild, ToneOptionWritesTheToneSectors) {
    std::vector<uint8_t> image = file_bytes(build_disc("tone",
                                                       "rtfile rt\n"
                                                       "  sectors 2 ch 3 sm audio+form2+rt ci 5 tone 36,0\n"
                                                       "  record 1 sm audio+form2 ci 1 tone 48\n"
                                                       "end\n"));
    ASSERT_EQ(image.size(), 23u * 2352);   // the root 19, rt 20-22
    uint8_t want[discbuild_audio_sector_bytes];
    ASSERT_TRUE(discbuild_tone_sector(5, 36, 0, want));
    for (uint32_t lsn : {20u, 21u}) {
        EXPECT_EQ(raw_at(image, lsn)[17], 3);
        EXPECT_EQ(raw_at(image, lsn)[19], 5);
        EXPECT_EQ(std::memcmp(user_at(image, lsn), want, sizeof want), 0) << lsn;
    }
    // Coding 1 is stereo, and a single period in the description stands for both channels, so the
    // direct call has to pass 48 twice.
    ASSERT_TRUE(discbuild_tone_sector(1, 48, 48, want));   // one period: both channels
    EXPECT_EQ(std::memcmp(user_at(image, 22), want, sizeof want), 0);

    // Text that doesn't parse, like '8x' or '8,', gets 'bad tone'. Well-formed periods that don't
    // suit the coding, a period of 1 or two periods in mono coding 4, get a message of their own.
    const char* refused[][2] = {
        {"rtfile r\n sectors 1 sm audio ci 5 tone 8\nend\n", "line 2: 'tone' is for Form 2 audio sectors"},
        {"rtfile r\n sectors 1 sm data+form2 tone 8\nend\n", "line 2: 'tone' is for Form 2 audio sectors"},
        {"rtfile r\n sectors 1 sm audio+form2 ci 5 tone 8 seed 2\nend\n", "line 2: 'tone' takes neither"},
        {"rtfile r\n sectors 1 sm audio+form2 ci 5 tone 8x\nend\n", "line 2: bad tone '8x'"},
        {"rtfile r\n sectors 1 sm audio+form2 ci 5 tone 8,\nend\n", "line 2: bad tone '8,'"},
        {"rtfile r\n sectors 1 sm audio+form2 ci 5 tone 1,8\nend\n", "line 2: tone '1,8'"},
        {"rtfile r\n sectors 1 sm audio+form2 ci 4 tone 8,8\nend\n", "line 2: tone '8,8'"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(discbuild_write(c[0], disc_test_folder().string(), disc_test_path("bad.bin"), "", &error)) << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " gave: " << error;
    }
}
