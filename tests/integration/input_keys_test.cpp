// The key queue on the headless backend: key presses (WM_KEYDOWN with the character the key
// types, which the loop's translation turns into WM_CHAR) and characters become bytes for
// key_available and read_key, extended keys a 0 byte and a code, with the signalling rule of
// the extended-key table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
using namespace std::chrono_literals;

constexpr intptr_t ONE_PRESS = 1;                    // repeat count 1
constexpr intptr_t REPEATED = 1 | (intptr_t{1} << 30);  // held down: the key was down before

void press(uint32_t virtual_key, int32_t character = -1, intptr_t lparam = ONE_PRESS) {
    headless::post_input(handle(), platform::WM_KEYDOWN, virtual_key, lparam, character);
}
void type(uintptr_t character) {
    headless::post_input(handle(), platform::WM_CHAR, character, ONE_PRESS);
}
bool signalled() { return platform::is_signalled(*record().key_event); }

std::vector<int32_t> read_all() {
    std::vector<int32_t> bytes;
    while (key_available()) bytes.push_back(read_key());
    return bytes;
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override { open_lab_window(); }
    void TearDown() override { lumivar::close_window(lumivar::WINDOW_ALL); }
};

TEST_F(Keys, ACharacterKeyQueuesItsByteAndSignals) {
    struct Case {
        const char* name;
        uint32_t virtual_key;
        int32_t character;
    };
    const Case cases[] = {{"A", 0x41, 'a'},         {"Shift+A", 0x41, 'A'},
                          {"Esc", platform::VK_ESCAPE, 27}, {"Enter", platform::VK_RETURN, 13},
                          {"Backspace", platform::VK_BACK, 8}, {"Tab", platform::VK_TAB, 9},
                          {"Space", platform::VK_SPACE, ' '}, {"7", 0x37, '7'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(key_available());
        press(c.virtual_key, c.character);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(signalled());
        EXPECT_TRUE(key_available());
        EXPECT_EQ(read_key(), c.character);
        EXPECT_FALSE(key_available()) << "the last byte is gone";
        EXPECT_FALSE(signalled()) << "read_key drops the pending signal when it finds a byte";
    }
}

TEST_F(Keys, EveryKeyOfTheExtendedTableQueuesZeroAndItsCode) {
    using namespace platform;
    struct Case {
        uint32_t virtual_key;
        int32_t code;
        bool signals;
    };
    const Case table[] = {
        {VK_CLEAR, 0x4C, false}, {VK_PRIOR, 0x49, false}, {VK_NEXT, 0x51, false},
        {VK_END, 0x4F, false},   {VK_HOME, 0x47, false},  {VK_LEFT, 0x4B, true},
        {VK_UP, 0x48, true},     {VK_RIGHT, 0x4D, true},  {VK_DOWN, 0x50, true},
        {VK_INSERT, 0x52, false}, {VK_DELETE, 0x53, false}, {0x70, 0x3B, false},
        {0x71, 0x3C, false},     {0x72, 0x3D, false},     {0x73, 0x3E, false},
        {0x74, 0x3F, false},     {0x75, 0x40, false},     {0x76, 0x41, false},
        {0x77, 0x42, false},     {0x78, 0x43, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << "virtual key 0x" << std::hex << c.virtual_key);
        press(c.virtual_key);
        ASSERT_TRUE(settle());
        EXPECT_EQ(signalled(), c.signals);
        EXPECT_TRUE(key_available());
        EXPECT_EQ(read_key(), 0);
        EXPECT_TRUE(key_available());
        EXPECT_EQ(read_key(), c.code);
        EXPECT_FALSE(key_available());
    }
}

TEST_F(Keys, KeysNoTableNamesAndModifiersAloneQueueNothing) {
    using namespace platform;
    const uint32_t keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU, 0x14 /* Caps Lock */, 0x90 /* Num Lock */,
                             0x5B /* left logo key */, VK_F10, VK_F11, VK_F12, 0x79 + 10 /* F20 */,
                             0x41 /* A, typing nothing */, 0x00, 0xFF, 0x10026 /* Up + 2^16 */,
                             0x1000070 /* F1 + 2^24 */, 0xFFFFFFFF};
    for (uint32_t key : keys) press(key);
    // Keys that arrive as system keys (Alt held, F10) queue nothing, even with a character.
    headless::post_input(handle(), WM_SYSKEYDOWN, 0x58, ONE_PRESS | (intptr_t{1} << 29), 'x');
    headless::post_input(handle(), WM_SYSKEYDOWN, VK_F10, ONE_PRESS, -1);
    headless::post_input(handle(), WM_SYSCHAR, 'x', ONE_PRESS);
    headless::post_input(handle(), 0x0101 /* key up */, 0x41, ONE_PRESS | (intptr_t{3} << 30));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(key_available());
    EXPECT_FALSE(signalled());
}

