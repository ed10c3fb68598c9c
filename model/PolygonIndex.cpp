/*
 * Packs polygon entries as they arrive and unpacks one at a time by number. Enter collects entries
 * unpacked in filling_; the one that completes a block makes Seal pack them through Put onto the
 * end of bits_. Entry takes an entry from filling_ while its block is still open, and otherwise
 * rebuilds it with Get from the block's base values. Seal and Entry must agree on the layout: each
 * entry's list field, then its gap field, in widths fixed for the block.
 */
#include "model/PolygonIndex.h"

#include <algorithm>
#include <bit>

namespace quilmo {

namespace {

// 0 needs no bits, so a field that is equal throughout a block takes no room; 63 needs 6 bits and
// 64 needs 7.
int BitsFor(std::uint64_t largest) {
    return largest == 0 ? 0 : 64 - std::countl_zero(largest);
}

std::uint64_t Unsigned(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

std::uint64_t Gap(const PolygonEntry& entry) {
    return Unsigned(entry.PolygonOffset) - Unsigned(entry.PointListOffset);
}

std::int64_t Signed(std::uint64_t value) {
    return static_cast<std::int64_t>(value);
}

}  // namespace

// onlyLast_ stays as set; filling_ and last_ keep old values, which the zeroed counts put out of
// range.
void PolygonIndex::Empty() {
    Count = 0;
    Current = 0;
    blocks_.clear();
    bits_.clear();
    bitCount_ = 0;
    sealed_ = 0;
    open_ = 0;
    lastCount_ = 0;
}

void PolygonIndex::Release() {
    Empty();
    // Swapping with a fresh deque hands the storage to a temporary that frees it; clear alone need
    // not.
    std::deque<Block>().swap(blocks_);
    std::deque<std::uint64_t>().swap(bits_);
}

void PolygonIndex::Enter(PolygonEntry entry) {
    if (onlyLast_) {
        last_ = entry;
        ++lastCount_;
        return;
    }
    filling_[static_cast<std::size_t>(open_++)] = entry;
    if (open_ == BLOCK) {
        Seal();
    }
}

// The value must fit in `bits`, as it is ORed in without a mask.
void PolygonIndex::Put(std::uint64_t value, int bits) {
    if (bits == 0) {
        return;
    }
    const int shift = static_cast<int>(bitCount_ % 64);
    if (shift == 0) {
        bits_.push_back(0);
    }
    bits_.back() |= value << shift;
    // At shift 60, a 7-bit value leaves 4 bits in this word and 3 in the next. The shift cannot be
    // 0 here, so 64 - shift stays a valid shift.
    if (shift + bits > 64) {
        bits_.push_back(value >> (64 - shift));
    }
    bitCount_ += static_cast<std::uint64_t>(bits);
}

std::uint64_t PolygonIndex::Get(std::uint64_t at, int bits) const {
    // Returns before touching bits_, which may hold no word at this position when fields have no
    // width.
    if (bits == 0) {
        return 0;
    }
    const std::size_t word = static_cast<std::size_t>(at / 64);
    const int shift = static_cast<int>(at % 64);
    std::uint64_t value = bits_[word] >> shift;
    if (shift + bits > 64) {
        value |= bits_[word + 1] << (64 - shift);
    }
    // Shifting by 64 is undefined, so a full-width field skips the mask.
    return bits == 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// Needs all 64 entries in filling_. With every list at 1000 and records at 1010 to 1073, listBits
// is 0, leastGap 10 and gapBits 6, so the block takes 384 bits.
void PolygonIndex::Seal() {
    Block block;
    block.firstList = filling_[0].PointListOffset;
    block.bitAt = bitCount_;
    // The distance taken modulo 2^64, so that no offsets overflow it; for
    // those of a file it is the plain signed difference.
    block.leastGap = Signed(Gap(filling_[0]));
    std::uint64_t mostList = 0, mostGap = 0;
    for (const PolygonEntry& entry : filling_) {
        block.leastGap = std::min(block.leastGap, Signed(Gap(entry)));
    }
    // Differences taken without sign, so that any offsets at all come back.
    for (const PolygonEntry& entry : filling_) {
        mostList = std::max(mostList, Unsigned(entry.PointListOffset) - Unsigned(block.firstList));
        mostGap = std::max(mostGap, Gap(entry) - Unsigned(block.leastGap));
    }
    block.listBits = static_cast<std::uint8_t>(BitsFor(mostList));
    block.gapBits = static_cast<std::uint8_t>(BitsFor(mostGap));
    for (const PolygonEntry& entry : filling_) {
        Put(Unsigned(entry.PointListOffset) - Unsigned(block.firstList), block.listBits);
        Put(Gap(entry) - Unsigned(block.leastGap), block.gapBits);
    }
    blocks_.push_back(block);
    ++sealed_;
    open_ = 0;
}

PolygonEntry PolygonIndex::Entry(std::int64_t number) const {
    if (onlyLast_) {
        return last_;
    }
    // With 130 entries, number 130 gives k 129, block 2, place 1; two blocks are sealed, so it is
    // still in filling_.
    const std::int64_t k = number - 1;
    const std::int64_t b = k / BLOCK;
    const int within = static_cast<int>(k % BLOCK);
    if (b == sealed_) {
        return filling_[static_cast<std::size_t>(within)];
    }
    const Block& block = blocks_[static_cast<std::size_t>(b)];
    const std::uint64_t at =
        block.bitAt + static_cast<std::uint64_t>(within) * (block.listBits + block.gapBits);
    PolygonEntry entry;
    const std::uint64_t list = Unsigned(block.firstList) + Get(at, block.listBits);
    entry.PointListOffset = Signed(list);
    entry.PolygonOffset =
        Signed(list + Unsigned(block.leastGap) + Get(at + block.listBits, block.gapBits));
    return entry;
}

std::size_t PolygonIndex::BytesHeld() const {
    // A deque holds its elements in chunks of 512 bytes, with a pointer to each.
    const auto chunks = [](std::size_t bytes) { return (bytes + 511) / 512; };
    const std::size_t blockBytes = blocks_.size() * sizeof(Block);
    const std::size_t bitBytes = bits_.size() * sizeof(std::uint64_t);
    return sizeof *this + (chunks(blockBytes) + chunks(bitBytes)) * (512 + sizeof(void*));
}

}  // namespace quilmo
