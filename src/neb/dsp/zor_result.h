// Result codes of the virtualiser and its model-file readers: errors are negative, warnings positive.
#pragma once

#include <cstdint>

inline constexpr int32_t ZOR_OK = 0;

inline constexpr int32_t ZOR_ERR_VALUE = -2;   // a value fails its constraint
inline constexpr int32_t ZOR_ERR_FORMAT = -3;  // an unknown sample format
inline constexpr int32_t ZOR_ERR_NOT_FOUND = -10001;
inline constexpr int32_t ZOR_ERR_BUFFER_TOO_SMALL = -10002;
inline constexpr int32_t ZOR_ERR_MISALIGNED = -10003;  // memory is not 8-byte aligned
inline constexpr int32_t ZOR_ERR_NO_MEMORY = -10004;
inline constexpr int32_t ZOR_ERR_LAYOUT = -10005;  // an object does not end where its size says
inline constexpr int32_t ZOR_ERR_INVALID_ARG = -10006;
inline constexpr int32_t ZOR_ERR_INVALID_FILE = -10007;
inline constexpr int32_t ZOR_ERR_UNSUPPORTED = -10012;
inline constexpr int32_t ZOR_ERR_FILE_OPEN = -10013;
inline constexpr int32_t ZOR_ERR_READ_FAILED = -10014;
inline constexpr int32_t ZOR_ERR_WRONG_STATE = -10019;
inline constexpr int32_t ZOR_ERR_OUT_OF_FILE = -10020;
inline constexpr int32_t ZOR_ERR_BAD_FORMAT = -10022;

inline constexpr int32_t ZOR_WARN_PARTIAL_READ = 10002;
inline constexpr int32_t ZOR_WARN_NOT_APP_PARAM = 10003;  // not the file layer's: ask the engine
inline constexpr int32_t ZOR_WARN_READ_ONLY = 10004;
inline constexpr int32_t ZOR_WARN_NOT_READABLE = 10005;
