// Builder-made disc images in a temporary folder that lives as long as the
// test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/cdi/disc.h"
#include "tools/discbuild/discbuild.h"

inline void remove_disc_test_folder();

inline const std::filesystem::path& disc_test_folder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("qarvex_disc_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(p);
        return p;
    }();
    // Registered once the path exists, so that it runs before the path goes.
    static const int registered = std::atexit(remove_disc_test_folder);
    (void)registered;
    return folder;
}

inline void remove_disc_test_folder() {
    disc_open(nullptr);   // closes the image so that it can be removed
    std::error_code ignored;
    std::filesystem::remove_all(disc_test_folder(), ignored);
}

inline std::string disc_test_path(const std::string& name) { return (disc_test_folder() / name).string(); }

// Builds `description` into NAME.bin (and NAME.cue); returns the .bin path.
inline std::string build_disc(const std::string& name, const std::string& description) {
    std::string bin = disc_test_path(name + ".bin");
    std::string error;
    bool ok = discbuild_write(description, disc_test_folder().string(), bin, disc_test_path(name + ".cue"), &error);
    EXPECT_TRUE(ok) << error;
    return bin;
}

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

inline void write_text_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
