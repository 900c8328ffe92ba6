// The reader's eight functions, each signature written here and nowhere else. The list is
// expanded twice: vexa.h declares the functions under their C++ names (the names the
// self-extractor exports), and the library's C entry points (c_interface.cpp) forward to them
// under the plain C names, checked there against the public C header vexa_reader.h.
//
// VEXA_READER_FUNCTIONS(F) calls F(result type, name, (parameters), (arguments)) once per
// function, in the order of the export tables.
#pragma once

#include <cstdint>

#include "vexa_records.h"

// The progress routine: a percentage from 0 to 100 (cdecl on 32-bit Windows, the default).
using ProgressCallback = void (*)(int percent);

// clang-format off
#define VEXA_READER_FUNCTIONS(F)                                                                 \
    F(uint32_t, vexa_OpenStream, (void** handle, const char* path, uint32_t mode),                \
      (handle, path, mode))                                                                      \
    F(uint64_t, vexa_GetNumFiles, (void* handle), (handle))                                      \
    F(uint32_t, vexa_EnumerateFiles, (void* handle, VEXA_ENTRY* entry, uint64_t index),           \
      (handle, entry, index))                                                                    \
    F(uint32_t, vexa_GetFileInfo,                                                                \
      (void* handle, VEXA_ENTRY* entry, uint64_t* recordOffset, const char* name),               \
      (handle, entry, recordOffset, name))                                                       \
    F(uint32_t, vexa_DecompressToFile,                                                           \
      (void* handle, const char* name, const char* destination, ProgressCallback progress),      \
      (handle, name, destination, progress))                                                     \
    F(uint32_t, vexa_CloseStream, (void* handle), (handle))                                      \
    F(uint32_t, vexa_CancelOperation, (void* handle), (handle))                                  \
    F(const char*, vexa_GetErrorString, (int code), (code))
// clang-format on
