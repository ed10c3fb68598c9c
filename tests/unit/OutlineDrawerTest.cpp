// The closed outline through the points a vertex list names: which slots it
// takes, in which order, and the closing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitHelpers.h"
#include "view/OutlineDrawer.h"

namespace quilmo::test {
namespace {

// Six slots; slot 0 holds the origin, as it always does.
const std::vector<std::int32_t> kX = {0, 10, 0, 0, 40, -8};
// Entry k of the three arrays together makes slot k, so they must keep one length. Slots 1 to 3
// each lie on a different axis at a different distance, so a swapped slot or axis shows up.
const std::vector<std::int32_t> kY = {0, 0, 20, 0, 40, 6};
const std::vector<std::int32_t> kZ = {0, 0, 0, 30, 40, 4};

// Reads the same arrays that the drawing gets, without a range check: a row's expected slots must
// stay within 0 to 5.
Scaled3 Slot(std::size_t slot) {
    return {static_cast<double>(kX[slot]), static_cast<double>(kY[slot]),
            static_cast<double>(kZ[slot])};
}

// Each call has a fresh journal, so the lines returned belong to this one outline.
std::vector<std::string> Draw(const std::vector<std::int16_t>& vertexSlots, std::int64_t count,
                              OutlineColor color, const ViewSettings& view = {}) {
    LoggingCanvas canvas;
    Journal journal;
    canvas.journal = &journal;
    DrawOutline(canvas, color, vertexSlots, count, ScaledPoints{kX, kY, kZ}, view);
    return journal.lines;
}

TEST(DrawOutline, VisitsTheNamedSlotsInOrderAndCloses) {
    const struct {
        const char* what;
        std::vector<std::int16_t> slots;  // slot 0 first, unused
        std::int64_t count;
        // An index with no slot is expected here as 0: in {0, 6, 1, 32767} with count 3, both 6
        // and 32767 lie past slot 5, giving 0, 1, 0.
        std::vector<std::size_t> visited;  // the points P(1)..P(m)
    } cases[] = {
        {"triangle", {0, 1, 2, 3}, 3, {1, 2, 3}},
        {"one vertex: a closing line of zero length", {0, 4}, 1, {4}},
        {"two vertices: there and back", {0, 1, 2}, 2, {1, 2}},
        {"count 0 draws like 1, from slot 1", {0, 2, 3}, 0, {2}},
        {"negative count draws like 1", {0, 5, 3}, -7, {5}},
        {"a repeated index returns to its point", {0, 3, 5, 3}, 3, {3, 5, 3}},
        {"index 0 is the origin", {0, 0, 4}, 2, {0, 4}},
        {"slots past the count are not drawn", {0, 1, 2, 3, 4}, 2, {1, 2}},
        {"negative index draws as slot 0", {0, 1, -1, 2}, 3, {1, 0, 2}},
        {"index past every slot draws as slot 0", {0, 6, 1, 32767}, 3, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Scaled3> points;
        for (std::size_t slot : c.visited) {
            points.push_back(Slot(slot));
        }
        // A count below 1 still draws from slot 1, so the list needs at least two entries; a
        // shorter row would be padded with the origin.
        std::vector<std::int16_t> slots = c.slots;
        slots.resize(std::max<std::size_t>(slots.size(), 2), 0);
        EXPECT_EQ(Draw(slots, c.count, NEXT_COLOR), OutlineJournal(points, "blue"));
    }
}

TEST(DrawOutline, EveryLineTakesTheColorAndTheCenterOffset) {
    ViewSettings view;
    // Unequal offsets of opposite sign, so that exchanging X and Y would change the journal.
    view.CenterOffsetX = -3000;
    view.CenterOffsetY = 31000;
    EXPECT_EQ(Draw({0, 1, 4, 5}, 3, PREV_COLOR, view),
              OutlineJournal({Slot(1), Slot(4), Slot(5)}, "green", -3000, 31000));
    EXPECT_EQ(Draw({0, 1, 2}, 2, SHOW_COLOR), OutlineJournal({Slot(1), Slot(2)}, "black"));
}

}  // namespace
}  // namespace quilmo::test
