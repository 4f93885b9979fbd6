// Folders of a test's own, so that test programs running side by side (and
// the same program in two builds) never share a file.
#pragma once

#include <filesystem>
#include <string>

// Makes a new, empty folder under the system's temporary folder, named from
// `tag` (anything but letters and digits as '_') and a random number that no
// other folder there has; the caller removes it.
std::filesystem::path make_test_folder(const std::string& tag);