TEST_F(Keys, AZeroCharacterIsOneZeroByte) {
    type(0);
    press(0x32, 0);  // a key whose character is 0, through the loop's translation
    ASSERT_TRUE(settle());
    EXPECT_EQ(read_all(), (std::vector<int32_t>{0, 0}));
}

TEST_F(Keys, BytesFromTheUpperHalfComeOutNegative) {
    struct Case {
        uintptr_t character;
        int32_t value;
    };
    for (const Case c : {Case{0xE9, -23}, Case{0x80, -128}, Case{0xFF, -1}, Case{0x7F, 127},
                         Case{0x1E9, -23} /* only the low 8 bits */, Case{0xFFFFFF41, 65}}) {
        type(c.character);
        ASSERT_TRUE(settle());
        EXPECT_EQ(read_key(), c.value) << std::hex << c.character;
        EXPECT_FALSE(key_available());
    }
}

TEST_F(Keys, MixedKeysComeOutInTheOrderTheyWerePressed) {
    press(0x41, 'a');
    press(platform::VK_UP);
    press(0x70);                              // F1
    press(0x71, -1, REPEATED);                // F2 held: every repeat counts
    press(0x71, -1, REPEATED);
    type(0xE9);
    press(platform::VK_DELETE);
    press(0x42, 'b');
    ASSERT_TRUE(settle());
    EXPECT_EQ(read_all(),
              (std::vector<int32_t>{97, 0, 72, 0, 59, 0, 60, 0, 60, -23, 0, 83, 98}));
}

TEST_F(Keys, ALongBurstKeepsEveryByteInOrder) {
    constexpr int KEYS = 40000;
    std::vector<int32_t> expected;
    expected.reserve(KEYS * 2);
    for (int i = 0; i < KEYS; ++i) {
        switch (i % 5) {
            case 0: press(0x41, 'a' + i % 26); expected.push_back('a' + i % 26); break;
            case 1: type(static_cast<uintptr_t>(i & 0xFF)); expected.push_back(static_cast<int8_t>(i & 0xFF)); break;
            case 2: press(platform::VK_LEFT); expected.insert(expected.end(), {0, 0x4B}); break;
            case 3: press(0x78); expected.insert(expected.end(), {0, 0x43}); break;  // F9
            case 4: press(platform::VK_SHIFT); break;
        }
    }
    ASSERT_TRUE(headless::wait_until_idle(handle(), 120000));
    const std::vector<int32_t> got = read_all();
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// A read_key that is already waiting is woken only by a character or an arrow: the F1 pair
// stays queued until then, and comes out first.
TEST_F(Keys, AWaitingReadIsWokenOnlyByACharacterOrAnArrow) {
    struct Case {
        const char* name;
        void (*wake)();
        std::vector<int32_t> after_f1;
    };
    const Case cases[] = {
        {"a character", [] { press(0x41, 'a'); }, {97}},
        {"an arrow", [] { press(platform::VK_DOWN); }, {0, 0x50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> returned{false};
        int32_t first = -1000;
        std::thread reader([&] {
            first = read_key();
            returned = true;
        });
        std::this_thread::sleep_for(100ms);  // let the reader reach its wait on the empty queue
        ASSERT_FALSE(returned);

        press(0x70);  // F1
        press(platform::VK_HOME);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(key_available()) << "the pairs are queued";
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(returned) << "but they do not wake the waiting reader";

        c.wake();
        reader.join();
        EXPECT_EQ(first, 0);
        std::vector<int32_t> rest{read_key()};
        for (int32_t b : read_all()) rest.push_back(b);
        std::vector<int32_t> expected{59, 0, 0x47};
        expected.insert(expected.end(), c.after_f1.begin(), c.after_f1.end());
        EXPECT_EQ(rest, expected);
    }
}

TEST_F(Keys, ASignalLeftOverFromAnEarlierByteDoesNotReleaseAReadOnAnEmptyQueue) {
    // The byte is taken by key_available/read_key, which drops the signal; a second signal
    // arriving after the read (the byte already gone) must not make a later read_key return
    // a byte that was never queued.
    type('x');
    ASSERT_TRUE(settle());
    EXPECT_EQ(read_key(), 'x');
    platform::signal_event(*record().key_event);  // as if on_char signalled after the pop
    std::atomic<bool> returned{false};
    int32_t got = -1000;
    std::thread reader([&] {
        got = read_key();
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned);
    type('y');
    reader.join();
    EXPECT_EQ(got, 'y');
}

}  // namespace
