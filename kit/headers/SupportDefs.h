#pragma once

// Basic types and status codes shared by every kit.
//
// A status_t is B_OK or a negative code. System errors are carried as the negated errno value, so that
// strerror(-status) names them; the kit's own codes sit far below the errno range.

#include <cerrno>
#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t; // microseconds
typedef int32 thread_id;

enum : status_t {
    B_OK = 0,
    B_NO_MEMORY = -ENOMEM,
    B_BAD_VALUE = -EINVAL,
    B_TIMED_OUT = -ETIMEDOUT,
    B_WOULD_BLOCK = -EWOULDBLOCK,
    B_NAME_NOT_FOUND = -ENOENT,
    B_NO_INIT = -ENXIO,
    B_BAD_INDEX = -ERANGE,
    B_BAD_TYPE = -EPROTOTYPE,
    B_BUSY = -EBUSY,
    B_ERROR = INT32_MIN + 1,
};

const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Human-readable text of a status code.
const char* strstatus(status_t status);

// Monotonic time in microseconds.
bigtime_t system_time();

// Builds a four-character code, first character in the most significant byte: FourCC("sysl") == 0x7379736C.
constexpr uint32 FourCC(const char (&code)[5])
{
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) | (uint32(uint8(code[2])) << 8)
        | uint32(uint8(code[3]));
}
