// The program's host services: every entry is the host's own, so a service
// added to the runtime without its host side shows here.
#include <gtest/gtest.h>

#include <cstring>

#include "host/wiring.h"

using AnyFunction = void (*)();
inline constexpr size_t service_count = sizeof(HostServices) / sizeof(AnyFunction);
static_assert(sizeof(HostServices) == service_count * sizeof(AnyFunction), "host services are function pointers");

static void entries_of(const HostServices& services, AnyFunction (&out)[service_count]) {
    std::memcpy(out, &services, sizeof services);
}

TEST(HostWiring, TheProgramReplacesEveryDefault) {
    AnyFunction wired[service_count], defaults[service_count];
    entries_of(host_wiring(), wired);
    entries_of(default_host_services(), defaults);
    for (size_t i = 0; i < service_count; i++) EXPECT_NE(wired[i], defaults[i]) << "service " << i;
}

TEST(HostWiring, ThePlayerServicesAreAmongThem) {
    HostServices player = default_host_services();
    wire_player_services(player);
    AnyFunction wired[service_count], some[service_count], defaults[service_count];
    entries_of(host_wiring(), wired);
    entries_of(player, some);
    entries_of(default_host_services(), defaults);
    size_t replaced = 0;
    for (size_t i = 0; i < service_count; i++) {
        if (some[i] == defaults[i]) continue;
        replaced += 1;
        EXPECT_EQ(some[i], wired[i]) << "service " << i;
    }
    EXPECT_GT(replaced, 0u);
}
