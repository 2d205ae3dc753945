// What both hosts share of their input and pointer: the Ctrl+letter keys
// the editor takes (each host hands the letter its layout gives, of either
// case, with Shift or not), and the comparison that decides whether a
// pointer shape needs a new cursor.
#include <gtest/gtest.h>

#include "control_key.h"
#include "cursor_image.h"
#include "device.h"

namespace {

struct ControlCase {
    char letter;
    bool shift;
    int16_t code;
};

// Every letter the editor takes, in both cases, and neighbours of the
// table's letters and of the alphabet's ends that stay the host's.
constexpr ControlCase control_cases[] = {
    {'z', false, dev::KEY_UNDO}, {'Z', false, dev::KEY_UNDO}, {'z', true, dev::KEY_REDO},
    {'Z', true, dev::KEY_REDO},  {'y', false, dev::KEY_REDO}, {'Y', true, dev::KEY_REDO},
    {'d', false, 4},             {'D', true, 4},              {'c', false, 3},
    {'C', false, 3},             {'v', false, 22},            {'V', true, 22},
    {'a', false, 1},             {'A', true, 1},              {'x', false, 0},
    {'w', false, 0},             {'r', false, 0},             {'t', true, 0},
    {'@', false, 0},             {'[', false, 0},             {'`', false, 0},
    {'{', false, 0},             {'4', false, 0},             {0, false, 0},
    {'s', false, 19},            {'S', false, 19},            {'s', true, dev::KEY_SAVE_AS},
    {'S', true, dev::KEY_SAVE_AS}, {'o', false, 15},          {'O', true, 15},
    {'n', false, 14},            {'q', false, 17},            {'e', false, 5},
    {'E', true, 5},              {'f', false, 0},             {'l', false, 0},
};

TEST(ControlKeys, EachLetterGivesItsCodeOrStaysTheHosts) {
    for (const ControlCase& c : control_cases)
        EXPECT_EQ(dev::control_key(c.letter, c.shift), c.code)
            << "Ctrl+" << (c.shift ? "Shift+" : "") << int(c.letter);
}

dev::PointerShape arrow() { return dev::pointer_shapes()[0]; }

TEST(PointerShapes, SameOnlyWhenMasksAndHotSpotAgree) {
    struct Change {
        const char* what;
        void (*apply)(dev::PointerShape&);
    };
    const Change changes[] = {
        {"first screen row", [](dev::PointerShape& s) { s.screen_mask[0] ^= 1; }},
        {"last screen row", [](dev::PointerShape& s) { s.screen_mask[15] ^= 0x8000; }},
        {"first cursor row", [](dev::PointerShape& s) { s.cursor_mask[0] ^= 0x8000; }},
        {"last cursor row", [](dev::PointerShape& s) { s.cursor_mask[15] ^= 1; }},
        {"hot x", [](dev::PointerShape& s) { ++s.hot_x; }},
        {"hot y", [](dev::PointerShape& s) { --s.hot_y; }},
    };
    EXPECT_TRUE(dev::same_shape(arrow(), arrow()));
    for (const Change& change : changes) {
        dev::PointerShape changed = arrow();
        change.apply(changed);
        EXPECT_FALSE(dev::same_shape(arrow(), changed)) << change.what;
        EXPECT_FALSE(dev::same_shape(changed, arrow())) << change.what;
    }
}

}  // namespace
