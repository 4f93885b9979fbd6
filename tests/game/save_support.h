// Set-up for the save-file tests: the library's fixture with the save
// names and the packing table of the synthetic module in the data area, a
// twice-run that also starts both runs from the same open NVR files and
// saves folder, and the save-file model (packer, checksum).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/overworld/save_files.h"
#include "runtime/os9/nvr_files.h"
#include "tests/game/lib_support.h"
#include "tests/support/save_file_model.h"
#include "tools/discbuild/vorn_module.h"

inline std::string slot_owner(int slot) {
    std::string owner = vorn_nvr_owner_name;
    owner[14] = char('0' + slot);
    return owner;
}
inline std::string slot_file(int slot) {   // the NVR name, without "/nvr/"
    std::string file = std::string(vorn_nvr_file_name).substr(5);
    file[4] = char('0' + slot);
    return file;
}

class SaveTest : public LibTest {
  protected:
    static constexpr uint32_t file_at = text_area;          // a file name
    static constexpr uint32_t owner_at = text_area + 0x40;  // an owner name
    static constexpr uint32_t extra_at = text_area + 0x80;  // an extra name
    static constexpr uint32_t data_at = text_area + 0x100;  // a data part
    static constexpr uint32_t buffer_at = text_area + 0x400;  // a read buffer
    const std::string table = vorn_nvr_name_table;

    void SetUp() override {
        LibTest::SetUp();
        set_library_initial_data();
        auto field = [](uint32_t address, const std::string& text, size_t size) {
            for (size_t i = 0; i < size; i++) guest_write8(address + uint32_t(i), i < text.size() ? uint8_t(text[i]) : 0);
        };
        field(nvr_device_name.address(), vorn_nvr_device_name, 6);
        field(nvr_extra_name.address(), vorn_nvr_extra_name, 6);
        field(nvr_owner_name.address(), vorn_nvr_owner_name, 16);
        field(nvr_file_name.address(), vorn_nvr_file_name, 16);
        field(nvr_any_name.address(), vorn_nvr_any_name, 4);
        field(nvr_name_table.address(), table, 14);
    }

    // The saves folder's files by name.
    using Folder = std::map<std::string, std::string>;
    Folder folder() const {
        Folder files;
        for (const auto& entry : std::filesystem::directory_iterator(saves)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }
    void put_folder(const Folder& files) const {
        for (const auto& entry : std::filesystem::directory_iterator(saves))
            if (entry.is_regular_file()) std::filesystem::remove(entry.path());
        for (const auto& [name, bytes] : files) std::ofstream(saves / name, std::ios::binary) << bytes;
    }

    struct OpenFiles {
        std::vector<NvrFile> files;
        std::vector<int32_t> links;   // each path's file
    };
    static std::vector<int32_t> path_links() {
        std::vector<int32_t> links;
        for (const PathRecord& p : path_table) links.push_back(p.nvr_file);
        return links;
    }

    std::vector<HostState> nvr_host(std::vector<HostState> more = {}) {
        more.push_back(host_stream(save_drivers));
        // After the kernel's state: its restore drops the files of paths that differ.
        more.push_back(HostState{[] { return std::any(OpenFiles{nvr_files_now(), path_links()}); },
                                 [](const std::any& a) {
                                     const OpenFiles& files = std::any_cast<const OpenFiles&>(a);
                                     nvr_files_put(files.files);
                                     for (int i = 0; i < path_capacity; i++) path_table[i].nvr_file = files.links[size_t(i)];
                                 },
                                 [](const std::any& a, const std::any& b) {
                                     const OpenFiles& x = std::any_cast<const OpenFiles&>(a);
                                     const OpenFiles& y = std::any_cast<const OpenFiles&>(b);
                                     return x.files == y.files && x.links == y.links;
                                 },
                                 "open NVR files"});
        more.push_back(HostState{[this] { return std::any(folder()); },
                                 [this](const std::any& a) { put_folder(std::any_cast<const Folder&>(a)); },
                                 [](const std::any& a, const std::any& b) {
                                     return std::any_cast<const Folder&>(a) == std::any_cast<const Folder&>(b);
                                 },
                                 "saves folder"});
        return more;
    }

    // Runs `entry` twice (no yields; a yield at every back-edge) from the same
    // guest, kernel, open files and saves folder.
    LibCall run(uint32_t entry, std::initializer_list<uint32_t> args, std::vector<HostState> more = {}) {
        return run_twice(entry, {.args = args, .twice = true, .host = nvr_host(std::move(more))});
    }

    std::vector<uint8_t> host_bytes(const std::string& nvr_name) const {
        std::string s = read_host_file(nvr_name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    void write_host_bytes(const std::string& nvr_name, const std::vector<uint8_t>& bytes) const {
        write_host_file(nvr_name, std::string(bytes.begin(), bytes.end()));
    }
    static void put_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) guest_write8(address + uint32_t(i), bytes[i]);
    }
    static std::vector<uint8_t> guest_bytes(uint32_t address, size_t n) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; i++) out.push_back(guest_read8(address + uint32_t(i)));
        return out;
    }
    // Where the next 18-byte handle will lie: asked of the kernel and given back.
    static uint32_t next_handle_address() {
        D0 = nvr_handle_size;
        D1 = 0;
        KernelTest::call(F_SRqCMem);
        uint32_t at = A2;
        D0 = nvr_handle_size;
        KernelTest::call(F_SRtMem);
        return at;
    }
    // Whether any NVR path is open.
    static bool nvr_path_open() {
        for (const PathRecord& p : path_table)
            if (p.type == path_nvr) return true;
        return false;
    }
};
