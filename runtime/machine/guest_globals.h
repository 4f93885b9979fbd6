// Typed views of guest variables at fixed offsets from a base register (A5
// for the game module, A6 for the intro program), so that translated code
// names its globals instead of writing offsets:
//
//     inline constexpr GuestGlobal<int32_t, -7690> hero_idle_frames{};
//     hero_idle_frames += 1;     // reads and writes the long at A5-7690, big-endian
//     inline constexpr GuestGlobal<int32_t, -32756, 6> bumper_errno{};   // at A6-32756
//
// Tables are indexed (`slot_x[s]`), jump-table entries give their address.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/machine/machine_state.h"

using u8 = uint8_t;
using i8 = int8_t;
using u16 = uint16_t;
using i16 = int16_t;
using u32 = uint32_t;
using i32 = int32_t;

template <typename T>
inline T guest_load(uint32_t address) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    if constexpr (sizeof(T) == 1) return T(guest_read8(address));
    else if constexpr (sizeof(T) == 2) return T(guest_read16(address));
    else return T(guest_read32(address));
}

template <typename T>
inline void guest_store(uint32_t address, T value) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    if constexpr (sizeof(T) == 1) guest_write8(address, uint8_t(value));
    else if constexpr (sizeof(T) == 2) guest_write16(address, uint16_t(value));
    else guest_write32(address, uint32_t(value));
}

// A value of type T at a guest address; reads and writes go to guest memory.
template <typename T>
struct GuestRef {
    uint32_t address;

    operator T() const { return guest_load<T>(address); }
    const GuestRef& operator=(T value) const {
        guest_store<T>(address, value);
        return *this;
    }
    const GuestRef& operator=(const GuestRef& other) const { return *this = T(other); }
    const GuestRef& operator+=(T value) const { return *this = T(T(*this) + value); }
    const GuestRef& operator-=(T value) const { return *this = T(T(*this) - value); }
    const GuestRef& operator&=(T value) const { return *this = T(T(*this) & value); }
    const GuestRef& operator|=(T value) const { return *this = T(T(*this) | value); }
    const GuestRef& operator^=(T value) const { return *this = T(T(*this) ^ value); }
    const GuestRef& operator++() const { return *this += T(1); }
    const GuestRef& operator--() const { return *this -= T(1); }
    T operator++(int) const {
        T old = *this;
        *this += T(1);
        return old;
    }
    T operator--(int) const {
        T old = *this;
        *this -= T(1);
        return old;
    }
};

// A scalar global at A<Base> + Offset.
template <typename T, int32_t Offset, int Base = 5>
struct GuestGlobal {
    static constexpr int32_t offset = Offset;
    static uint32_t address() { return cpu.a[Base] + uint32_t(Offset); }
    GuestRef<T> ref() const { return {address()}; }

    operator T() const { return ref(); }
    const GuestGlobal& operator=(T value) const {
        ref() = value;
        return *this;
    }
    const GuestGlobal& operator+=(T value) const {
        ref() += value;
        return *this;
    }
    const GuestGlobal& operator-=(T value) const {
        ref() -= value;
        return *this;
    }
    const GuestGlobal& operator&=(T value) const {
        ref() &= value;
        return *this;
    }
    const GuestGlobal& operator|=(T value) const {
        ref() |= value;
        return *this;
    }
    const GuestGlobal& operator^=(T value) const {
        ref() ^= value;
        return *this;
    }
    const GuestGlobal& operator++() const {
        ++ref();
        return *this;
    }
    const GuestGlobal& operator--() const {
        --ref();
        return *this;
    }
    T operator++(int) const { return ref()++; }
    T operator--(int) const { return ref()--; }
};

// Count elements of type T from A<Base> + Offset; an index is not checked, as on
// the guest, but every access still goes through the guest accessors. The
// element's byte offset is a word index, as the guest's (d8,An,Dn.W) form
// takes it: the low word of index × size, sign-extended (so slot tables and
// byte tables indexed by a register that holds -1 reach the byte below).
template <typename T, int32_t Offset, uint32_t Count, int Base = 5>
struct GuestArray {
    static constexpr int32_t offset = Offset;
    static constexpr uint32_t count = Count;
    static uint32_t address() { return cpu.a[Base] + uint32_t(Offset); }
    static uint32_t element_address(uint32_t index) {
        return address() + uint32_t(int32_t(int16_t(uint16_t(index * uint32_t(sizeof(T))))));
    }
    GuestRef<T> operator[](uint32_t index) const { return {element_address(index)}; }
};

// A jump-table entry (an absolute-jump thunk) at A5 + Offset.
template <int32_t Offset>
struct GuestThunk {
    static constexpr int32_t offset = Offset;
    static uint32_t address() { return cpu.a[5] + uint32_t(Offset); }
};
