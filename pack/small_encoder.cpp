// The encoder parses the content segment by segment: for every position of a segment it knows
// the cheapest way (in coded bits, priced from the model's current probabilities) to reach it,
// through literals, matches the match finder offers and matches at the four last distances,
// and then codes the cheapest path to the segment's end. A match of at least the nice length
// ends a segment and is taken at once.
#include "small_encoder.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <unordered_set>

#include "small_decoder.h"
#include "small_match_lookahead.h"
#include "small_range_encoder.h"
#include "small_symbol_coder.h"

namespace vexa::pack {

namespace small {

namespace {

// The largest number of positions parsed before coding. nodes_ has kMaxMatch + 1 extra slots
// because a match from the last parsed node can reach that far beyond it.
constexpr size_t kSegmentNodes = 2048;
constexpr size_t kFullDistances = 128;   // distances priced exactly; above, slot + direct bits
constexpr unsigned kRefreshEvery = 256;  // coded events between refreshes of the price tables

enum class Kind : uint8_t { Literal, ShortRep, Rep, Match };

// The default is a single literal.
struct Choice {
    Kind kind = Kind::Literal;
    uint32_t length = 1;
    uint32_t value = 0;  // Rep: which of the four; Match: the distance
};

// The cheapest known way to reach position start + index: its price, the node it came from, the
// last choice, and the coder state and distance history that path leaves. Later steps are priced
// from these, not from the coder's own state.
struct Node {
    uint32_t price;
    uint32_t from;
    Choice choice;
    unsigned state;
    uint32_t reps[4];
};

class StreamEncoder {
  public:
    // The nice length is kept within 8 to kMaxMatch and the search depth at least 1; the match
    // finder gets the window and is told whether more than one thread is wanted.
    StreamEncoder(std::span<const uint8_t> data, const SmallStreamOptions& options,
                  unsigned windowLog)
        : data_(data),
          window_(size_t(1) << windowLog),
          nice_(std::clamp(options.niceLength, 8u, kMaxMatch)),
          matches_(data, window_, std::max(options.searchDepth, 1u), nice_, options.threads > 1),
          coder_(data),
          nodes_(kSegmentNodes + kMaxMatch + 1) {}

    // The refresh count is checked only between segments, so one segment may code more than
    // kRefreshEvery events while priced on older probabilities.
    std::vector<uint8_t> Run() {
        size_t pos = 0;
        RefreshPrices();
        while (pos < data_.size()) {
            if (sinceRefresh_ >= kRefreshEvery) RefreshPrices();
            pos = Segment(pos);
        }
        return std::move(coder_.Finish());
    }

  private:
    // The coder updates the model, state and distance history, which the next segment's node 0
    // reads.
    void Code(size_t pos, const Choice& c) {
        ++sinceRefresh_;
        switch (c.kind) {
            case Kind::Literal:
                return coder_.Literal(pos);
            case Kind::ShortRep:
                return coder_.ShortRep(pos);
            case Kind::Rep:
                return coder_.Rep(pos, c.value, c.length);
            case Kind::Match:
                return coder_.Match(pos, c.length, c.value);
        }
    }

    // Zero before the first byte, as the decoder assumes.
    uint8_t Previous(size_t pos) const { return pos ? data_[pos - 1] : 0; }

    // ---- prices ----
    void RefreshPrices() {
        // Prices come from model_'s current probabilities. Slot prices include the direct bits.
        // Distances below kFullDistances are priced exactly with their middle reverse tree, and
        // the align bits get their own table.
        sinceRefresh_ = 0;
        for (unsigned ps = 0; ps < kPosStates; ++ps) {
            FillLengthPrices(model_.length, ps, lengthPrices_[ps]);
            FillLengthPrices(model_.repLength, ps, repLengthPrices_[ps]);
        }
        for (unsigned ls = 0; ls < kLengthStates; ++ls) {
            for (unsigned slot = 0; slot < (1u << kSlotBits); ++slot) {
                uint32_t price = TreePrice(model_.slot[ls], kSlotBits, slot);
                // Direct bits are equiprobable, so each costs one bit's price (1 << kPriceShift).
                // The align bits are left out here because alignPrices_ prices them.
                if (slot >= kFirstAlignSlot)
                    price += (DirectBitsOf(slot) - kAlignBits) << kPriceShift;
                slotPrices_[ls][slot] = price;
            }
            for (uint32_t d = 0; d < kFullDistances; ++d) {
                const unsigned slot = SlotOf(d);
                uint32_t price = slotPrices_[ls][slot];
                // Below kFirstCodedSlot, the slot alone gives the distance.
                if (slot >= kFirstCodedSlot)
                    price += ReverseTreePrice(model_.middle[slot - kFirstCodedSlot],
                                              DirectBitsOf(slot), d - SlotBase(slot));
                distancePrices_[ls][d] = price;
            }
        }
        for (uint32_t a = 0; a < (1u << kAlignBits); ++a)
            alignPrices_[a] = ReverseTreePrice(model_.align, kAlignBits, a);
    }

