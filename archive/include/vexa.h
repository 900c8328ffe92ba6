// The archive-reading interface: eight functions, exported by name from the self-extractor.
#pragma once

#include <cstdint>

#include "format.h"
#include "vexa_functions.h"

#if defined(_WIN32) && defined(VEXA_EXPORTS)
#define VEXA_API __declspec(dllexport)
#else
#define VEXA_API
#endif

// The functions as vexa_functions.h lists them; their mode flags (VEXA_MODE_READ, ...) come with
// the records from vexa_records.h, which the library's C header shares.
#define VEXA_DECLARE_FUNCTION(result, name, parameters, arguments) VEXA_API result name parameters;
VEXA_READER_FUNCTIONS(VEXA_DECLARE_FUNCTION)
#undef VEXA_DECLARE_FUNCTION
