// Any bytes as a stream of the `small` method, decoded in pieces of a few sizes: the decoder
// must stay inside its buffers and give what the plain model gives: the same verdict and, when
// it decodes, the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format.h"
#include "small_code_model.h"
#include "small_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexa;
    if (size < 1 + small::kStreamHeaderSize) return 0;
    // The first byte picks the pieces the output is asked for in; the declared size is kept
    // below 16 KiB so that the model stays quick.
    const size_t piece = size_t(1) << (data[0] & 15);
    std::vector<uint8_t> stream(data + 1, data + size);
    StoreLE64(&stream[1], LoadLE64(&stream[1]) % (16 * 1024 + 1));

    const model::SmallOutcome m = model::DecodeSmallStream(stream);

    Result result = Result::ArchiveCorrupt;
    std::vector<uint8_t> out;
    small::StreamHeader header;
    if (small::ParseStreamHeader(stream.data(), header)) {
        small::Decoder decoder;
        decoder.Start(header, small::MemorySource(stream.data() + small::kStreamHeaderSize,
                                                  stream.size() - small::kStreamHeaderSize));
        const auto sink = [&](const uint8_t* p, size_t n) {
            out.insert(out.end(), p, p + n);
            return Result::Success;
        };
        do {
            const uint64_t n = std::min<uint64_t>(piece, header.size - decoder.Produced());
            result = decoder.Decode(n, sink);
        } while (result == Result::Success && decoder.Produced() < header.size);
        if (decoder.Produced() > header.size) std::abort();
    }
    if (result != m.result) std::abort();
    if (result == Result::Success && out != m.output) std::abort();
    return 0;
}
