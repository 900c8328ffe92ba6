// The parts of the platform layer that read the same on every system, built on its per-system
// primitives.
#include "platform.h"

namespace vexa::platform {

size_t File::ReadFully(void* buffer, size_t count) {
    size_t total = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (total < count) {
        const size_t got = Read(bytes + total, count - total);
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace vexa::platform
