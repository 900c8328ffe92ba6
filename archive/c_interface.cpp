// The reader's eight functions under their C names, for the library (vexa.dll, libvexa.so,
// libvexa.a); the self-extractor does not link this file. The C++ functions (vexa.h) keep the
// bodies and their names, which are the self-extractor's export names. One name cannot be
// declared with both linkages in the same scope, so the public C header is read into a
// namespace of its own: its extern "C" functions keep their plain symbols, and each is defined
// from the one list of signatures (vexa_functions.h) as a call of its C++ twin. A definition
// that does not match the header's declaration does not compile, and the checks below hold
// the two to the same types.
#include <cstdint>
#include <type_traits>

#include "result.h"
#include "vexa.h"

// Exported from the shared library rather than imported (vexa_reader.h).
#define VEXA_BUILDING_LIBRARY
namespace vexa_c {
#include "vexa_reader.h"
}  // namespace vexa_c

#define VEXA_FORWARD_TO_CXX(result, name, parameters, arguments) \
    result VEXA_CALL vexa_c::name parameters {                   \
        return ::name arguments;                                 \
    }
VEXA_READER_FUNCTIONS(VEXA_FORWARD_TO_CXX)
#undef VEXA_FORWARD_TO_CXX

// The same function types under both linkages (calling convention included), so the C names
// can forward without a conversion and a caller of either gets the same ABI.
#define VEXA_SAME_TYPE(result, name, parameters, arguments)                   \
    static_assert(std::is_same_v<decltype(&vexa_c::name), decltype(&::name)>, \
                  #name " has the same type in vexa_reader.h and vexa_functions.h");
VEXA_READER_FUNCTIONS(VEXA_SAME_TYPE)
#undef VEXA_SAME_TYPE

// The result codes of the C header are the library's own.
static_assert(vexa_c::VEXA_SUCCESS == uint32_t(vexa::Result::Success) &&
              vexa_c::VEXA_ERROR_UNKNOWN == uint32_t(vexa::Result::Unknown) &&
              vexa_c::VEXA_ERROR_INVALID_ARGUMENT == uint32_t(vexa::Result::InvalidArgument) &&
              vexa_c::VEXA_ERROR_ARCHIVE_CORRUPT == uint32_t(vexa::Result::ArchiveCorrupt) &&
              vexa_c::VEXA_ERROR_NOT_FOUND == uint32_t(vexa::Result::NotFound) &&
              vexa_c::VEXA_ERROR_ENTRY_EXISTS == uint32_t(vexa::Result::EntryExists) &&
              vexa_c::VEXA_ERROR_OUT_OF_DISK_SPACE == uint32_t(vexa::Result::OutOfDiskSpace) &&
              vexa_c::VEXA_ERROR_MODE_CONFLICT == uint32_t(vexa::Result::ModeConflict) &&
              vexa_c::VEXA_ERROR_ARCHIVE_LOCKED == uint32_t(vexa::Result::ArchiveLocked));
