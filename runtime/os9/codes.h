// The OS-9 guest interface by name: the call codes that follow TRAP #0, the
// status codes of I$GetStt and I$SetStt (in D1.w) and the error numbers a
// failing call leaves in D1.w.
#pragma once

#include <cstdint>

// System calls (F$) and I/O calls (I$): the code word after TRAP #0.
enum Os9Call : uint16_t {
    F_Link = 0x00,
    F_Load = 0x01,
    F_UnLink = 0x02,
    F_Fork = 0x03,
    F_Wait = 0x04,
    F_Chain = 0x05,
    F_Exit = 0x06,
    F_Mem = 0x07,
    F_Send = 0x08,
    F_Icpt = 0x09,
    F_Sleep = 0x0A,
    F_ID = 0x0C,
    F_SPrior = 0x0D,
    F_Time = 0x15,
    F_UnLoad = 0x1D,
    F_RTE = 0x1E,
    F_TLink = 0x21,
    F_SetSys = 0x27,
    F_SRqMem = 0x28,
    F_SRtMem = 0x29,
    F_Alarm = 0x56,
    F_SigMask = 0x57,
    F_SRqCMem = 0x5C,
    I_Dup = 0x82,
    I_Create = 0x83,
    I_Open = 0x84,
    I_Delete = 0x87,
    I_Seek = 0x88,
    I_Read = 0x89,
    I_Write = 0x8A,
    I_ReadLn = 0x8B,
    I_WritLn = 0x8C,
    I_GetStt = 0x8D,
    I_SetStt = 0x8E,
    I_Close = 0x8F,
};

// Status codes of I$GetStt and I$SetStt. The CD file manager's codes 0x30,
// 0x33 and 0x36 to 0x39 and the NVR free-space code 0x43 have no name.
enum Os9Status : uint16_t {
    SS_Opt = 0x00,     // the path's option block
    SS_Ready = 0x01,   // data ready
    SS_Size = 0x02,    // the file's size
    SS_Pos = 0x05,     // the file position
    SS_EOF = 0x06,     // at the end of the file
    SS_Play = 0x2D,    // start real-time play
    SS_Abort = 0x31,   // stop real-time play or sound-map output
    SS_SM = 0x3B,      // sound-map functions
    SS_SD = 0x3C,      // sound functions
    SC_Atten = 0x3D,   // sound attenuation
    SS_GC = 0x52,      // graphics-cursor functions
    SS_DC = 0x56,      // display-control functions
    SS_PT = 0x59,      // pointer functions
};

// Error numbers.
inline constexpr uint16_t E_PthFul = 200;
inline constexpr uint16_t E_BPNum = 201;
inline constexpr uint16_t E_BMode = 203;
inline constexpr uint16_t E_MemFul = 207;
inline constexpr uint16_t E_UnkSvc = 208;
inline constexpr uint16_t E_EOF = 211;
inline constexpr uint16_t E_PNNF = 216;
inline constexpr uint16_t E_MNF = 221;
inline constexpr uint16_t E_IPrcID = 224;
inline constexpr uint16_t E_NoChld = 226;
inline constexpr uint16_t E_PrcFul = 229;
inline constexpr uint16_t E_Read = 244;
inline constexpr uint16_t E_Write = 245;
inline constexpr uint16_t E_NotRdy = 246;
inline constexpr uint16_t E_Full = 248;