    // Mirrors the length coding: choice 0 uses the low tree of this posState, choice 1 then
    // choice2 0 the mid tree, otherwise the shared high tree. Only indexes kMinMatch to kMaxMatch
    // are filled.
    static void FillLengthPrices(const LengthModel& m, unsigned ps, uint32_t* prices) {
        for (uint32_t length = kMinMatch; length <= kMaxMatch; ++length) {
            uint32_t l = length - kMinMatch;
            uint32_t price;
            if (l < kLowSymbols) {
                price = BitPrice(m.choice, 0) + TreePrice(m.low[ps], 3, l);
            } else if ((l -= kLowSymbols) < kMidSymbols) {
                price = BitPrice(m.choice, 1) + BitPrice(m.choice2, 0) + TreePrice(m.mid[ps], 3, l);
            } else {
                price = BitPrice(m.choice, 1) + BitPrice(m.choice2, 1) +
                        TreePrice(m.high, 8, l - kMidSymbols);
            }
            prices[length] = price;
        }
    }

    // Above kFullDistances, the price is an estimate: the slot with its direct bits, plus the
    // align price of the low kAlignBits bits.
    uint32_t DistancePrice(uint32_t distance, unsigned lengthState) const {
        if (distance < kFullDistances) return distancePrices_[lengthState][distance];
        return slotPrices_[lengthState][SlotOf(distance)] +
               alignPrices_[distance & ((1u << kAlignBits) - 1)];
    }

    // After a match state, bits are priced in the match-byte contexts until the first mismatch, as
    // the model decodes them; this needs rep0 < pos in that state.
    uint32_t LiteralPrice(size_t pos, unsigned state, uint32_t rep0) const {
        const Prob* probs = model_.literal[Previous(pos) >> (8 - kLiteralContextBits)];
        const unsigned byte = data_[pos];
        if (state < kLiteralStates) return TreePrice(probs, 8, byte);
        const unsigned matchByte = data_[pos - rep0 - 1];
        uint32_t price = 0;
        unsigned symbol = 1;
        bool matched = true;
        for (unsigned i = 8; i-- > 0;) {
            const unsigned bit = (byte >> i) & 1, matchBit = (matchByte >> i) & 1;
            if (matched) {
                price += BitPrice(probs[0x100 + (matchBit << 8) + symbol], bit);
                matched = bit == matchBit;
            } else {
                price += BitPrice(probs[symbol], bit);
            }
            symbol = symbol << 1 | bit;
        }
        return price;
    }

    // Index 0 adds isRep0Long = 1, a long repeat rather than a single byte. Indexes 2 and 3 differ
    // only in the IsRepG2 bit.
    uint32_t RepPrefixPrice(unsigned index, unsigned state, unsigned posState) const {
        const Model& m = model_;
        uint32_t price = BitPrice(m.isMatch[state][posState], 1) + BitPrice(m.isRep[state], 1);
        if (index == 0)
            return price + BitPrice(m.isRepG0[state], 0) +
                   BitPrice(m.isRep0Long[state][posState], 1);
        price += BitPrice(m.isRepG0[state], 1);
        if (index == 1) return price + BitPrice(m.isRepG1[state], 0);
        return price + BitPrice(m.isRepG1[state], 1) + BitPrice(m.isRepG2[state], index == 3);
    }

    // ---- parsing ----
    void Reach(size_t& reach, size_t to) {
        while (reach < to) nodes_[++reach].price = kInfinitePrice;
    }

    // Only a strictly lower price replaces a node, so on equal prices the path found first stays.
    void Relax(size_t to, uint32_t price, uint32_t from, const Choice& c, unsigned state,
               const uint32_t* reps) {
        Node& n = nodes_[to];
        if (price >= n.price) return;
        n.price = price;
        n.from = from;
        n.choice = c;
        n.state = state;
        std::copy(reps, reps + 4, n.reps);
    }

