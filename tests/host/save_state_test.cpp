#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "host/save_state.h"
#include "runtime/machine/dispatch.h"

static uint32_t returns_at_once(uint32_t entry) { return entry; }

// The stamp of the entry table built from these routines.
static uint32_t stamp_of_table(std::initializer_list<const RoutineInfo*> routines) {
    std::vector<const RoutineInfo*> list(routines);
    build_dispatch_array_from(list.data(), list.size());
    return state_build_stamp();
}

TEST(BuildStamp, StartsFromTheHeaderAndTakesEveryEntryAddress) {
    // Over the header alone, the steps give the original translation's value
    // for its table of 8,662 entries over 0x0e0048 to 0x120056.
    EXPECT_EQ(build_stamp_of({8662, 0, 0x0E0048, 0x120056}, nullptr, 0), 1572023u);
    EXPECT_NE(build_stamp_of({8663, 0, 0x0E0048, 0x120056}, nullptr, 0), 1572023u);
    // Each address continues the steps as a little-endian u32.
    const RecompEntry entry = {0x0E2000, returns_at_once};
    uint32_t hash = 1572023u;
    for (uint32_t byte : {0x00u, 0x20u, 0x0Eu, 0x00u}) hash = (hash ^ byte) * 16777619u;
    EXPECT_EQ(build_stamp_of({8662, 0, 0x0E0048, 0x120056}, &entry, 1), hash);
}

TEST(BuildStamp, ChangesWhenAnyEntryMovesAndNotOtherwise) {
    // Two return points and a label; the header (3 + 1 entries, the range) stays
    // the same in every variant below.
    static const uint32_t label_a[] = {0x0E2010};
    static const uint32_t label_b[] = {0x0E2012};
    static const RoutineInfo base = {"r", 0x0E2000, returns_at_once, label_a, 1, 2, false};
    static const RoutineInfo moved_label = {"r", 0x0E2000, returns_at_once, label_b, 1, 2, false};
    static const RoutineInfo moved_start = {"r", 0x0E2004, returns_at_once, label_a, 1, 2, false};
    static const RoutineInfo other_name = {"s", 0x0E2000, [](uint32_t e) { return e + 0; }, label_a, 1, 2, false};
    const uint32_t stamp = stamp_of_table({&base});
    EXPECT_EQ(entry_table_size(), 4u);
    EXPECT_NE(stamp_of_table({&moved_label}), stamp);
    EXPECT_EQ(entry_table_size(), 4u);
    EXPECT_NE(stamp_of_table({&moved_start}), stamp);
    EXPECT_EQ(entry_table_size(), 4u);
    // Only the addresses count: names and functions differ from build to build.
    EXPECT_EQ(stamp_of_table({&other_name}), stamp);
    EXPECT_EQ(stamp_of_table({&base}), stamp);
}

// ---- saving and loading a running machine -------------------------------------------

#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "tests/host/machine_fixture.h"

static int32_t* fields_stop;
static int32_t fields_left;

static void count_presented_field() {
    if (--fields_left <= 0 && fields_stop) *fields_stop = 1;
}

