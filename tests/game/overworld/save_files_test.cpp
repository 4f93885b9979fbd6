// The NVR save-file layer on host files of the test's saves folder: the
// file the layer writes against the test's model, the checks of an open,
// and the refusal of files that are not what the layer writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/overworld/save_files.h"
#include "tests/game/save_support.h"

namespace {

class SaveFiles : public SaveTest {
  protected:
    // Creates "/nvr/<name>" with the owner and extra names and writes `data`,
    // each step run twice; the handle, or 0 when the create failed.
    uint32_t create_and_write(const std::string& name, const std::string& owner, const std::string& extra,
                              const std::vector<uint8_t>& data) {
        put_string(file_at, "/nvr/" + name);
        put_string(owner_at, owner);
        put_string(extra_at, extra);
        put_bytes(data_at, data);
        run(nvr_create_at, {file_at, owner_at, extra_at, uint32_t(data.size()), 0x81});
        uint32_t handle = D0;
        if (handle == 0) return 0;
        run(nvr_write_data_at, {handle, data_at, uint32_t(data.size())});
        EXPECT_EQ(D0, data.size());
        return handle;
    }
    uint32_t open(const std::string& name, const std::string& owner) {
        put_string(file_at, "/nvr/" + name);
        put_string(owner_at, owner);
        run(nvr_open_at, {file_at, owner_at, 0x81});
        return D0;
    }
    static std::vector<uint8_t> data_of(size_t n) {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; i++) data[i] = uint8_t(i * 7 + 3);
        return data;
    }
};

// Owner "QWXYZK" and extra "QQ" stand outside the table: 7 and 3 packed bytes.
TEST_F(SaveFiles, TheHundredAndSixteenByteFileAndItsReopening) {
    const std::vector<uint8_t> data = data_of(98);
    uint32_t handle = create_and_write("test.nvri", "QWXYZK", "QQ", data);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(guest_bytes(handle + nvr_handle_check_word, 8), (std::vector<uint8_t>{0, 0, 0, 8, 0, 0x0F, 0, 0x12}));
    EXPECT_EQ(read16(handle + nvr_handle_memory_type), 0x81);
    EXPECT_EQ(read32(handle + nvr_handle_data_position), 0x74u);
    run(nvr_close_at, {handle});
    EXPECT_EQ(D0, 0u);
    std::vector<uint8_t> file = host_bytes("test.nvri");
    ASSERT_EQ(file.size(), 116u);
    EXPECT_EQ(file, model_save_file("QWXYZK", "QQ", data, table));
    EXPECT_FALSE(nvr_path_open());

    lib_errno = 0x1234;
    handle = open("test.nvri", "QWXYZK");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(uint32_t(lib_errno), 0x1234u) << "an open that succeeds leaves errno as it was";
    EXPECT_EQ(guest_bytes(handle + nvr_handle_check_word, 8), std::vector<uint8_t>(file.begin(), file.begin() + 8));
    EXPECT_EQ(read32(handle + nvr_handle_data_position), 0x12u);
    run(nvr_read_data_at, {handle, buffer_at, 0x2000});
    EXPECT_EQ(D0, 98u);
    EXPECT_EQ(guest_bytes(buffer_at, 98), data);
    run(nvr_read_data_at, {handle, buffer_at, 0x2000});
    EXPECT_EQ(D0, 0u);   // the end of the data part
    run(nvr_close_at, {handle});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(host_bytes("test.nvri"), file);
}

TEST_F(SaveFiles, AnotherOwnerIsRefusedAndTheHandleReleasedOnce) {
    uint32_t handle = create_and_write("own.nvri", "QWXYZK", "QQ", data_of(98));
    run(nvr_close_at, {handle});
    uint32_t block = next_handle_address();
    lib_errno = 0;
    GuestSnapshot before = take_snapshot();
    EXPECT_EQ(open("own.nvri", "QWXYZL"), 0u);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_owner);
    EXPECT_FALSE(nvr_path_open());
    EXPECT_EQ(next_handle_address(), block);   // given back, and only once: the next two requests differ
    D0 = nvr_handle_size;
    D1 = 0;
    KernelTest::call(F_SRqCMem);
    uint32_t first = A2;
    D0 = nvr_handle_size;
    KernelTest::call(F_SRqCMem);
    EXPECT_NE(A2, first);
    expect_changes_only(before, {{block, block + 32}, {lib_errno.address(), lib_errno.address() + 4},
                                 {last_srqcmem.address(), last_srqcmem.address() + 4},
                                 {test_sp - stack_scratch, test_sp}, {owner_at, owner_at + 16}});

    // The any-owner name skips the comparison but not the checksum.
    EXPECT_NE(open("own.nvri", vorn_nvr_any_name), 0u);
}

