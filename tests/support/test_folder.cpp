#include "tests/support/test_folder.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>

std::filesystem::path make_test_folder(const std::string& tag) {
    static std::mt19937_64 random{std::random_device{}() ^
                                  uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::string name = tag;   // parameterised test names hold '/'
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path folder = base / ("qarvex_" + name + "_" + std::to_string(random()));
        // create_directory makes the folder only if nothing of that name is there.
        if (std::filesystem::create_directory(folder)) return folder;
    }
    throw std::runtime_error("no new test folder could be made for " + tag);
}
