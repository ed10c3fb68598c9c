// PolygonIndex.h: the polygons the last load found, numbered from 1, each with
// the offsets of its point list and of its polygon record.
//
// A load may find tens of millions of polygons, so the entries are packed:
// they are held in blocks of 64, and a block keeps the first point-list
// offset and the least distance from a point list to its record once, and
// for each entry only how far it lies from those, in as few bits as the block
// needs. Polygons of one point list share its offset, and a record lies within
// a few hundred KiB of its point list, so dense files take about two or three
// bytes an entry. Finding an entry unpacks only its own bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace quilmo {

struct PolygonEntry {
    std::int64_t PointListOffset = 0;  // the tag of the point list before the record
    std::int64_t PolygonOffset = 0;    // the record's marker word
    friend bool operator==(const PolygonEntry&, const PolygonEntry&) = default;
};

class PolygonIndex {
  public:
    std::int64_t Count = 0;    // polygons the last load entered
    std::int64_t Current = 0;  // 0: none selected; during a load, accepted so far

    // Count and Current to 0, and every entry gone.
    void Empty();
    // The same, with the memory of the entries given back.
    void Release();
    // Whether only the last entry is kept, for a load that nothing recalls
    // from: the entries are counted, and Entry gives the last one whatever
    // its number. Stays until set again.
    void KeepOnlyTheLast(bool only) { onlyLast_ = only; }

    // The next entry, number Entries() + 1. Any offsets come back exactly;
    // the packing is tightest for entries in file order, as a load makes them.
    void Enter(PolygonEntry entry);
    // Entry `number`, from 1 to Entries().
    PolygonEntry Entry(std::int64_t number) const;
    std::int64_t Entries() const { return onlyLast_ ? lastCount_ : sealed_ * BLOCK + open_; }

    // The bytes the entries take, the containers' own bookkeeping included.
    std::size_t BytesHeld() const;

  private:
    static constexpr int BLOCK = 64;

    struct Block {
        std::int64_t firstList = 0;  // the point-list offset of its first entry
        std::uint64_t bitAt = 0;     // where its entries' bits start
        std::int64_t leastGap = 0;   // the least record offset less point-list offset
        std::uint8_t listBits = 0;   // for point-list offset less firstList
        std::uint8_t gapBits = 0;    // for record offset less point-list offset less leastGap
    };

    void Seal();
    void Put(std::uint64_t value, int bits);
    std::uint64_t Get(std::uint64_t at, int bits) const;

    std::deque<Block> blocks_;
    std::deque<std::uint64_t> bits_;
    std::uint64_t bitCount_ = 0;
    std::int64_t sealed_ = 0;  // blocks packed
    int open_ = 0;             // entries of the block being filled, held as they are
    std::array<PolygonEntry, BLOCK> filling_{};
    bool onlyLast_ = false;
    PolygonEntry last_;
    std::int64_t lastCount_ = 0;
};

}  // namespace quilmo
