// The view buttons: the magnification cycle, the four center moves with their
// limits, the reset, and the texts their fields show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/FakePorts.h"

namespace quilmo::test {
namespace {

TEST(ViewButtons, MagnificationCyclesThroughElevenValues) {
    CoreHarness h;
    // Start-up shows 1, so the first press gives 2. After 10 the cycle drops to .5, passes 1 and
    // is back at 2 on the twelfth press. The texts have a leading blank and no zero before the
    // point.
    const std::vector<std::string> shown = {" 2", " 3", " 4",  " 5",  " 6", " 7",
                                            " 8", " 9", " 10", " .5", " 1", " 2"};
    const std::vector<float> values = {2, 3, 4, 5, 6, 7, 8, 9, 10, 0.5f, 1, 2};
    for (std::size_t press = 0; press < shown.size(); ++press) {
        h.core.StepMagnification();
        EXPECT_EQ(h.core.Text(Field::Label4), shown[press]) << "press " << press + 1;
        // Exact comparison is sound here: 0.5 and the whole numbers up to 10 have exact float
        // values.
        EXPECT_EQ(h.core.Settings().Magnification, values[press]) << "press " << press + 1;
    }
}

TEST(ViewButtons, MovesStepByAThousandAndStopAtTheLimit) {
    const struct {
        const char* button;
        void (ViewerCore::*move)();
        Field field;
        int sign;
        bool horizontal;
    } cases[] = {
        {"R", &ViewerCore::MoveCenterRight, Field::Label14, +1, true},
        {"L", &ViewerCore::MoveCenterLeft, Field::Label14, -1, true},
        {"D", &ViewerCore::MoveCenterDown, Field::Label15, +1, false},
        {"U", &ViewerCore::MoveCenterUp, Field::Label15, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CoreHarness h;
        // The limit of 31000 is reached on press 31; presses 32 and 33 check that the value stays
        // there.
        for (int press = 1; press <= 33; ++press) {
            (h.core.*c.move)();
            const int expected = c.sign * std::min(press, 31) * 1000;
            EXPECT_EQ(h.core.Text(c.field), std::to_string(expected)) << "press " << press;
            const ViewSettings& view = h.core.Settings();
            EXPECT_EQ(c.horizontal ? view.CenterOffsetX : view.CenterOffsetY, expected);
            // The other axis must stay at 0, which catches a move wired to the wrong offset.
            EXPECT_EQ(c.horizontal ? view.CenterOffsetY : view.CenterOffsetX, 0);
        }
        // Only the moved axis's field was written, and nothing was drawn.
        for (const auto& [field, text] : h.status.writes) {
            // The log still holds the start-up writes of Label4, Label14 and Label15, so those
            // three pass; a write to another field fails the test.
            if (field != Field::Label4 && field != Field::Label14 && field != Field::Label15) {
                ADD_FAILURE() << FieldName(field) << " written";
            }
        }
        EXPECT_TRUE(h.canvas.calls.empty());
        EXPECT_EQ(h.beeper.count, 0);
    }
}

TEST(ViewButtons, PlainFormAfterAMoveBlankZeroAfterReset) {
    CoreHarness h;
    h.ResetLogs();
    // A move that returns to zero writes "0", without the leading blank that start-up and the
    // reset put before theirs.
    h.core.MoveCenterRight();
    h.core.MoveCenterLeft();
    h.core.MoveCenterDown();
    h.core.MoveCenterDown();
    h.core.MoveCenterUp();
    EXPECT_EQ(h.TakeJournal(),
              (std::vector<std::string>{"Label14 \"1000\"", "Label14 \"0\"", "Label15 \"1000\"",
                                        "Label15 \"2000\"", "Label15 \"1000\""}));
    // Puts X at -1000 beside Y at 1000 and the magnification at 2, so the reset has two offsets to
    // clear and a magnification to leave alone.
    h.core.MoveCenterLeft();
    h.core.StepMagnification();
    h.ResetLogs();
    h.core.ResetCenter();
    // The reset writes X before Y, and nothing is erased or drawn.
    EXPECT_EQ(h.TakeJournal(), (std::vector<std::string>{"Label14 \" 0\"", "Label15 \" 0\""}));
    EXPECT_EQ(h.core.Settings().CenterOffsetX, 0);
    EXPECT_EQ(h.core.Settings().CenterOffsetY, 0);
    // The reset leaves the magnification alone.
    EXPECT_EQ(h.core.Text(Field::Label4), " 2");
    EXPECT_EQ(h.core.Settings().Magnification, 2.0f);
}

}  // namespace
}  // namespace quilmo::test
