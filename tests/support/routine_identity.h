// The identity check of a routine table against the linked routines, shared
// by the game module's and the intro program's name-table tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/dispatch.h"

// What is wrong between the linked routines and a table of names and the rows
// of it marked built: a built row not linked in, a routine the table names
// at another entry, an automatic entry (return point, loop head) at or past
// the next routine of the table. A row that names one of a routine's labels is
// an entry of the same routine; a label itself may lie wherever guest code put it.
inline std::vector<std::string> identity_faults(const std::vector<const RoutineInfo*>& routines,
                                         const std::vector<RecompName>& table, const std::vector<RecompName>& built,
                                                const char* (*table_name)(const char*) = nullptr) {
    std::vector<std::string> faults;
    auto linked = [&](const char* name) -> const RoutineInfo* {
        for (const RoutineInfo* r : routines)
            if (std::strcmp(r->name, name) == 0) return r;
        return nullptr;
    };
    for (const RecompName& row : built)
        if (!linked(row.name)) faults.push_back(std::string(row.name) + " is marked built but not linked in");
    for (const RoutineInfo* r : routines) {
        const RecompName* row = nullptr;
        for (const RecompName& t : table)
            if (std::strcmp(t.name, table_name ? table_name(r->name) : r->name) == 0) row = &t;
        if (!row) continue;
        if (r->start != row->address) faults.push_back(std::string(r->name) + " is linked at another entry");
        uint64_t next = recomp_header.range_end;
        for (const RecompName& t : table) {
            bool own_label = false;
            for (uint32_t l = 0; l < r->label_count; l++) own_label = own_label || r->labels[l] == t.address;
            if (t.address > r->start && t.address < next && !own_label) next = t.address;
        }
        if (r->auto_entry_count == 0) continue;
        if (auto_entry_address(r->start, r->labels, r->label_count, r->auto_entry_count) >= next)
            faults.push_back(std::string(r->name) + " has an entry inside the next routine");
    }
    return faults;
}

