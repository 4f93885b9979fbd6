// The program's answer to an NVR file of the guest that could not be written:
// the on-screen message, through the services the program wires.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/osd.h"
#include "host/wiring.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/nvr_files.h"

TEST(NvrMessage, AnNvrFileThatCannotBeWrittenShowsTheMessage) {
    const HostServices saved = host_services;
    char folder[nvr_folder_capacity];
    std::snprintf(folder, sizeof folder, "%s", nvr_folder);
    host_services = host_wiring();
    host_services.log_line = [](const char*) {};
    osd_text[0] = 0;
    osd_fields_left = 0;
    const std::string missing = (std::filesystem::temp_directory_path() / "qarvex_no_such_saves_folder").string();
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", missing.c_str());
    uint32_t error = 0;
    EXPECT_EQ(nvr_file_open("vorn1.nvri", 1, 1, &error), 0);
    EXPECT_STREQ(osd_text, "SAVE FAILED");
    EXPECT_EQ(osd_fields_left, osd_message_fields);
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", folder);
    host_services = saved;
}