class SaveState : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        fields_stop = &stop;
        host_services.present_field = count_presented_field;
        start_picture_program();
    }
    void TearDown() override {
        fields_stop = nullptr;
        MachineTest::TearDown();
    }

    void run_fields(int32_t n) {
        fields_left = n;
        run();
    }

    std::string slot_path(int32_t slot) const { return (saves / ("state_" + std::to_string(slot) + ".qvs")).string(); }

    void write_slot(int32_t slot, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(slot_path(slot), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static std::vector<uint8_t> image_now() {
        StateStream image;
        build_state_image(image);
        return image.buffer;
    }

    static std::vector<uint8_t> whole_memory() { return std::vector<uint8_t>(guest_ram, guest_ram + guest_ram_size); }
};

TEST_F(SaveState, SaveRestoreSaveGivesTheSameBytesAndTheSameFuture) {
    run_fields(7);
    std::vector<uint8_t> first = image_now();
    uint32_t counter = guest_read32(0x3F0000);
    EXPECT_GT(counter, 1000u);   // the program has been running
    run_fields(5);
    uint32_t later = machine_hash();
    std::vector<uint8_t> later_memory = whole_memory();

    ASSERT_EQ(load_state_image(first.data(), first.size()), state_loaded);
    EXPECT_EQ(guest_read32(0x3F0000), counter);
    EXPECT_EQ(image_now(), first);
    run_fields(5);
    EXPECT_EQ(machine_hash(), later);
    EXPECT_TRUE(whole_memory() == later_memory);
}

TEST_F(SaveState, HeaderAndPayloadFollowTheFormat) {
    run_fields(2);
    std::vector<uint8_t> image = image_now();
    ASSERT_GT(image.size(), state_header_size + cpu_record_size + 8);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "QRVX-SS1");
    auto u32 = [&](size_t at) {
        return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
               uint32_t(image[at + 3]) << 24;
    };
    EXPECT_EQ(u32(8), 1u);
    EXPECT_EQ(u32(12), state_build_stamp());
    EXPECT_EQ(u32(16), image.size() - state_header_size);
    EXPECT_EQ(u32(20), fnv1a32(image.data() + 24, image.size() - 24));
    // Payload: cpu, expected_a5, then n and n guest bytes from address 0.
    EXPECT_EQ(u32(24 + cpu_record_size + 4), std::min<uint32_t>(mem_high_water() + 0x10000, 0x1000000));
    EXPECT_EQ(fnv1a32(reinterpret_cast<const uint8_t*>("a"), 1), 0xe40c292cu);
}

TEST_F(SaveState, SaveAndLoadThroughTheSlotFiles) {
    run_fields(3);
    state_slot = 4;
    save_state();
    EXPECT_STREQ(osd_text, "STATE 4 SAVED");
    EXPECT_FALSE(std::filesystem::exists(slot_path(4) + ".tmp"));
    uint32_t saved = machine_hash();
    run_fields(3);
    EXPECT_NE(machine_hash(), saved);
    load_state();
    EXPECT_STREQ(osd_text, "STATE 4 LOADED");
    EXPECT_EQ(machine_hash(), saved);
}

static int32_t failing_replace(const char*, const char*) { return -1; }