TEST_F(SaveFiles, CheckWordBitsAboveTheSumAreKeptAndAChangedByteFailsTheOpen) {
    std::vector<uint8_t> file = model_save_file("QWXYZK", "QQ", data_of(98), table);
    file[0] |= 0xC0;
    write_host_bytes("bits.nvri", file);
    uint32_t handle = open("bits.nvri", "QWXYZK");
    ASSERT_NE(handle, 0u);
    run(nvr_close_at, {handle});
    EXPECT_EQ(host_bytes("bits.nvri"), file);

    file[50] ^= 1;
    write_host_bytes("bits.nvri", file);
    lib_errno = 0x1234;
    EXPECT_EQ(open("bits.nvri", "QWXYZK"), 0u);
    EXPECT_EQ(uint32_t(lib_errno), 0x1234u);   // untouched
    EXPECT_FALSE(nvr_path_open());
}

TEST_F(SaveFiles, NamesThatDoNotEndInNvriAreRefusedEverywhere) {
    for (const std::string name : {"/nvr/vorn1.nvr", "/nvr/vorn1.nvrj", "vri", ""}) {
        SCOPED_TRACE(name);
        put_string(file_at, name);
        put_string(extra_at, "QQ");
        // The file name's test comes first, also before the refusal of an
        // owner name that does not fit.
        for (const std::string& owner : {std::string(40, '\xC1'), std::string(32, 'a')}) {
            put_string(owner_at, owner);
            run(nvr_create_at, {file_at, owner_at, extra_at, 98, 0x81});
            EXPECT_EQ(D0, 0u);
            EXPECT_EQ(uint32_t(lib_errno), nvr_error_bad_name);
        }
        put_string(owner_at, "QWXYZK");
        run(nvr_create_at, {file_at, owner_at, extra_at, 98, 0x81});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(uint32_t(lib_errno), nvr_error_bad_name);
        run(nvr_open_at, {file_at, owner_at, 0x81});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(uint32_t(lib_errno), nvr_error_open_name);
        run(nvr_delete_at, {file_at});
        EXPECT_EQ(D0, 0xFFFFFFFFu);
        EXPECT_EQ(uint32_t(lib_errno), nvr_error_delete);
        EXPECT_FALSE(nvr_path_open());
    }
    EXPECT_TRUE(folder().size() <= 1);   // the CSD file alone
}

// A file the create accepts opens again with the owner name it was given:
// owner names the open cannot read back whole (more than 31 characters or
// more than 31 packed bytes) are refused; extra names are cut to 40.
TEST_F(SaveFiles, OwnerNamesTheOpenCannotReadBackAreRefusedAndLongExtraNamesCut) {
    struct Case {
        const char* what;
        std::string owner;
        bool created;
    };
    const std::vector<Case> cases = {
        {"31 characters", "gloamhold saves gloamhold saves", true},
        {"32 characters", "gloamhold saves gloamhold saves ", false},
        {"40 characters", "gloamhold saves gloamhold saves gloamhol", false},
        {"30 raw characters in 31 bytes", std::string(30, 'Q'), true},
        {"31 raw characters in 32 bytes", std::string(31, 'Q'), false},
        {"32 characters of 12 bits", std::string(32, '\xC1'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(saves / "nvr_long.nvri");
        lib_errno = 0;
        uint32_t handle = create_and_write("long.nvri", c.owner, "QQ", data_of(98));
        EXPECT_EQ(handle != 0, c.created);
        if (!c.created) {
            EXPECT_EQ(uint32_t(lib_errno), nvr_error_create);
            EXPECT_FALSE(nvr_path_open());
            EXPECT_EQ(read_host_file("long.nvri"), "<missing>");
            continue;
        }
        run(nvr_close_at, {handle});
        EXPECT_EQ(host_bytes("long.nvri"), model_save_file(c.owner, "QQ", data_of(98), table));
        handle = open("long.nvri", c.owner);
        ASSERT_NE(handle, 0u) << "the file opens again with its owner name";
        run(nvr_close_at, {handle});
        EXPECT_EQ(open("long.nvri", c.owner + "x"), 0u);
        EXPECT_EQ(uint32_t(lib_errno), nvr_error_owner);
    }

    const std::string forty_five = "gloamhold saves gloamhold saves gloamhold sav";
    uint32_t handle = create_and_write("extra.nvri", "QWXYZK", forty_five, data_of(98));
    ASSERT_NE(handle, 0u);
    run(nvr_close_at, {handle});
    EXPECT_EQ(host_bytes("extra.nvri"), model_save_file("QWXYZK", forty_five.substr(0, 40), data_of(98), table));
    EXPECT_EQ(create_and_write("wide.nvri", "QWXYZK", std::string(40, '\xC1'), data_of(98)), 0u);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_create);
    EXPECT_FALSE(nvr_path_open());
}

// A store that cannot take the file: nothing is created and no path stays open.
TEST_F(SaveFiles, ACreateThePlayerRefusesIs0x3004) {
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", (saves / "missing").string().c_str());
    EXPECT_EQ(create_and_write("none.nvri", "QWXYZK", "QQ", data_of(98)), 0u);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_create);
    EXPECT_FALSE(nvr_path_open());
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", saves.string().c_str());
    EXPECT_EQ(read_host_file("none.nvri"), "<missing>");
}

