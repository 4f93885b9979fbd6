// A model of the menu panel's slide, read off the table of its positions:
// which buffer line each screen line shows.
#pragma once

#include <cstddef>
#include <vector>

// The buffer line each of the 240 screen lines shows at slide position p
// (-1: the empty line).
inline std::vector<int> menu_panel_lines_shown(int p) {
    std::vector<int> shown(240, -1);
    if (p >= 222) {
        for (int s = 13; s <= 222; s++) shown[size_t(s)] = s;
    } else if (p >= 39) {
        for (int s = 13; s <= p - 11; s++) shown[size_t(s)] = s;
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else if (p >= 26) {
        for (int s = p - 26; s <= p - 11; s++) shown[size_t(s)] = 13 + s - (p - 26);
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else if (p >= 11) {
        for (int s = 0; s <= p - 11; s++) shown[size_t(s)] = 28 - (p - 11 - s);
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else {
        shown[0] = 28;
        for (int s = 1; s <= p; s++) shown[size_t(s)] = 223 - p + s - 1;
    }
    return shown;
}