TEST_F(SaveState, AFailedSaveKeepsThePreviousState) {
    run_fields(2);
    save_state();
    std::ifstream in(slot_path(1), std::ios::binary);
    std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    run_fields(2);
    host_services.replace_file = failing_replace;
    save_state();
    EXPECT_STREQ(osd_text, "STATE 1: WRITE FAILED");
    std::ifstream again(slot_path(1), std::ios::binary);
    std::vector<uint8_t> now((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, good);
    EXPECT_FALSE(std::filesystem::exists(slot_path(1) + ".tmp"));

    state_slot = 2;
    std::snprintf(saves_dir, sizeof saves_dir, "%s", (saves / "no_such_folder").string().c_str());
    host_services.replace_file = default_host_services().replace_file;
    save_state();
    EXPECT_STREQ(osd_text, "STATE 2: WRITE FAILED");
}

// A save killed before its rename leaves its temporary file: the next start
// removes it and keeps the slot's whole file; a folder of that name stays.
TEST_F(SaveState, AStartRemovesTheTemporaryFilesOfSavesCutShort) {
    run_fields(2);
    save_state();
    for (int32_t slot : {1, 10}) {
        std::ofstream cut(slot_path(slot) + ".tmp", std::ios::binary);
        cut << "QRVX-SS1 cut short";
    }
    std::filesystem::create_directories(slot_path(2) + ".tmp");
    remove_unfinished_state_files();
    EXPECT_FALSE(std::filesystem::exists(slot_path(1) + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(slot_path(10) + ".tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(slot_path(2) + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(slot_path(10)));
    state_slot = 1;
    load_state();
    EXPECT_STREQ(osd_text, "STATE 1 LOADED");
}

TEST_F(SaveState, SavesAreRefusedWhileTheGameCannotBeSaved) {
    fork_block.state = 1;
    save_state();
    EXPECT_STREQ(osd_text, "CANNOT SAVE: NOT NOW");
    fork_block.state = 0;
    ASSERT_GE(open_path("/nvr/vorn1.nvr", 3, 1), 0);
    save_state();
    EXPECT_STREQ(osd_text, "CANNOT SAVE: SAVE FILE IN USE");
    EXPECT_FALSE(std::filesystem::exists(slot_path(1)));
}

// Where the parts of the payload begin, measured on the machine as it is.
struct PayloadLayout {
    size_t guest_count, os9, cd, video, audio, interp, smooth, end;
};

static PayloadLayout payload_layout(const std::vector<uint8_t>& image) {
    auto part_size = [](void (*part)(StateStream&)) {
        StateStream s = state_writer();
        part(s);
        return s.buffer.size();
    };
    PayloadLayout l{};
    l.guest_count = state_header_size + cpu_record_size + 4;
    uint32_t n = uint32_t(image[l.guest_count]) | uint32_t(image[l.guest_count + 1]) << 8 |
                 uint32_t(image[l.guest_count + 2]) << 16 | uint32_t(image[l.guest_count + 3]) << 24;
    l.os9 = l.guest_count + 4 + n;
    l.cd = l.os9 + part_size(os9_serialize);
    l.video = l.cd + part_size(cd_serialize);
    l.audio = l.video + part_size(video_serialize);
    l.interp = l.audio + part_size(audio_serialize);
    l.smooth = l.interp + part_size(interp_serialize);
    l.end = l.smooth + part_size(smooth_serialize);
    return l;
}

static void put_le32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) image[at + size_t(i)] = uint8_t(value >> (8 * i));
}

static void reseal(std::vector<uint8_t>& image) {
    put_le32(image, 16, uint32_t(image.size() - 24));
    put_le32(image, 20, fnv1a32(image.data() + 24, image.size() - 24));
}

TEST_F(SaveState, DamagedFilesAreRefusedAndChangeNothing) {
    run_fields(4);
    std::vector<uint8_t> good = image_now();
    PayloadLayout l = payload_layout(good);
    ASSERT_EQ(l.end, good.size());
    const size_t process_size = 4 + 4 + 4 * signal_queue_capacity + 4 + 4 + 4 + 4 + 72 * signal_context_capacity + 4;
    const size_t processes = l.os9 + 4 + 8 * (uint32_t(good[l.os9]) | uint32_t(good[l.os9 + 1]) << 8) + 4;
    const size_t module_count = l.cd - 4 - 128 - 4;
    const size_t smooth_slot0 = l.smooth + 8;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"short header", [](auto& f) { f.resize(10); }, "STATE 1 IS DAMAGED"},
        {"magic", [](auto& f) { f[3] = 'Y'; }, "STATE 1 IS DAMAGED"},
        {"version", [](auto& f) { put_le32(f, 8, 2); }, "STATE 1 IS FROM ANOTHER VERSION"},
        {"build stamp", [](auto& f) { put_le32(f, 12, state_build_stamp() + 1); }, "STATE 1 IS FROM ANOTHER VERSION"},
        {"short payload", [](auto& f) { f.pop_back(); }, "STATE 1 IS DAMAGED"},
        {"length beyond any memory", [](auto& f) { put_le32(f, 16, 0xFFFFFFF0); }, "STATE 1 IS DAMAGED"},
        {"checksum", [](auto& f) { f[f.size() / 2] ^= 0x40; }, "STATE 1 IS DAMAGED"},
        {"payload ends early", [](auto& f) { f.resize(f.size() - 3); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"guest byte count", [&](auto& f) { put_le32(f, l.guest_count, 0x1000001); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"free-list count", [&](auto& f) { put_le32(f, l.os9, 0x10000000); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"signal count", [&](auto& f) { put_le32(f, processes + 8 + 4 * signal_queue_capacity, 65); reseal(f); },
         "STATE 1 IS DAMAGED"},
        {"context depth", [&](auto& f) { put_le32(f, processes + process_size - 4, 17); reseal(f); },
         "STATE 1 IS DAMAGED"},
        {"process index", [&](auto& f) { put_le32(f, processes + process_capacity * process_size, 4); reseal(f); },
         "STATE 1 IS DAMAGED"},
        {"module count", [&](auto& f) { put_le32(f, module_count, 17); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"cd file slot", [&](auto& f) { put_le32(f, l.cd, 5); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"fct size", [&](auto& f) { put_le32(f, l.video + 32 + 8, 0x7FFFFFFF); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"audio frame count", [&](auto& f) { put_le32(f, l.audio, 0x7FFFFFFF); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"interpreter flag", [&](auto& f) { put_le32(f, l.interp + 4, 2); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"smooth displayed slot", [&](auto& f) { put_le32(f, l.smooth, 4); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"smooth blit count", [&](auto& f) { put_le32(f, smooth_slot0 + 40, 129); reseal(f); }, "STATE 1 IS DAMAGED"},
        {"smooth write count", [&](auto& f) { put_le32(f, smooth_slot0 + 44, 49153); reseal(f); },
         "STATE 1 IS DAMAGED"},
    };
    // The machine moves on from the saved one, so a partial restore would show.
    run_fields(3);
    uint32_t before = machine_hash();
    std::vector<uint8_t> memory = whole_memory();
    CpuState registers = cpu;
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(file);
        write_slot(1, file);
        load_state();
        EXPECT_STREQ(osd_text, c.message) << c.what;
        EXPECT_EQ(machine_hash(), before) << c.what;
        EXPECT_TRUE(whole_memory() == memory) << c.what;
        EXPECT_EQ(std::memcmp(&registers, &cpu, sizeof cpu), 0) << c.what;
        EXPECT_EQ(load_state_image(file.data(), file.size()) == state_loaded, false) << c.what;
    }
    std::filesystem::remove(slot_path(1));
    load_state();
    EXPECT_STREQ(osd_text, "STATE 1 EMPTY");
    EXPECT_EQ(machine_hash(), before);

    write_slot(1, good);
    load_state();
    EXPECT_STREQ(osd_text, "STATE 1 LOADED");
    EXPECT_EQ(image_now(), good);
}

// A state whose checksum is right but whose times cannot go with its clock
// would load and then never reach another field (or fire one event without
// end). Each such state is made by saving the machine with one value set
// impossible; every one is refused, changes nothing, and a good one still loads.
TEST_F(SaveState, ImpossibleTimesAndCountsAreRefused) {
    run_fields(4);
    const int64_t now = cpu.instruction_count;
    alarm_table[0] = Alarm{1, 1, next_alarm_id++, 505, now + 250000, 250000};
    std::vector<uint8_t> good = image_now();
    constexpr int64_t top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::min();

    struct Case {
        const char* what;
        std::function<void()> make_impossible;
    };
    const std::vector<Case> cases = {
        {"clock at the top of its range", [] { cpu.instruction_count = top - 100000; }},
        {"clock past the limit", [] { cpu.instruction_count = clock_limit + 1; }},
        {"clock below zero", [] { cpu.instruction_count = -1; }},
        {"deadline never reached", [] { cpu.event_deadline = top; }},
        {"deadline far behind", [] { cpu.event_deadline = bottom; }},
        {"video time never reached", [] { next_video_time = top; }},
        {"video time far behind", [] { next_video_time = bottom; }},
        {"cd time two seconds ahead", [=] { next_cd_time = now + 2 * counts_per_second; }},
        {"cd time far behind", [] { next_cd_time = bottom; }},
        {"alarm never due", [] { alarm_table[0].due = top; }},
        {"alarm due far behind", [] { alarm_table[0].due = bottom; }},
        {"alarm period beyond any F$Alarm", [] { alarm_table[0].period = longest_alarm_counts + 1; }},
        {"cyclic alarm due before its first period", [] { alarm_table[0].due = alarm_table[0].period - 1; }},
        {"cyclic alarm more than a period ahead", [=] { alarm_table[0].due = now + 250000 + 1; }},
        {"one-shot alarm due at 0", [] {
             alarm_table[0].period = 0;
             alarm_table[0].due = 0;
         }},
        {"deadline after the next event", [] { cpu.event_deadline = std::min(next_video_time, next_cd_time) + 1; }},
        {"deadline after the next alarm", [=] {
             alarm_table[0].due = now + 100;
             cpu.event_deadline = now + 101;
         }},
        {"next alarm id at the top", [] { next_alarm_id = std::numeric_limits<int32_t>::max(); }},
        {"next process id at the top", [] { next_pid = std::numeric_limits<int32_t>::max(); }},
        {"audio rendered two seconds ahead", [] { audio.rendered = audio_time_now() + 2 * 44100; }},
        {"sound map starting two seconds ahead", [] {
             audio.current = SoundMapPlay{};
             audio.current.active = 1;
             audio.current.id = 1;
             audio.current.start = audio_time_now() + 2 * 44100;
         }},
    };
    std::vector<std::vector<uint8_t>> damaged;
    for (const Case& c : cases) {
        c.make_impossible();
        damaged.push_back(image_now());
        ASSERT_EQ(load_state_image(good.data(), good.size()), state_loaded) << c.what;
    }
    run_fields(3);   // the machine moves on, so that a partial restore would show
    const uint32_t before = machine_hash();
    const std::vector<uint8_t> memory = whole_memory();
    for (size_t i = 0; i < cases.size(); i++) {
        write_slot(1, damaged[i]);
        load_state();
        EXPECT_STREQ(osd_text, "STATE 1 IS DAMAGED") << cases[i].what;
        EXPECT_EQ(machine_hash(), before) << cases[i].what;
        EXPECT_TRUE(whole_memory() == memory) << cases[i].what;
    }

    write_slot(1, good);
    load_state();
    EXPECT_STREQ(osd_text, "STATE 1 LOADED");
    const uint32_t counter = guest_read32(0x3F0000);
    run_fields(3);   // ends: fields are presented again
    EXPECT_GT(guest_read32(0x3F0000), counter);
}

TEST_F(SaveState, ALateFailureRestoresMemoryThePayloadCoveredBeyondTheRunningMachine) {
    run_fields(2);
    std::vector<uint8_t> small = image_now();
    uint32_t granted = 0;
    uint32_t block = mem_alloc(0x200000, &granted);
    ASSERT_NE(block, 0u);
    guest_fill(block, 0x5A, granted);
    std::vector<uint8_t> big = image_now();
    PayloadLayout l = payload_layout(big);
    put_le32(big, l.smooth, 9);
    reseal(big);

    ASSERT_EQ(load_state_image(small.data(), small.size()), state_loaded);
    guest_fill(block, 0xA5, granted);   // above what the running machine stores
    std::vector<uint8_t> memory = whole_memory();
    EXPECT_EQ(load_state_image(big.data(), big.size()), state_damaged);
    EXPECT_TRUE(whole_memory() == memory);
}

TEST_F(SaveState, RequestsWaitForTheOutermostRunLoop) {
    run_fields(2);
    save_state();
    uint32_t saved = machine_hash();
    run_fields(2);
    uint32_t moved = machine_hash();

    request_state(1);
    EXPECT_EQ(state_request, 2);
    run_depth = 2;
    service_state_request();
    run_depth = 1;
    runahead_active = 1;
    service_state_request();
    runahead_active = 0;
    sleep_depth = 1;
    service_state_request();
    sleep_depth = 0;
    EXPECT_EQ(state_request, 2);
    EXPECT_EQ(machine_hash(), moved);

    // While the game writes a save file, the load waits for it to be closed.
    int32_t path = open_path("/nvr/vorn2.nvr", 3, 1);
    ASSERT_GE(path, 0);
    moved = machine_hash();
    service_state_request();
    EXPECT_EQ(state_request, 2);
    EXPECT_EQ(machine_hash(), moved);
    close_nvr_files();
    path_table[path].type = path_free;

    service_state_request();
    run_depth = 0;
    EXPECT_EQ(state_request, 0);
    EXPECT_STREQ(osd_text, "STATE 1 LOADED");
    EXPECT_EQ(machine_hash(), saved);

    request_load_state(11);
    request_load_state(0);
    EXPECT_EQ(state_request, 0);
    EXPECT_EQ(state_slot, 1);
    request_load_state(3);
    EXPECT_EQ(state_slot, 3);
    EXPECT_EQ(state_request, 2);
    request_state(0);
    EXPECT_EQ(state_request, 1);
}

TEST_F(SaveState, TheSlotCyclesThroughTen) {
    save_state();   // slot 1 has a file
    state_slot = 9;
    next_state_slot();
    EXPECT_STREQ(osd_text, "STATE SLOT 10 EMPTY");
    next_state_slot();
    EXPECT_STREQ(osd_text, "STATE SLOT 1");
    for (int i = 0; i < 10; i++) next_state_slot();
    EXPECT_EQ(state_slot, 1);
}

// A cyclic alarm of one count fires once a pump and falls behind the clock
// without bound, and the deadline with it: a state saved so is the player's
// own and loads, while one whose deadline is behind even that alarm does not.
TEST_F(SaveState, ACyclicAlarmFarBehindTheClockLoads) {
    // The player as if it had run for three seconds, its times with its clock.
    const int64_t start = 3 * counts_per_second;
    cpu.instruction_count = start;
    next_video_time = start + field_period;
    next_cd_time = start + sector_period;
    cpu.event_deadline = next_cd_time;
    audio.rendered = audio_time_now();
    run_fields(4);
    const int64_t now = cpu.instruction_count;
    alarm_table[0] = Alarm{1, 1, next_alarm_id++, 505, 5, 1};   // set at count 4, far behind now
    cpu.event_deadline = 5;
    ASSERT_GT(now, 2 * restored_time_window);
    std::vector<uint8_t> lagging = image_now();
    cpu.event_deadline = 5 - restored_time_window - 1;
    std::vector<uint8_t> too_early = image_now();
    ASSERT_EQ(load_state_image(lagging.data(), lagging.size()), state_loaded);

    run_fields(3);   // the alarm fires at every yield and the fields still come
    EXPECT_GT(alarm_table[0].due, 5);
    EXPECT_LT(alarm_table[0].due, now);
    const uint32_t before = machine_hash();
    std::vector<uint8_t> running = image_now();
    EXPECT_EQ(load_state_image(too_early.data(), too_early.size()), state_damaged);
    EXPECT_EQ(machine_hash(), before);
    // The machine as it runs now saves and loads again.
    EXPECT_EQ(load_state_image(running.data(), running.size()), state_loaded);
    EXPECT_EQ(machine_hash(), before);
}

#ifndef _WIN32
#include <sys/stat.h>
#endif

// A folder or a FIFO with a slot's name is no state: the load finds the slot
// empty at once (it does not wait for a writer) and the survey says so; a
// save does not write into a FIFO.
TEST_F(SaveState, OnlyARegularFileIsAState) {
    run_fields(2);
    const uint32_t before = machine_hash();
    std::filesystem::create_directories(slot_path(3));
    std::vector<int32_t> slots = {3};
#ifndef _WIN32
    ASSERT_EQ(mkfifo(slot_path(4).c_str(), 0600), 0);
    slots.push_back(4);
#endif
    for (int32_t slot : slots) {
        state_slot = slot;
        load_state();
        EXPECT_EQ(std::string(osd_text), "STATE " + std::to_string(slot) + " EMPTY");
        EXPECT_EQ(machine_hash(), before);
        state_slot = slot - 1;
        next_state_slot();
        EXPECT_EQ(std::string(osd_text), "STATE SLOT " + std::to_string(slot) + " EMPTY");
    }
#ifndef _WIN32
    // A save does not wait for a reader of a FIFO in the way of its file.
    state_slot = 5;
    ASSERT_EQ(mkfifo((slot_path(5) + ".tmp").c_str(), 0600), 0);
    save_state();
    EXPECT_STREQ(osd_text, "STATE 5: WRITE FAILED");
    EXPECT_FALSE(std::filesystem::exists(slot_path(5)));
#endif
}