TEST_F(SaveFiles, AnEmptyOwnerIsStoredAsAZeroByteAndOpensOnlyWithTheAnyName) {
    uint32_t handle = create_and_write("empty.nvri", "", "QQ", data_of(98));
    ASSERT_NE(handle, 0u);
    run(nvr_close_at, {handle});
    EXPECT_EQ(host_bytes("empty.nvri"), model_save_file("", "QQ", data_of(98), table));

    std::vector<uint8_t> file = model_save_file("QWXYZK", "QQ", data_of(98), table);
    file[5] = 8;   // second-name offset = first-name offset: a stored name of length 0
    file[0] = 0;
    file[1] = 0;
    uint16_t sum = model_checksum(file);
    file[0] = uint8_t(sum >> 8);
    file[1] = uint8_t(sum);
    write_host_bytes("zero.nvri", file);
    EXPECT_EQ(open("zero.nvri", ""), 0u);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_owner);
    EXPECT_NE(open("zero.nvri", vorn_nvr_any_name), 0u);
}

TEST_F(SaveFiles, TheHandleZeroIsAnError) {
    for (uint32_t entry : {nvr_read_data_at, nvr_write_data_at}) {
        lib_errno = 0;
        run(entry, {0, buffer_at, 4});
        EXPECT_EQ(D0, 0xFFFFFFFFu);
        EXPECT_EQ(uint32_t(lib_errno), nvr_error_no_handle);
    }
    lib_errno = 0;
    run(nvr_close_at, {0});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_no_handle);
    lib_errno = 0;
    guest_fill(buffer_at, 0xEE, 4);
    run(nvr_read_names_at, {0, buffer_at});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(lib_errno), nvr_error_no_handle);
    EXPECT_EQ(guest_read8(buffer_at), 0xEE);
}

TEST_F(SaveFiles, DeleteRemovesTheFileAndAMissingOneIsNoError) {
    write_host_bytes("gone.nvri", model_save_file("QWXYZK", "QQ", data_of(98), table));
    put_string(file_at, "/nvr/gone.nvri");
    run(nvr_delete_at, {file_at});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(read_host_file("gone.nvri"), "<missing>");
    run(nvr_delete_at, {file_at});
    EXPECT_EQ(D0, 0u);
}

// The register contract: D0 the path in, the answer out; D2 to D7 and the
// address registers kept; errno untouched.
TEST_F(SaveFiles, FreeSpaceAnswersForAnOpenPathAndFailsForAnother) {
    write_host_file("a.nvri", std::string(100, 'a'));
    put_string(file_at, "/nvr");
    A0 = file_at;
    D0 = 0x81;
    KernelTest::call(I_Open);
    uint32_t path = D0 & 0xFFFF;
    for (uint32_t p : {path, 30u}) {
        D0 = p;
        lib_errno = 0x55;
        LibCall c = run(nvr_free_space_at, {});
        EXPECT_EQ(D0, p == path ? 8192u - 164u : 0xFFFFFFFFu);
        EXPECT_EQ(D1 & 0xFFFF, p == path ? 0x43u : 201u);   // the status code, or the player's error
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(uint32_t(lib_errno), 0x55u);
    }
}