    // Parses from `start`, codes what it chose and returns the position after it.
    size_t Segment(size_t start) {
        // Forward dynamic programming over node i = position start + i. Each node relaxes its
        // successors with a literal, a short repeat, every length of each repeat match and every
        // length of each new match. Reach sets nodes beyond the furthest point touched to an
        // infinite price before they are first relaxed, so prices left from an earlier segment
        // never count. Parsing stops at the limit, or at the first node with a nice-length repeat
        // or match, which becomes the tail.
        const size_t n = data_.size();
        // At least 1, because Run calls this only while start < n.
        const size_t limit = std::min(kSegmentNodes, n - start);
        nodes_[0].price = 0;
        nodes_[0].state = coder_.state();
        std::copy(coder_.reps(), coder_.reps() + 4, nodes_[0].reps);
        size_t reach = 0;
        size_t last = 0;
        Choice tail{};
        bool hasTail = false;
        for (size_t i = 0;; ++i) {
            if (i == limit) {
                last = i;
                break;
            }
            const size_t pos = start + i;
            const std::span<const Match> found = matches_.At(pos);
            const Node node = nodes_[i];
            // Taken from the absolute position, as the coder does.
            const unsigned posState = unsigned(pos) & (kPosStates - 1);
            const size_t avail = std::min<size_t>(n - pos, kMaxMatch);

            // The four last distances, and whether one of them, or a new match, is long
            // enough to take without weighing.
            uint32_t repLengths[4] = {};
            unsigned longestRep = 0;
            for (unsigned r = 0; r < 4; ++r) {
                const uint32_t d = node.reps[r];
                // A distance is skipped when it reaches before the data, lies outside the window,
                // or when too few bytes remain for a match.
                if (d >= pos || d >= window_ || avail < kMinMatch) continue;
                repLengths[r] = uint32_t(CommonLength(data_, pos, pos - d - 1, avail));
                if (repLengths[r] > repLengths[longestRep]) longestRep = r;
            }
            // A nice repeat is checked before a nice new match, so it wins when both reach the
            // nice length.
            if (repLengths[longestRep] >= nice_) {
                tail = {Kind::Rep, repLengths[longestRep], longestRep};
                hasTail = true;
            } else if (!found.empty() && found.back().length >= nice_) {
                tail = {Kind::Match, found.back().length, found.back().distance};
                hasTail = true;
            }
            if (hasTail) {
                last = i;
                break;
            }

            Reach(reach, i + 1);
            const Model& m = model_;
            uint32_t reps[4];
            // A literal.
            Relax(i + 1,
                  node.price + BitPrice(m.isMatch[node.state][posState], 0) +
                      LiteralPrice(pos, node.state, node.reps[0]),
                  uint32_t(i), {}, AfterLiteral(node.state), node.reps);
            // One byte at the last distance.
            if (node.reps[0] < pos && data_[pos] == data_[pos - node.reps[0] - 1]) {
                // Price of a 0 on isRep0Long, which the decoder reads as one byte at rep[0] with
                // no length.
                const uint32_t price = node.price + BitPrice(m.isMatch[node.state][posState], 1) +
                                       BitPrice(m.isRep[node.state], 1) +
                                       BitPrice(m.isRepG0[node.state], 0) +
                                       BitPrice(m.isRep0Long[node.state][posState], 0);
                Relax(i + 1, price, uint32_t(i), {Kind::ShortRep, 1, 0}, AfterShortRep(node.state),
                      node.reps);
            }
            // Matches at the last distances.
            for (unsigned r = 0; r < 4; ++r) {
                if (repLengths[r] < kMinMatch) continue;
                const uint32_t base = node.price + RepPrefixPrice(r, node.state, posState);
                std::copy(node.reps, node.reps + 4, reps);
                SymbolCoder::MoveToFront(reps, r);
                Reach(reach, i + repLengths[r]);
                for (uint32_t l = kMinMatch; l <= repLengths[r]; ++l)
                    Relax(i + l, base + repLengthPrices_[posState][l], uint32_t(i),
                          {Kind::Rep, l, r}, AfterRep(node.state), reps);
            }
            // New matches, every length up to each one's.
            if (!found.empty()) {
                const uint32_t base = node.price + BitPrice(m.isMatch[node.state][posState], 1) +
                                      BitPrice(m.isRep[node.state], 0);
                // A new match shifts the history back by one; reps[0] is set for each match below.
                reps[1] = node.reps[0];
                reps[2] = node.reps[1];
                reps[3] = node.reps[2];
                Reach(reach, i + found.back().length);
                // `l` carries over from one match to the next, so each length is priced at the
                // first match that offers it. With (length 4, distance 10) then (length 9,
                // distance 500), lengths up to 4 use 10 and lengths 5 to 9 use 500.
                uint32_t l = kMinMatch;
                for (const Match& match : found) {
                    reps[0] = match.distance;
                    // Distance prices are computed once per match for every length state, not once
                    // per length.
                    uint32_t byState[kLengthStates];
                    for (unsigned ls = 0; ls < kLengthStates; ++ls)
                        byState[ls] = DistancePrice(match.distance, ls);
                    for (; l <= match.length; ++l)
                        Relax(i + l, base + lengthPrices_[posState][l] + byState[LengthState(l)],
                              uint32_t(i), {Kind::Match, l, match.distance}, AfterMatch(node.state),
                              reps);
                }
            }
        }
        // The cheapest path to `last`, coded in order.
        path_.clear();
        // Walks back along `from` from the end node; path_ holds end positions in reverse order.
        for (size_t at = last; at > 0; at = nodes_[at].from) path_.push_back(uint32_t(at));
        size_t pos = start;
        // Coded forward: the choice stored at each node is the step that reached it.
        for (size_t k = path_.size(); k-- > 0;) {
            const Choice& c = nodes_[path_[k]].choice;
            Code(pos, c);
            pos += c.length;
        }
        if (hasTail) {
            Code(pos, tail);
            pos += tail.length;
        }
        // With a tail, this is past the tail; otherwise it is start + limit, where the next
        // segment begins.
        return pos;
    }

