#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "runtime/cdi/disc.h"
#include "tests/cdi/disc_fixture.h"
#include "tests/support/fatal_capture.h"

static const char marker_disc[] = "file marker fnum 3\n text here\nend\n";

// The reader is handed the raw image itself: the host resolves cue sheets
// (disc_search), so a sheet given here is no image.
TEST(DiscImage, OpensTheRawImageItIsHanded) {
    std::string bin = build_disc("cuebase", marker_disc);
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    EXPECT_NE(disc_find_file("marker"), nullptr);
    LogCapture log;
    EXPECT_EQ(disc_open(disc_test_path("cuebase.cue").c_str()), -1);
    EXPECT_NE(log.text().find("not a CD-i disc"), std::string::npos) << log.text();
    EXPECT_EQ(disc_file_count(), 0);
}

// Only a regular file is opened: a FIFO would wait for a writer at the open,
// a device or a folder gives nothing to read. Each is refused at once with
// its reason, and a good image opens after it.
TEST(DiscImage, AnythingButARegularFileIsRefusedWithoutWaiting) {
    std::string good = build_disc("regular", marker_disc);
    std::vector<std::string> paths = {disc_test_folder().string()};
#ifdef _WIN32
    paths.push_back("NUL");
#else
    paths.push_back("/dev/null");
    std::string fifo = disc_test_path("fifo.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
#endif
    for (const std::string& path : paths) {
        LogCapture log;
        auto opened = std::async(std::launch::async, [&] { return disc_open(path.c_str()); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
#ifndef _WIN32
            // Let the open that waits for a writer go, so that the test ends.
            int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
#endif
            opened.wait();
            ADD_FAILURE() << path << ": the open waited";
            continue;
        }
        EXPECT_EQ(opened.get(), -1) << path;
        EXPECT_NE(log.text().find("disc: " + path + " is not a regular file"), std::string::npos)
            << path << ": " << log.text();
        EXPECT_EQ(disc_file_count(), 0) << path;
        ASSERT_EQ(disc_open(good.c_str()), 0) << path;
    }
    const char* reason = nullptr;
    EXPECT_EQ(open_regular_file(disc_test_path("missing.bin").c_str(), "rb", &reason), nullptr);
    EXPECT_STREQ(reason, "not found");
    std::FILE* file = open_regular_file(good.c_str(), "rb", &reason);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(reason, nullptr);
    uint8_t byte = 1;
    EXPECT_EQ(std::fread(&byte, 1, 1, file), 1u);   // reads as any file does
    EXPECT_EQ(byte, 0);
    std::fclose(file);
}

TEST(DiscImage, AnImageThatCannotBeOpenedFailsWithoutAMessage) {
    LogCapture log;
    EXPECT_EQ(disc_open(disc_test_path("no_such.bin").c_str()), -1);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(disc_open(nullptr), -1);
}

TEST(DiscImage, TheLabelMustBeWholeAndSayCdi) {
    struct Case {
        const char* name;
        std::string description;
        int result;
        const char* log;
    } cases[] = {
        {"sixteen", std::string("image_size ") + std::to_string(16 * 2352) + "\n", -1, "not a CD-i disc"},
        {"label_short", std::string("image_size ") + std::to_string(17 * 2352 - 1) + "\n", -1, "not a CD-i disc"},
        {"label_only", std::string("image_size ") + std::to_string(17 * 2352) + "\n", -1,
         "path table at lsn 18 lies outside the image (17 sectors)"},
        {"lower", "label \"cd-i \"\n", -1, "not a CD-i disc"},
        {"nul", "patch 16 5 00\n", -1, "not a CD-i disc"},
        {"type_byte", "patch 16 0 55\n", 0, "disc: marker"},   // only bytes 1-5 are compared
        {"whole", "", 0, "disc: marker         lsn     20 size         4 fnum 3"},
    };
    for (const Case& c : cases) {
        std::string bin = build_disc(std::string("label_") + c.name, c.description + marker_disc);
        LogCapture log;
        EXPECT_EQ(disc_open(bin.c_str()), c.result) << c.name;
        EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
    }
}

TEST(DiscImage, WalksDepthFirstInRecordOrderAndFindsBareNamesIgnoringCase) {
    std::string bin = build_disc("walk",
                                 "file first fnum 1\n text 1\nend\n"
                                 "dir d1\n"
                                 "  file inner1 fnum 2\n  text 22\n  end\n"
                                 "  dir d2\n    file deep fnum 3\n    text 333\n    end\n    file dup fnum 9\n    end\n  end\n"
                                 "  file inner2 fnum 4\n  end\n"
                                 "end\n"
                                 "file dup fnum 5\nend\n"
                                 "file cdi_vorn fnum 6\n text last\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    const char* order[] = {"first", "inner1", "deep", "dup", "inner2", "dup", "cdi_vorn"};
    const uint8_t numbers[] = {1, 2, 3, 9, 4, 5, 6};
    ASSERT_EQ(disc_file_count(), 7);
    for (int i = 0; i < 7; i++) {
        ASSERT_NE(disc_file_at(i), nullptr);
        EXPECT_STREQ(disc_file_at(i)->name, order[i]);
        EXPECT_EQ(disc_file_at(i)->file_number, numbers[i]);
        EXPECT_EQ(disc_file_at(i)->attributes, 0x0555);
    }
    EXPECT_EQ(disc_file_at(7), nullptr);
    EXPECT_EQ(disc_file_at(-1), nullptr);
    EXPECT_EQ(disc_find_file("CDI_VORN"), disc_file_at(6));
    EXPECT_EQ(disc_find_file("Deep"), disc_file_at(2));
    EXPECT_EQ(disc_find_file("dup")->file_number, 9);   // the first met wins
    EXPECT_EQ(disc_find_file("d1"), nullptr);           // directories are not entered
    EXPECT_EQ(disc_find_file("d1/inner1"), nullptr);
    EXPECT_EQ(disc_find_file("deep2"), nullptr);
    EXPECT_EQ(disc_find_file("dee"), nullptr);
    EXPECT_EQ(disc_find_file(nullptr), nullptr);
    EXPECT_EQ(disc_file_at(2)->size, 3u);
}

TEST(DiscImage, KeepsTheFirst64FilesAndDropsTheRestSilently) {
    std::string description = "dir sub\n";
    for (int i = 0; i < 70; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d", i);
        description += std::string("file ") + name + "\nend\n";
        if (i == 30) description += "end\n";   // f00..f30 in sub, the rest in the root
    }
    std::string bin = build_disc("cap", description);
    LogCapture log;
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    EXPECT_EQ(disc_file_count(), 64);
    EXPECT_STREQ(disc_file_at(0)->name, "f00");
    EXPECT_STREQ(disc_file_at(63)->name, "f63");
    EXPECT_NE(disc_find_file("f63"), nullptr);
    EXPECT_EQ(disc_find_file("f64"), nullptr);
    EXPECT_EQ(disc_find_file("f69"), nullptr);
    EXPECT_EQ(log.text().find("f64"), std::string::npos);
    size_t lines = 0;
    for (char c : log.text()) lines += c == '\n';
    EXPECT_EQ(lines, 64u);   // the table, nothing about the dropped files
}

TEST(DiscImage, CutsLongNamesTo31Characters) {
    std::string bin = build_disc("longname", "file abcdefghijklmnopqrstuvwxyz0123456789\n text x\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    EXPECT_STREQ(disc_file_at(0)->name, "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_NE(disc_find_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), nullptr);
}

// A root directory whose first sector is filled to exactly 2,048 bytes by 29
// records (".", ".." and 25 names of 30 characters, one of 1 and one of 22),
// followed by one more file in its second sector.
static std::string full_sector_description() {
    std::string d;
    for (int i = 0; i < 25; i++) {
        char name[40];
        std::snprintf(name, sizeof name, "n%02d_%s", i, "abcdefghijklmnopqrstuvwxyz");
        d += std::string("file ") + name + "\nend\n";
    }
    d += "file x\nend\nfile abcdefghijklmnopqrstuv\nend\nfile next_sector fnum 8\n text n\nend\n";
    return d;
}

TEST(DiscImage, ADirectoryFilledToTheSectorEndContinuesInTheNextSector) {
    std::string bin = build_disc("fullsector", full_sector_description());
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    uint8_t raw[2352];
    disc_read_sector(19, raw);
    uint32_t offset = 0, records = 0, last = 0;
    while (offset < 2048 && raw[24 + offset] != 0) {
        last = offset;
        offset += raw[24 + offset];
        records++;
    }
    ASSERT_EQ(offset, 2048u);   // the precondition: the records end exactly at 2,048
    EXPECT_EQ(records, 29u);
    EXPECT_EQ(last, 2048u - 66);
    EXPECT_EQ(disc_file_count(), 28);
    EXPECT_EQ(disc_find_file("next_sector")->file_number, 8);
}

TEST(DiscImage, ARecordLengthOfZeroEndsItsSectorEarly) {
    // The record of n10 (the 13th record) gets length 0: it and the rest of the sector vanish,
    // the second sector is still read.
    uint32_t at = 88 + 10 * 74;
    std::string bin = build_disc("zerolength", full_sector_description() + "patch 19 " + std::to_string(at) + " 00\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    EXPECT_EQ(disc_file_count(), 11);
    EXPECT_NE(disc_find_file("n09_abcdefghijklmnopqrstuvwxyz"), nullptr);
    EXPECT_EQ(disc_find_file("n10_abcdefghijklmnopqrstuvwxyz"), nullptr);
    EXPECT_EQ(disc_find_file("x"), nullptr);
    EXPECT_NE(disc_find_file("next_sector"), nullptr);
}

TEST(DiscImage, RecordsTooShortForTheSystemUseAreaGiveZeroAttributesAndFileNumber) {
    // The root holds ".", ".." and one record "short" at offset 88: its system
    // use area starts at 33 + 5 rounded up, 38. The byte after a shortened
    // record is where the next record would start: the attributes' high byte
    // (0) after 38 + 4, the reserved bytes (0) after 38 + 6 and 38 + 9, and
    // after 38 + 8 the file number itself, 44 here, which then reads as a
    // 44-byte record of an empty name.
    struct Case {
        uint32_t length;
        uint16_t attributes;
        uint8_t file_number;
        int32_t files;
    } cases[] = {{38 + 4, 0, 0, 1}, {38 + 6, 0x0055, 0, 1}, {38 + 8, 0x0055, 0, 2}, {38 + 9, 0x0055, 44, 1},
                 {38 + 10, 0x0055, 44, 1}};
    for (const Case& c : cases) {
        char patch[32];
        std::snprintf(patch, sizeof patch, "patch 19 88 %02x\n", c.length);
        std::string bin = build_disc("shortrecord", std::string("file short fnum 44 attr 0x0055\nend\n") + patch);
        ASSERT_EQ(disc_open(bin.c_str()), 0) << c.length;
        ASSERT_EQ(disc_file_count(), c.files) << c.length;
        EXPECT_STREQ(disc_file_at(0)->name, "short");
        EXPECT_EQ(disc_file_at(0)->attributes, c.attributes) << c.length;
        EXPECT_EQ(disc_file_at(0)->file_number, c.file_number) << c.length;
    }
}

TEST(DiscImage, ReadsWholeFilesIntoNewBuffers) {
    std::string bin = build_disc("readfile", "file big\n bytes 5000 seed 9\nend\nfile empty\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    uint8_t* buffer = nullptr;
    uint32_t size = 1;
    ASSERT_EQ(disc_read_file(disc_find_file("big"), 5000, &buffer, &size), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 5000u);
    for (uint32_t i = 0; i < 5000; i++) ASSERT_EQ(buffer[i], discbuild_pattern_byte(9, i)) << i;
    for (uint32_t i = 5000; i < 6144; i++) ASSERT_EQ(buffer[i], 0) << i;   // the rest of the last sector
    delete[] buffer;

    buffer = nullptr;
    size = 1;
    ASSERT_EQ(disc_read_file(disc_find_file("empty"), 0, &buffer, &size), 0);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] buffer;

    EXPECT_EQ(disc_read_file(nullptr, 5000, &buffer, &size), -1);
    EXPECT_EQ(buffer, nullptr);
}

TEST(DiscImage, SectorsPastTheEndOfTheImageReadAsZeros) {
    // 30 whole sectors and 100 bytes of a 31st.
    std::string bin = build_disc("pastend", std::string("image_size ") + std::to_string(30 * 2352 + 100) + "\n" +
                                                "file f at 25\n bytes 2048\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    uint8_t raw[2352];
    disc_read_sector(25, raw);
    EXPECT_EQ(raw[1], 0xFF);
    std::memset(raw, 0xAA, sizeof raw);
    disc_read_sector(30, raw);   // the partial sector
    for (uint8_t b : raw) ASSERT_EQ(b, 0);
    std::memset(raw, 0xAA, sizeof raw);
    disc_read_sector(0xFFFFFFFF, raw);
    for (uint8_t b : raw) ASSERT_EQ(b, 0);
    disc_read_sector(25, raw);   // reads after a short one still work
    EXPECT_EQ(raw[24], discbuild_pattern_byte(0, 0));
    disc_open(nullptr);
    std::memset(raw, 0xAA, sizeof raw);
    disc_read_sector(16, raw);   // no image open
    for (uint8_t b : raw) ASSERT_EQ(b, 0);
}

// Sectors read again (as run-ahead does) are the image's bytes, and those of
// the image opened now, never of one read before it, even one of the same name
// written anew in between.
TEST(DiscImage, ASectorReadAgainIsTheOpenImagesSector) {
    std::string first = build_disc("again_a", "image_size 141120\nfile f at 25\n bytes 4096 seed 3\nend\n");
    std::string second = build_disc("again_b", "image_size 141120\nfile f at 25\n bytes 4096 seed 4\nend\n");
    for (int round = 0; round < 2; round++) {
        const uint8_t seed = round == 0 ? 3 : 4;
        ASSERT_EQ(disc_open((round == 0 ? first : second).c_str()), 0);
        for (int pass = 0; pass < 3; pass++)
            for (uint32_t lsn : {25u, 26u, 25u + 16u, 25u}) {
                uint8_t raw[2352];
                std::memset(raw, 0xAA, sizeof raw);
                disc_read_sector(lsn, raw);
                const uint32_t from = (lsn - 25) * 2048;
                for (uint32_t i = 0; i < 2048; i++) {
                    const uint8_t want = from + i < 4096 ? discbuild_pattern_byte(seed, from + i) : 0;
                    ASSERT_EQ(raw[24 + i], want) << "round " << round << " lsn " << lsn << " byte " << i;
                }
            }
    }
    // The first image written anew with other bytes, opened again.
    first = build_disc("again_a", "image_size 141120\nfile f at 25\n bytes 4096 seed 5\nend\n");
    ASSERT_EQ(disc_open(first.c_str()), 0);
    uint8_t raw[2352];
    disc_read_sector(25, raw);
    EXPECT_EQ(raw[24], discbuild_pattern_byte(5, 0));
    disc_open(nullptr);
}

// The base of the damaged images: root 19 (".", "..", a at 88, sub at 132),
// a 20, sub 21 (".", "..", b at 88), b 22; 23 sectors.
static const char damage_base[] = "file a\n bytes 100\nend\ndir sub\n file b\n  bytes 100\n end\nend\n";

static std::string nested_dirs(int depth) {
    std::string d;
    for (int i = 0; i < depth; i++) d += "dir level" + std::to_string(i) + "\n";
    d += "file bottom\nend\n";
    for (int i = 0; i < depth; i++) d += "end\n";
    return d;
}

static std::string many_dirs(int count) {
    std::string d;
    for (int i = 0; i < count; i++) d += "dir d" + std::to_string(i) + "\nend\n";
    return d;
}

TEST(DiscImage, DamagedImagesFailWithTheirReasonAndAnEmptyTable) {
    struct Case {
        const char* name;
        std::string description;
        const char* reason;
    } cases[] = {
        {"wrong_label", std::string("label \"CD-X \"\n") + damage_base, "not a CD-i disc"},
        {"truncated_label", std::string("image_size 10000\n") + damage_base, "not a CD-i disc"},
        {"path_table_outside", std::string("patch 16 148 00 01 00 00\n") + damage_base,
         "path table at lsn 65536 lies outside the image (23 sectors)"},
        {"root_outside", std::string("patch 18 2 00 00 ff ff\n") + damage_base,
         "root directory at lsn 65535 lies outside the image"},
        {"root_without_self", std::string("patch 19 0 00\n") + damage_base, "root directory at lsn 19 has no self record"},
        {"root_huge", std::string("patch 19 14 7f ff ff ff\n") + damage_base, "directory at lsn 19 too large"},
        {"short_for_name", std::string("patch 19 88 21\n") + damage_base,
         "directory record at lsn 19 offset 88 too short for its name (33 bytes)"},
        {"short_fixed_part", std::string("patch 19 88 14\n") + damage_base, "too short for its name (20 bytes)"},
        {"name_past_sector", full_sector_description() + "patch 19 2014 3c\n",
         "name of directory record at lsn 19 offset 1982 runs past the sector"},
        {"record_past_sector", full_sector_description() + "patch 19 1982 64\n",
         "directory record at lsn 19 offset 1982 runs past the sector"},
        {"fixed_part_past_sector", full_sector_description() + "patch 19 1982 2c\npatch 19 2014 01\n",
         "directory record at lsn 19 offset 2026 runs past the sector"},
        {"cycle_to_root", std::string("patch 19 138 00 00 00 13\n") + damage_base, "directory at lsn 19 met twice"},
        {"cycle_to_self", std::string("patch 21 126 80 00\npatch 21 94 00 00 00 15\npatch 21 102 00 00 08 00\n") + damage_base,
         "directory at lsn 21 met twice"},
        {"too_deep", nested_dirs(20), "directory tree deeper than 16 levels"},
        {"too_many_directories", many_dirs(260), "more than 256 directories"},
    };
    std::string good = build_disc("damage_good", damage_base);
    for (const Case& c : cases) {
        ASSERT_EQ(disc_open(good.c_str()), 0);   // a table to be emptied
        std::string bin = build_disc(std::string("damage_") + c.name, c.description);
        LogCapture log;
        EXPECT_EQ(disc_open(bin.c_str()), -1) << c.name;
        EXPECT_NE(log.text().find(c.reason), std::string::npos) << c.name << ": " << log.text();
        EXPECT_EQ(disc_file_count(), 0) << c.name;
        EXPECT_EQ(disc_find_file("a"), nullptr) << c.name;
    }
    // Depth 16 and 256 directories are still fine.
    EXPECT_EQ(disc_open(build_disc("deep_enough", nested_dirs(16)).c_str()), 0);
    EXPECT_NE(disc_find_file("bottom"), nullptr);
    EXPECT_EQ(disc_open(build_disc("many_enough", many_dirs(255)).c_str()), 0);
}

// An image ripped without its last sectors, or whose records point past its
// end, still opens: what runs past the end is named in the log and its
// missing sectors read as zeros (a directory sector of zeros has no records).
TEST(DiscImage, WhatRunsPastTheEndOfTheImageReadsZeros) {
    struct Case {
        const char* name;
        std::string description;
        const char* logged;
        const char* zero_file;   // a file whose bytes all read as zeros
        uint32_t zero_size;
        int32_t files;
    } cases[] = {
        {"cut_in_last_file", std::string("image_size ") + std::to_string(22 * 2352 + 1000) + "\n" + damage_base,
         "disc: file b (lsn 22, 100 bytes) runs past the end of the image (22 sectors); its missing sectors read as "
         "zeros",
         "b", 100, 2},
        {"file_far_outside", std::string("patch 19 94 00 00 10 00\n") + damage_base,
         "disc: file a (lsn 4096, 100 bytes) runs past the end of the image (23 sectors)", "a", 100, 2},
        // Sector numbers past the top of 32 bits do not wrap round to the label
        // (the file's sector 32 would be sector 16).
        {"file_at_the_top_of_the_sector_numbers",
         std::string("patch 19 94 ff ff ff f0\npatch 19 102 00 02 00 00\n") + damage_base,
         "disc: file a (lsn 4294967280, 131072 bytes) runs past the end", "a", 131072, 2},
        {"cut_before_a_directory", std::string("image_size ") + std::to_string(21 * 2352) + "\n" + damage_base,
         "disc: directory at lsn 21 (2048 bytes) runs past the end of the image (21 sectors)", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        std::string bin = build_disc(std::string("past_end_") + c.name, c.description);
        LogCapture log;
        ASSERT_EQ(disc_open(bin.c_str()), 0) << c.name << ": " << log.text();
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
        EXPECT_EQ(disc_file_count(), c.files) << c.name;
        ASSERT_NE(disc_find_file("a"), nullptr) << c.name;
        if (!c.zero_file) continue;
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(disc_read_file(disc_find_file(c.zero_file), 131072, &buffer, &size), 0) << c.name;
        EXPECT_EQ(size, c.zero_size);
        for (uint32_t i = 0; i < c.zero_size; i++) ASSERT_EQ(buffer[i], 0) << c.name << " " << i;
        delete[] buffer;
    }
    // The parts still there read as they were.
    std::string bin = build_disc("past_end_partial", std::string("image_size ") + std::to_string(21 * 2352) + "\n" +
                                                         "file a\n bytes 5000 seed 3\nend\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(disc_read_file(disc_find_file("a"), 5000, &buffer, &size), 0);
    for (uint32_t i = 0; i < 2048; i++) ASSERT_EQ(buffer[i], discbuild_pattern_byte(3, i)) << i;
    for (uint32_t i = 2048; i < 6144; i++) ASSERT_EQ(buffer[i], 0) << i;
    delete[] buffer;
}

// A size is the disc's word: a whole-file read checks it against what the
// caller can hold before it allocates or reads anything, so a file claiming
// nearly 4 GiB costs nothing.
TEST(DiscImage, AWholeFileReadIsRefusedBeyondItsLimitBeforeAnythingIsRead) {
    // The first file's record (root offset 88) is given a size of 0xFFFFFFF0.
    std::string bin =
        build_disc("huge_size", "file huge\n bytes 3000\nend\nfile b\n bytes 10\nend\npatch 19 102 ff ff ff f0\n");
    ASSERT_EQ(disc_open(bin.c_str()), 0);
    const DiscFileEntry* huge = disc_find_file("huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->size, 0xFFFFFFF0u);
    uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 1;
    LogCapture log;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(disc_read_file(huge, 0x40000, &buffer, &size), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(log.text().find("disc: file huge (4294967280 bytes) is larger than the 262144 bytes that can hold it"),
              std::string::npos)
        << log.text();
    // At the limit exactly the file is read.
    ASSERT_EQ(disc_read_file(disc_find_file("b"), 10, &buffer, &size), 0);
    EXPECT_EQ(size, 10u);
    delete[] buffer;
}