// Files the layer never writes are refused as failed opens, and nothing of
// the guest but the handle block, errno and the stack changes.
struct CraftedFile {
    const char* name;
    void (*craft)(std::vector<uint8_t>& file);
    uint32_t error;   // errno after the open (0x77: untouched)
};

void set_word(std::vector<uint8_t>& file, size_t at, uint16_t value) {
    file[at] = uint8_t(value >> 8);
    file[at + 1] = uint8_t(value);
}
void resum(std::vector<uint8_t>& file) {
    set_word(file, 0, 0);
    set_word(file, 0, model_checksum(file, size_t(file[2]) << 8 | file[3]));
}

TEST_F(SaveFiles, CraftedFilesAreRefused) {
    const std::vector<CraftedFile> cases = {
        {"checksum off by one", [](std::vector<uint8_t>& f) { f[1] = uint8_t(f[1] + 1); }, 0x77},
        {"second-name offset too large", [](std::vector<uint8_t>& f) { set_word(f, 4, 8 + 32); resum(f); },
         nvr_error_owner},
        {"second-name offset past the file",
         [](std::vector<uint8_t>& f) { set_word(f, 4, 8 + 31); f.resize(20); resum(f); }, nvr_error_owner},
        {"names out of order", [](std::vector<uint8_t>& f) { set_word(f, 2, 12); set_word(f, 4, 10); resum(f); },
         nvr_error_owner},
        {"data offset before the extra name",
         [](std::vector<uint8_t>& f) { set_word(f, 6, 8 + 6); resum(f); }, 0x77},
        {"data offset past the file", [](std::vector<uint8_t>& f) { set_word(f, 6, uint16_t(f.size() + 1)); resum(f); },
         0x77},
        {"first name inside the header",
         [](std::vector<uint8_t>& f) { set_word(f, 2, 6); resum(f); }, nvr_error_owner},
        {"short header", [](std::vector<uint8_t>& f) { f.resize(7); }, 0x77},
        {"8,193 bytes", [](std::vector<uint8_t>& f) { f.resize(8193, 0x11); resum(f); }, nvr_error_owner},
        {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }, 0x77},
    };
    for (const CraftedFile& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = model_save_file("QWXYZK", "QQ", data_of(98), table);
        c.craft(file);
        write_host_bytes("craft.nvri", file);
        uint32_t block = next_handle_address();
        put_string(file_at, "/nvr/craft.nvri");
        put_string(owner_at, "QWXYZK");
        lib_errno = 0x77;
        GuestSnapshot before = take_snapshot();
        run(nvr_open_at, {file_at, owner_at, 0x81});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(uint32_t(lib_errno), c.error);
        EXPECT_FALSE(nvr_path_open());
        EXPECT_EQ(next_handle_address(), block);
        expect_changes_only(before, {{block, block + 32}, {lib_errno.address(), lib_errno.address() + 4},
                                     {last_srqcmem.address(), last_srqcmem.address() + 4},
                                     {test_sp - stack_scratch, test_sp}});
        // Nor does the any-owner name, which skips the names, open it: the
        // header is checked on every open.
        put_string(owner_at, vorn_nvr_any_name);
        lib_errno = 0x77;
        run(nvr_open_at, {file_at, owner_at, 0x81});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(uint32_t(lib_errno), 0x77u);
        EXPECT_FALSE(nvr_path_open());
        EXPECT_EQ(next_handle_address(), block);
    }
}

// The checksum reads to the end one byte at a time; every close rewrites it.
TEST_F(SaveFiles, TheChecksumIsTheSumFromTheFirstNameToTheEnd) {
    std::vector<uint8_t> file = model_save_file("QWXYZK", "QQ", std::vector<uint8_t>(98, 0xFF), table);
    write_host_bytes("sum.nvri", file);
    uint32_t handle = open("sum.nvri", "QWXYZK");
    ASSERT_NE(handle, 0u);
    run(nvr_checksum_at, {handle});
    uint32_t sum = 0;
    for (size_t i = 8; i < file.size(); i++) sum += file[i];
    EXPECT_EQ(D0, sum);   // the whole 32-bit sum
    EXPECT_GT(sum, 0x3FFFu);
    run(nvr_update_header_at, {handle});
    EXPECT_EQ(D0, 0u);
    EXPECT_FALSE(nvr_path_open());
    D0 = nvr_handle_size;
    A2 = handle;
    KernelTest::call(F_SRtMem);
}

}  // namespace
