// Finding and filling the stub's initial-destination field, and refusing unsuitable stubs.
#include "sfx_stub.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scratch_dir.h"
#include "writer.h"

namespace vexa::cli {
namespace {

using testing::FakeStub;

// The fake stub has exactly one empty destination field, 256 bytes starting at offset 300, so the
// field ends at byte 556.
TEST(SfxStub, FindsTheOneEmptyField) {
    const auto stub = FakeStub();
    const FieldSearch search = FindDestinationField(stub);
    EXPECT_EQ(search.count, 1u);
    EXPECT_EQ(search.offset, 300u);

    // Each case changes one byte of an otherwise untouched copy of the stub; "at" is counted from
    // the field's start at 300.
    struct Case {
        const char* what;
        size_t at;  // byte to change, relative to the field
        uint8_t value;
    };
    // Any byte that differs makes it not the field.
    for (const Case c : {Case{"first byte set", 0, 'C'}, Case{"a mark missing", 2, 0},
                         Case{"text after the marks", 4, 'x'}, Case{"last byte set", 255, 1}}) {
        // A fresh copy each time, so only one byte differs from the fake stub in any case.
        auto changed = stub;
        changed[300 + c.at] = c.value;
        EXPECT_EQ(FindDestinationField(changed).count, 0u) << c.what;
    }
    // Cut to 555 bytes, the stub loses byte 555, the last byte of the field (300 + 256 = 556), so
    // a partial field is not counted.
    EXPECT_EQ(FindDestinationField(std::vector<uint8_t>(stub.begin(), stub.begin() + 555)).count,
              0u);
}

// Three lengths: a short path, the longest that still leaves room for the mark, and 255 bytes,
// which does not.
TEST(SfxStub, WritesTheDestinationIntoTheField) {
    for (const std::string& destination :
         {std::string("C:\\Tarnwick"), std::string(kMaxMarkedDestinationLength, 'd'),
          std::string(255, 'd')}) {
        auto stub = FakeStub();
        // PrepareStub fills the field in place and reports failure as a non-empty message, so an
        // empty string means success.
        ASSERT_EQ(PrepareStub(stub, destination), "");
        ASSERT_EQ(stub.size(), FakeStub().size());
        EXPECT_EQ(std::memcmp(stub.data() + 300, destination.data(), destination.size()), 0);
        // Zeros after the text, then the mark where it fits; what vexa info reads back.
        const bool marked = destination.size() <= kMaxMarkedDestinationLength;
        // A marked destination leaves zeros up to 552, where the 4-byte mark sits at bytes 552 to
        // 555. A 255-byte one ends at 555, which must stay zero as its terminator, so the zeros
        // run to 556.
        const size_t zerosEnd = marked ? 552 : 556;
        for (size_t i = 300 + destination.size(); i < zerosEnd; ++i) ASSERT_EQ(stub[i], 0) << i;
        if (marked) {
            EXPECT_EQ(std::memcmp(stub.data() + 552, kDestinationMark, 4), 0);
        }
        // Only a marked field can be read back as Given with its text. A 255-byte destination
        // reads as NotRecorded with empty text, though the stub itself still finds the text.
        const ProposedDestination read = ReadProposedDestination(stub);
        EXPECT_EQ(read.kind, marked ? ProposedDestination::Kind::Given
                                    : ProposedDestination::Kind::NotRecorded);
        EXPECT_EQ(read.text, marked ? destination : "");
        // Everything around the field is left alone.
        EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + 300, FakeStub().begin()));
        // Bytes before 300 and from 556 on match a fresh stub, so only the 256-byte field was
        // written.
        EXPECT_TRUE(std::equal(stub.begin() + 556, stub.end(), FakeStub().begin() + 556));
        // A filled stub no longer offers the field.
        EXPECT_NE(PrepareStub(stub, std::nullopt), "");
    }
}

TEST(SfxStub, RefusesUnsuitableStubsAndDestinations) {
    // The archive header appended after the stub makes FindSignature find it at the stub's old end
    // (checked at the foot of this test).
    auto withSignature = FakeStub();
    const auto header = pack::HeaderBytes(0);
    withSignature.insert(withSignature.end(), header.begin(), header.end());
    auto twice = FakeStub();
    const auto again = FakeStub();
    // Appending a second copy of the field's 256 bytes gives the stub two empty fields.
    twice.insert(twice.end(), again.begin() + 300, again.begin() + 556);

    struct Case {
        const char* what;
        std::vector<uint8_t> stub;
        std::optional<std::string> destination;
        const char* message;  // a part of the expected message
    };
    const Case cases[] = {
        {"no field", std::vector<uint8_t>(1000, 0), std::nullopt, "no empty initial-destination"},
        {"signature", withSignature, std::nullopt, "already holds an archive signature"},
        {"two fields", twice, "C:\\x", "2 times"},
        {"too long", FakeStub(), std::string(256, 'd'), "256 bytes; at most 255"},
        {"empty", FakeStub(), std::string(), "empty"},
        {"NUL inside", FakeStub(), std::string("C:\\a\0b", 6), "NUL"},
    };
    // Taken by value because PrepareStub writes into c.stub; the copy in "before" then shows that
    // every refused stub is left byte for byte as it was.
    for (Case c : cases) {
        const auto before = c.stub;
        const std::string error = PrepareStub(c.stub, c.destination);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(c.stub, before) << c.what;
    }
    EXPECT_EQ(FindSignature(withSignature), FakeStub().size());
}

}  // namespace
}  // namespace vexa::cli