    std::span<const uint8_t> data_;
    size_t window_;
    unsigned nice_;
    MatchLookahead matches_;
    SymbolCoder coder_;
    // Bound after coder_ exists, because coder_ is declared before it.
    const Model& model_ = coder_.model();
    unsigned sinceRefresh_ = 0;
    std::vector<Node> nodes_;
    std::vector<uint32_t> path_;
    uint32_t lengthPrices_[kPosStates][kMaxMatch + 1];
    uint32_t repLengthPrices_[kPosStates][kMaxMatch + 1];
    uint32_t slotPrices_[kLengthStates][1u << kSlotBits];
    uint32_t distancePrices_[kLengthStates][kFullDistances];
    uint32_t alignPrices_[1u << kAlignBits];
};

}  // namespace

}  // namespace small

// A window log of 0 means the smallest window covering the content: bit_width(size - 1), so 100000
// bytes give 17. The result is then clamped to kMinWindowLog through kMaxWindowLog. Empty content
// codes only the range encoder's finish. The header records the window log and the content size.
std::vector<uint8_t> EncodeSmallStream(std::span<const uint8_t> content,
                                       const SmallStreamOptions& options) {
    using namespace small;
    unsigned windowLog = options.windowLog;
    if (windowLog == 0)
        windowLog = content.size() <= 1 ? kMinWindowLog
                                        : unsigned(std::bit_width(uint64_t(content.size() - 1)));
    windowLog = std::clamp(windowLog, kMinWindowLog, kMaxWindowLog);
    std::vector<uint8_t> coded;
    if (!content.empty()) {
        // The encoder, with its member price arrays, is allocated on the heap.
        auto encoder = std::make_unique<StreamEncoder>(content, options, windowLog);
        coded = encoder->Run();
    } else {
        RangeEncoder empty;
        coded = std::move(empty.Finish());
    }
    std::vector<uint8_t> stream(kStreamHeaderSize);
    StoreStreamHeader({windowLog, content.size()}, stream.data());
    stream.insert(stream.end(), coded.begin(), coded.end());
    return stream;
}

bool WantsX86Filter(std::span<const uint8_t> content) {
    // Operands of near calls and jumps, as they are and as the filter would make them: the form
    // under which more of them repeat is the one the LZ stage codes better.
    std::unordered_set<uint32_t> relative, absolute;
    // The filter is chosen when at least 16 operands were seen and absolute repeats exceed
    // relative repeats by more than half. For example, 46 absolute against 30 relative passes (46
    // > 45).
    size_t relativeRepeats = 0, absoluteRepeats = 0, seen = 0;
    for (size_t i = 0; i + 5 <= content.size(); ++i) {
        // This mask matches both 0xE8 and 0xE9.
        if ((content[i] & 0xFE) != 0xE8) continue;
        const uint32_t operand = uint32_t(content[i + 1]) | uint32_t(content[i + 2]) << 8 |
                                 uint32_t(content[i + 3]) << 16 | uint32_t(content[i + 4]) << 24;
        const uint32_t top = operand >> 24;
        i += 4;  // the filter's rule: these four bytes are the operand
        // Only operands whose top byte is 00 or FF are counted: small forward or backward offsets.
        if (top != 0 && top != 0xFF) continue;
        ++seen;
        relativeRepeats += !relative.insert(operand).second;
        // Here `i` is on the last operand byte, so i + 1 is the next instruction. A call at 100
        // with operand 0x20 targets 0x20 + 105. Calls from different places to one target repeat
        // only in this form.
        absoluteRepeats += !absolute.insert(operand + uint32_t(i) + 1).second;
    }
    // Measured on the bench's sets: the filter gained 1.5% where 2.1 times as many absolute as
    // relative targets repeat, and lost 1.2% at 1.3 times.
    return seen >= 16 && absoluteRepeats > relativeRepeats + relativeRepeats / 2;
}

}  // namespace vexa::pack
