// Run-ahead in its steady state makes no host allocation: the snapshot, the
// hidden fields and the restore of every real field reuse what the first
// fields allocated. This program replaces the global operator new (and, with
// glibc and no sanitizer, malloc itself) with counting versions, which is why
// it is a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/host/machine_fixture.h"

namespace {

// Counted only while `counting` is set; the counters are plain integers, so
// counting allocates nothing itself.
bool counting;
long news;
long mallocs;

}  // namespace

void* operator new(size_t size) {
    if (counting) news += 1;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// Out of line, so that no compiler sees free paired with a new expression.
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
// The nothrow forms too (the library's temporary buffers use them), so that
// every form is paired with its own delete.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (counting) news += 1;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// Every malloc of the program, the C++ runtime's included (an exception object
// is one), goes through these with glibc. Sanitizers keep their own malloc.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define QARVEX_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    if (counting) mallocs += 1;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    if (counting) mallocs += 1;
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    if (counting) mallocs += 1;
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#else
#define QARVEX_COUNTS_MALLOC 0
#endif

namespace {

int32_t* stop_flag;
int32_t real_fields_left;
long real_fields;
long runahead_fields;
long presented;

void count_real_field() {
    runahead_cooldown_tick();
    real_fields += 1;
    if (--real_fields_left <= 0) *stop_flag = 1;
}
void count_runahead_field() {
    runahead_fields += 1;
    runahead_field_done();
}
void count_present() { presented += 1; }
void no_poll() {}

class RunAheadAllocations : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        stop_flag = &stop;
        host_services.runahead_cooldown_tick = count_real_field;
        host_services.runahead_field_done = count_runahead_field;
        host_services.present_field = count_present;
        host_services.poll_input = no_poll;
    }

    void run_fields(int32_t n) {
        real_fields_left = n;
        run();
    }
};

uint32_t display_call(uint32_t function, uint32_t d3, uint32_t d4, uint32_t d5, uint32_t d6 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = d3;
    cpu.d[4] = d4;
    cpu.d[5] = d5;
    cpu.d[6] = d6;
    return ucm_setstat(0x56);
}

uint32_t sound_map_call(uint32_t function, uint32_t d3, uint32_t d4, uint32_t a0) {
    cpu.d[2] = function;
    cpu.d[3] = d3;
    cpu.d[4] = d4;
    cpu.a[0] = a0;
    return audio_setstat(0x3B);
}

TEST_F(RunAheadAllocations, SnapshotHiddenFieldsAndRestoreAllocateNothingOnceWarm) {
    // Every part of the state that holds variable-sized host storage has some:
    // a free list of several blocks, an LCT besides the picture's FCT, a
    // playing sound map with its decoded samples, streamed audio waiting in
    // the ring.
    uint32_t granted = 0;
    uint32_t first = mem_alloc(0x1000, &granted);
    ASSERT_NE(mem_alloc(0x1000, &granted), 0u);
    mem_free(first, 0x1000);
    ASSERT_EQ(display_call(6, 0, 32, 0), 0u);   // DC_CrLCT: plane A, 32 lines
    int32_t lct = int32_t(cpu.d[0]);
    ASSERT_EQ(display_call(10, uint32_t(lct), 3, 2, display_nop), 0u);
    ASSERT_EQ(sound_map_call(0, 0, 400, 0), 0u);   // SM_Creat: 400 silent groups
    int32_t map = int32_t(cpu.d[0]);
    ASSERT_EQ(sound_map_call(1, uint32_t(map), 0, 0), 0u);   // SM_Out
    audio.audio_ring.write = 30000;
    start_picture_program();
    ASSERT_GE(free_list.size(), 2u);

    runahead_frames = 3;
    run_fields(10);   // the snapshot buffer and the restore's records reach their sizes
    ASSERT_GT(runahead_fields, 0);

    const int32_t measured = 30;
    long fields_before = runahead_fields, presented_before = presented;
    news = mallocs = 0;
    counting = true;
    run_fields(measured);
    counting = false;

    EXPECT_EQ(runahead_fields - fields_before, measured * 3);   // run-ahead ran every real field
    EXPECT_EQ(presented - presented_before, measured);          // and showed its last field
    EXPECT_EQ(news, 0) << "operator new calls in " << measured << " real fields";
    if (QARVEX_COUNTS_MALLOC) {
        EXPECT_EQ(mallocs, 0) << "malloc calls in " << measured << " real fields";
    }
    // What the restores carried is still in place.
    EXPECT_EQ(lct_table[lct].active, 1);
    EXPECT_EQ(lct_table[lct].entries[3 * 8 + 2], display_nop);
    EXPECT_EQ(audio.current.active, 1);
    EXPECT_FALSE(audio.current.samples.empty());
    EXPECT_GT(audio_ring_count(), 0);
    EXPECT_GE(free_list.size(), 2u);
}

// The counters see what they are meant to see, so that zero above means none.
TEST(AllocationCounters, CountOperatorNewAndMalloc) {
    news = mallocs = 0;
    counting = true;
    int* one = new int(7);
    void* block = std::malloc(64);
    counting = false;
    delete one;
    std::free(block);
    EXPECT_EQ(news, 1);
    if (QARVEX_COUNTS_MALLOC) {
        EXPECT_GE(mallocs, 2);   // operator new allocates through malloc too
    }
}

}  // namespace
