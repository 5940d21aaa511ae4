/*
 * Checks how a byte stream from a terminal becomes key and mouse events. Bytes go into KeyDecoder
 * through feed, and the passing of time is simulated with elapse, so no test really waits. Input
 * that is complete must give the same keys whether it arrives at once or with the longest allowed
 * pauses; input that is a prefix of something longer is decided when wait_left runs out. Sequences
 * that mean nothing must vanish whole, which many cases prove with a "q" that has to come through
 * alone afterwards.
 */
#include "console/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace console {
// Stands in the namespace of Key because GoogleTest finds PrintTo through the argument's type. The
// Up key, for example, prints as {0x48, U+0000}.
void PrintTo(const Key& key, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "{0x%02X, U+%04X}", key.scan_code,
                  static_cast<unsigned>(key.character));
    *out << text;
}
}  // namespace console

namespace {

using console::Key;
using console::KeyDecoder;
using std::chrono::milliseconds;
using Keys = std::vector<Key>;

// The keys among what the decoder completed.
void append(Keys& keys, const console::DecodedInput& decoded) {
    for (const console::Event& event : decoded) {
        // Mouse events are dropped here, so a test that compares Keys does not notice them. The
        // "MouseReport" case among the swallowed sequences shows that a report yields no key, not
        // that it yields no event.
        if (event.is_key()) {
            keys.push_back(event.key);
        }
    }
}

// All bytes in one read.
Keys feed_at_once(KeyDecoder& decoder, std::string_view bytes) {
    Keys keys;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xE2 is negative; the cast gives the decoder its
        // value from 0 to 255.
        append(keys, decoder.feed(static_cast<std::uint8_t>(byte)));
    }
    return keys;
}

// One byte per read, each arriving just before the decoder would give up
// waiting for it.
Keys feed_slowly(KeyDecoder& decoder, std::string_view bytes) {
    Keys keys;
    for (const char byte : bytes) {
        // There is a time left only while input is pending. Stopping one millisecond short must
        // decide nothing, and whatever elapse returns is still collected, so an early decision
        // shows up as an extra key.
        if (const auto left = decoder.wait_left()) {
            append(keys, decoder.elapse(*left - milliseconds{1}));
        }
        append(keys, decoder.feed(static_cast<std::uint8_t>(byte)));
    }
    return keys;
}

// Keys as the PC reports them.
constexpr Key up{0x48, 0}, down{0x50, 0}, left{0x4B, 0}, right{0x4D, 0};
// A Key is a scan code and a character; keys that type nothing have character 0.
constexpr Key home{0x47, 0}, end{0x4F, 0}, insert{0x52, 0}, del{0x53, 0};
constexpr Key page_up{0x49, 0}, page_down{0x51, 0};
constexpr Key escape{0x01, 0x1B}, enter{0x1C, 0x0D}, backspace{0x0E, 0x08};

// Valid for 1 to 10, like the three helpers below: f(1) is 0x3B and f(10) is 0x44. F11 and F12 lie
// outside this run, so the cases write their codes out, as 0x85 and 0x86.
Key f(int n) {
    return Key{static_cast<std::uint8_t>(0x3A + n), 0};
}
// From 0x54 for F1 to 0x5D for F10.
Key shift_f(int n) {
    return Key{static_cast<std::uint8_t>(0x53 + n), 0};
}
// From 0x5E for F1 to 0x67 for F10, directly before the Alt range, which starts at 0x68.
Key ctrl_f(int n) {
    return Key{static_cast<std::uint8_t>(0x5D + n), 0};
}
Key alt_f(int n) {
    return Key{static_cast<std::uint8_t>(0x67 + n), 0};
}

struct DecodeCase {
    const char* name;
    // A string with its own length, because one case contains a zero byte. Such a case must pass
    // the length when it is built, or the text would end at that zero.
    std::string bytes;
    Keys keys;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

std::string case_name(const ::testing::TestParamInfo<DecodeCase>& info) {
    return info.param.name;
}

// For input that needs no timeout to be understood. Both tests below run on every case, so a new
// one must decode the same way at either speed; input that stays undecided belongs to
// PendingInput.
class CompleteInput : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CompleteInput, GivesItsKeysAtOnceAndWaitsForNothingMore) {
    KeyDecoder decoder;
    EXPECT_EQ(feed_at_once(decoder, GetParam().bytes), GetParam().keys);
    EXPECT_FALSE(decoder.waiting());
    // No time left must go together with waiting() being false, since feed_slowly relies on
    // wait_left alone to know whether something is pending.
    EXPECT_EQ(decoder.wait_left(), std::nullopt);
}

TEST_P(CompleteInput, GivesTheSameKeysWhenItArrivesAByteAtATime) {
    KeyDecoder decoder;
    EXPECT_EQ(feed_slowly(decoder, GetParam().bytes), GetParam().keys);
    EXPECT_FALSE(decoder.waiting());
}

// Kept apart from the text that follows, because a hex escape takes every hex digit after it:
// "\x1bf" would be read as one escape, not as ESC and then "f".
const std::string esc = "\x1b";

// A character straight after ESC counts as Alt: the key keeps its scan code and loses its
// character, so ESC f gives {0x21, 0}. In ESC ESC x the first two bytes form Alt+Escape and the x
// is a plain key again. Both 0x7F and 0x08 mean Backspace.
INSTANTIATE_TEST_SUITE_P(
    PlainBytes, CompleteInput,
    ::testing::Values(
        DecodeCase{"LowerLetter", "t", {{0x14, 't'}}},
        DecodeCase{"UpperLetterSharesTheScanCode", "T", {{0x14, 'T'}}},
        DecodeCase{"DigitAndPunctuation", "8~ ", {{0x09, '8'}, {0x29, '~'}, {0x39, ' '}}},
        DecodeCase{"CtrlLetterIsThatLettersKey", "\x03\x06", {{0x2E, 0x03}, {0x21, 0x06}}},
        DecodeCase{"CtrlJ", "\n", {{0x24, 0x0A}}},
        DecodeCase{"EnterAndTab", "\r\t", {enter, {0x0F, 0x09}}},
        DecodeCase{"BackspaceBothWays", std::string("\x7f\x08"), {backspace, backspace}},
        DecodeCase{"CtrlDigitsAndPunctuation",
                   std::string("\0\x1c\x1d\x1e\x1f", 5),
                   {{0x03, 0}, {0x2B, 0x1C}, {0x1B, 0x1D}, {0x07, 0x1E}, {0x0C, 0x1F}}},
        DecodeCase{"EscapeThenCharacterIsAlt", esc + "f" + esc + "F", {{0x21, 0}, {0x21, 0}}},
        DecodeCase{"AltWithControlBytes", esc + "\x7f" + esc + "\r", {{0x0E, 0}, {0x1C, 0}}},
        DecodeCase{"EscapeEscapeThenCharacter", esc + esc + "x", {{0x01, 0}, {0x2D, 'x'}}},
        DecodeCase{"NoLeadByteIsDropped", std::string("\x80\xff") + "a", {{0x1E, 'a'}}}),
    case_name);

// Characters outside ASCII carry scan code 0. The bytes E2 98 BA give 0x2000 + 0x600 + 0x3A =
// U+263A. Overlong forms are refused even when they would spell something useful: C1 A1 would be a
// second way to write "a", yet the one "a" expected comes from the plain byte after it. With Alt
// the character is cleared as well, which leaves {0, 0}.
INSTANTIATE_TEST_SUITE_P(
    Utf8, CompleteInput,
    ::testing::Values(
        DecodeCase{"TwoBytes", "\xc3\xa9", {{0, U'\u00e9'}}},
        DecodeCase{"Smiley", "\xe2\x98\xba", {{0, U'\u263a'}}},
        DecodeCase{"BoxDrawing", "\xe2\x94\x80", {{0, U'\u2500'}}},
        DecodeCase{"EuroSign", "\xe2\x82\xac", {{0, U'\u20ac'}}},
        DecodeCase{"Wide", "\xe6\x97\xa5", {{0, U'\u65e5'}}},
        DecodeCase{"CombiningAccent", "e\xcc\x81", {{0x12, 'e'}, {0, U'\u0301'}}},
        DecodeCase{
            "FourBytes", std::string("\xf0\x9f\x98\x80") + "a", {{0, U'\U0001f600'}, {0x1E, 'a'}}},
        DecodeCase{"BrokenOffCharacterIsDropped", std::string("\xe2\x98") + "a", {{0x1E, 'a'}}},
        DecodeCase{
            "OverlongFormsAreDropped", std::string("\xe0\x80\xa0\xc1\xa1") + "a", {{0x1E, 'a'}}},
        DecodeCase{"SurrogateIsDropped", std::string("\xed\xa0\x80") + "a", {{0x1E, 'a'}}},
        DecodeCase{"WithAlt", esc + "\xc3\xa9", {{0, 0}}}),
    case_name);

// The modifier parameter is one more than a sum of 1 for Shift, 2 for Alt and 4 for Ctrl. In ESC [
// 21 ; 5 ~ the 5 therefore means Ctrl, and F10 becomes 0x67. Cursor keys ignore the modifier and
// keep their plain codes. In ESC [ 27 ; 5 ; 99 ~ the modifier comes before the character: 99 is
// "c", and with Ctrl it becomes 0x03.
INSTANTIATE_TEST_SUITE_P(
    Xterm, CompleteInput,
    ::testing::Values(
        DecodeCase{"NormalCursorKeys",
                   esc + "[A" + esc + "[B" + esc + "[C" + esc + "[D",
                   {up, down, right, left}},
        DecodeCase{"ApplicationCursorKeys",
                   esc + "OA" + esc + "OB" + esc + "OC" + esc + "OD",
                   {up, down, right, left}},
        DecodeCase{
            "HomeEnd", esc + "[H" + esc + "[F" + esc + "OH" + esc + "OF", {home, end, home, end}},
        DecodeCase{"EditingKeys",
                   esc + "[2~" + esc + "[3~" + esc + "[5~" + esc + "[6~",
                   {insert, del, page_up, page_down}},
        DecodeCase{
            "F1ToF4", esc + "OP" + esc + "OQ" + esc + "OR" + esc + "OS", {f(1), f(2), f(3), f(4)}},
        DecodeCase{
            "F5ToF10",
            esc + "[15~" + esc + "[17~" + esc + "[18~" + esc + "[19~" + esc + "[20~" + esc + "[21~",
            {f(5), f(6), f(7), f(8), f(9), f(10)}},
        DecodeCase{"F11F12", esc + "[23~" + esc + "[24~", {{0x85, 0}, {0x86, 0}}},
        DecodeCase{"ModifiedCursorKeysKeepTheirScanCodes",
                   esc + "[1;5A" + esc + "[1;2H" + esc + "[1;3F" + esc + "[5;5~",
                   {up, home, end, page_up}},
        DecodeCase{"ModifiedFunctionKeysHaveTheirOwnScanCodes",
                   esc + "[1;2P" + esc + "[15;2~" + esc + "[21;5~" + esc + "[1;3P" + esc + "[24;2~",
                   {shift_f(1), shift_f(5), ctrl_f(10), alt_f(1), {0x88, 0}}},
        DecodeCase{"OlderModifiedF1", esc + "O2P", {shift_f(1)}},
        DecodeCase{
            "ModifyOtherKeys", esc + "[27;5;99~" + esc + "[27;3;116~", {{0x2E, 0x03}, {0x14, 0}}},
        DecodeCase{"ShiftTab", esc + "[Z", {{0x0F, 0}}},
        DecodeCase{"ApplicationKeypad",
                   esc + "Ox" + esc + "Op" + esc + "On" + esc + "OM" + esc + "Ok",
                   {{0x48, '8'}, {0x52, '0'}, {0x53, '.'}, enter, {0x4E, '+'}}}),
    case_name);

// The same key may arrive in either cursor mode, so Home is accepted as ESC O H beside the ESC [
// forms. ESC [ E is the keypad's middle key, 0x4C.
INSTANTIATE_TEST_SUITE_P(
    Vte, CompleteInput,
    ::testing::Values(
        DecodeCase{"CtrlArrowAndShiftF2", esc + "[1;5C" + esc + "[1;2Q", {right, shift_f(2)}},
        DecodeCase{"KeypadBeginAndHome", esc + "[E" + esc + "OH", {{0x4C, 0}, home}}),
    case_name);

// The number after a colon is an event type, and it does not change the key: types 2 and 3 still
// give Up and Down. In the forms ending in "u" the first number is a code point, so 97 with
// modifier 2 gives "A" and 233 gives U+00E9. Code point 57399 lies in the private use area and
// stands for no character, so it yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Kitty, CompleteInput,
    ::testing::Values(
        DecodeCase{"F3AsTilde", esc + "[13~" + esc + "[13;2~", {f(3), shift_f(3)}},
        DecodeCase{"EventTypeSubParameter", esc + "[1;1:2A" + esc + "[1;5:3B", {up, down}},
        DecodeCase{"CharacterKeys",
                   esc + "[27u" + esc + "[99;5u" + esc + "[97;3u" + esc + "[13u" + esc + "[97;2u",
                   {escape, {0x2E, 0x03}, {0x1E, 0}, enter, {0x1E, 'A'}}},
        DecodeCase{"NonAsciiCharacterKey", esc + "[233u", {{0, U'\u00e9'}}},
        DecodeCase{"PrivateUseKeyIsSwallowed", esc + "[57399uq", {{0x10, 'q'}}}),
    case_name);

// Normal and application forms occur together here, so the decoder must take both without being
// told of a mode.
INSTANTIATE_TEST_SUITE_P(WindowsTerminal, CompleteInput,
                         ::testing::Values(DecodeCase{"Keys",
                                                      esc + "[A" + esc + "[1;5D" + esc + "OP" +
                                                          esc + "[1;2P" + esc + "[2~" + esc + "[H",
                                                      {up, left, f(1), shift_f(1), insert, home}}),
                         case_name);

// A second bracket does not end the sequence, though it could be a final byte elsewhere; one more
// byte belongs to it. That is why ESC [ [ Z is swallowed with its Z. Shifted function keys have
// numbers of their own: 25 is Shift+F3, 0x56, and 34 is Shift+F10, 0x5D.
INSTANTIATE_TEST_SUITE_P(
    LinuxConsole, CompleteInput,
    ::testing::Values(
        DecodeCase{"F1ToF5",
                   esc + "[[A" + esc + "[[B" + esc + "[[C" + esc + "[[D" + esc + "[[E",
                   {f(1), f(2), f(3), f(4), f(5)}},
        DecodeCase{
            "HomeEndAndKeypad5", esc + "[1~" + esc + "[4~" + esc + "[G", {home, end, {0x4C, 0}}},
        DecodeCase{"ShiftedFunctionKeys", esc + "[25~" + esc + "[34~", {shift_f(3), shift_f(10)}},
        DecodeCase{"UnknownBracketSequence", esc + "[[Zq", {{0x10, 'q'}}}),
    case_name);

// The modifier is in the final byte here: "$" for Shift, "^" for Ctrl and "@" for both, so ESC [
// 11 ^ is Ctrl+F1, 0x5E. A doubled ESC before a sequence means Alt, which changes F1 to 0x68 but
// leaves an arrow's code alone. ESC ESC x in the plain cases starts the same way, so the second
// ESC cannot be decided until the next byte is seen.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, CompleteInput,
    ::testing::Values(
        DecodeCase{"F1ToF4",
                   esc + "[11~" + esc + "[12~" + esc + "[13~" + esc + "[14~",
                   {f(1), f(2), f(3), f(4)}},
        DecodeCase{"HomeEnd", esc + "[7~" + esc + "[8~", {home, end}},
        DecodeCase{"ShiftAndCtrlArrows",
                   esc + "[a" + esc + "Ob" + esc + "[c" + esc + "Od",
                   {up, down, right, left}},
        DecodeCase{"ShiftedAndCtrlForms",
                   esc + "[2$" + esc + "[11^" + esc + "[23$" + esc + "[7@" + esc + "[23~",
                   {insert, ctrl_f(1), {0x87, 0}, home, {0x85, 0}}},
        DecodeCase{"AltArrowAndAltF1", esc + esc + "[A" + esc + esc + "[11~", {up, alt_f(1)}}),
    case_name);

// Home and End come as numbered sequences while the arrows come in the application form, a mixture
// the decoder must accept within one stream.
INSTANTIATE_TEST_SUITE_P(TmuxAndScreen, CompleteInput,
                         ::testing::Values(DecodeCase{
                             "Keys",
                             esc + "[1~" + esc + "[4~" + esc + "OA" + esc + "[1;5B" + esc + "OP" +
                                 esc + "[1;2P" + esc + "[5~" + esc + "[6~",
                             {home, end, up, down, f(1), shift_f(1), page_up, page_down}}),
                         case_name);

// Unknown sequences leave no stray key behind: only the q after them counts.
INSTANTIATE_TEST_SUITE_P(
    Swallowed, CompleteInput,
    ::testing::Values(DecodeCase{"UnknownNumber", esc + "[99~q", {{0x10, 'q'}}},
                      DecodeCase{"DeviceReport", esc + "[?1;2cq", {{0x10, 'q'}}},
                      DecodeCase{"MouseReport", esc + "[<0;10;5Mq", {{0x10, 'q'}}},
                      DecodeCase{"BracketedPasteMark", esc + "[200~q", {{0x10, 'q'}}},
                      DecodeCase{"FocusReport", esc + "[Iq", {{0x10, 'q'}}},
                      DecodeCase{"WithIntermediate", esc + "[1 qq", {{0x10, 'q'}}},
                      DecodeCase{"UnknownSs3", esc + "Ozq", {{0x10, 'q'}}},
                      DecodeCase{"BracketWithParameters", esc + "[[1Aq", {{0x10, 'q'}}},
                      DecodeCase{"DeleteInsideASequence", esc + "[99\x7F~q", {{0x10, 'q'}}},
                      DecodeCase{
                          "VeryLong",
                          esc + "[" + std::string(500, '9') + ";" + std::string(300, '1') + "~q",
                          {{0x10, 'q'}}},
                      DecodeCase{"BrokenOffByAControlByte", esc + "[1;5\x03", {{0x2E, 0x03}}},
                      DecodeCase{"BrokenOffByAnotherSequence", esc + "[1;" + esc + "[B", {down}}),
    case_name);

TEST(EscapeTimeout, ALoneEscapeIsEscapeOnceItsShortWaitRunsOut) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed(0x1B).empty());
    EXPECT_TRUE(decoder.waiting());
    EXPECT_EQ(decoder.wait_left(), KeyDecoder::escape_wait);
    EXPECT_EQ(KeyDecoder::escape_wait, milliseconds{100});
    // Partial waits add up: after 60 of the 100 milliseconds 40 are left, and passing exactly
    // those completes the key.
    EXPECT_TRUE(decoder.elapse(milliseconds{60}).empty());
    EXPECT_EQ(decoder.wait_left(), milliseconds{40});
    const auto keys = decoder.elapse(milliseconds{40});
    ASSERT_EQ(keys.size(), 1u);
    // Compared as an event and not through append, so the test also checks that it is a key event.
    EXPECT_EQ(keys[0], console::Event::of(escape));
    EXPECT_FALSE(decoder.waiting());
}

// A slow link may split a key's sequence after its ESC.
TEST(EscapeTimeout, ASequenceSplitAfterItsEscapeBySixtyMillisecondsStaysWhole) {
    KeyDecoder decoder;
    Keys keys;
    append(keys, decoder.feed(0x1B));
    // Sixty milliseconds are within the 100 allowed, so the ESC is still pending when the "["
    // arrives. The result is Page Down alone, with no Escape before it.
    append(keys, decoder.elapse(milliseconds{60}));
    const Keys rest = feed_at_once(decoder, "[6~");
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, (Keys{{0x51, 0}}));
}

// Once Escape has been given out, the next byte is independent. The f keeps its character, {0x21,
// 'f'}, where an Alt key would have 0 in its place.
TEST(EscapeTimeout, ACharacterAfterTheWaitIsNoLongerAlt) {
    KeyDecoder decoder;
    Keys keys;
    append(keys, decoder.feed(0x1B));
    append(keys, decoder.elapse(KeyDecoder::escape_wait));
    append(keys, decoder.feed('f'));
    EXPECT_EQ(keys, (Keys{escape, {0x21, 'f'}}));
}

TEST(EscapeTimeout, TheRestOfAStartedSequenceIsWaitedForMuchLonger) {
    // A minimum ratio rather than an exact value, so the longer wait can be tuned without touching
    // this test as long as it stays at least one second.
    EXPECT_GE(KeyDecoder::sequence_wait, 10 * KeyDecoder::escape_wait);
    KeyDecoder decoder;
    Keys keys = feed_at_once(decoder, "\x1b[1;");
    EXPECT_EQ(decoder.wait_left(), KeyDecoder::sequence_wait);
    // One millisecond before the limit the prefix is still held, and the two bytes that follow
    // complete ESC [ 1 ; 5 A, which is Up.
    append(keys, decoder.elapse(KeyDecoder::sequence_wait - milliseconds{1}));
    append(keys, decoder.feed('5'));
    append(keys, decoder.feed('A'));
    EXPECT_EQ(keys, (Keys{up}));
}

struct TimeoutCase {
    const char* name;
    std::string bytes;
    // Empty when the unfinished input is dropped.
    Keys keys;  // once the wait ran out
};

void PrintTo(const TimeoutCase& c, std::ostream* out) {
    *out << c.name;
}

class PendingInput : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(PendingInput, IsDecidedWhenItsWaitRunsOut) {
    KeyDecoder decoder;
    EXPECT_EQ(feed_at_once(decoder, GetParam().bytes), Keys{});
    ASSERT_TRUE(decoder.waiting());
    // Taken from the decoder and not from a constant, since the wait depends on what is pending.
    const milliseconds wait = *decoder.wait_left();
    Keys keys;
    // Splitting off the last millisecond tests both sides of the limit: nothing may come before
    // it, and everything must be settled at it.
    append(keys, decoder.elapse(wait - milliseconds{1}));
    EXPECT_EQ(keys, Keys{}) << "decided before its time";
    append(keys, decoder.elapse(milliseconds{1}));
    EXPECT_EQ(keys, GetParam().keys);
    EXPECT_FALSE(decoder.waiting());
    // A later byte starts afresh.
    EXPECT_EQ(feed_at_once(decoder, "q"), (Keys{{0x10, 'q'}}));
}

// A prefix that is also a key by itself falls back to that key: ESC to Escape, ESC [ to Alt+[ and
// ESC O to Alt+O. Once a further byte has arrived there is no such reading, so the input is
// dropped without a key.
INSTANTIATE_TEST_SUITE_P(
    Timeouts, PendingInput,
    ::testing::Values(TimeoutCase{"LoneEscape", "\x1b", {escape}},
                      TimeoutCase{"EscapeEscapeIsAltEscape", "\x1b\x1b", {{0x01, 0}}},
                      TimeoutCase{"CsiIntroducerAloneIsAltBracket", "\x1b[", {{0x1A, 0}}},
                      TimeoutCase{"Ss3IntroducerAloneIsAltO", "\x1bO", {{0x18, 0}}},
                      TimeoutCase{"UnfinishedSequenceIsDropped", "\x1b[1;5", {}},
                      TimeoutCase{"UnfinishedSs3IsDropped", "\x1bO2", {}},
                      TimeoutCase{"UnfinishedLinuxFunctionKeyIsDropped", "\x1b[[", {}},
                      TimeoutCase{"UnfinishedCharacterIsDropped", "\xe2\x98", {}}),
    [](const ::testing::TestParamInfo<TimeoutCase>& param) { return param.param.name; });

// Idle time must not be charged to later input. After 100 seconds with nothing pending, a new
// sequence still decodes normally.
TEST(Elapse, WithNothingPendingChangesNothing) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.elapse(milliseconds{100000}).empty());
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(feed_at_once(decoder, "\x1b[A"), (Keys{up}));
}

}  // namespace

namespace {

using console::Mouse;

// An SGR mouse report and what it means.
struct MouseCase {
    const char* name;
    std::string bytes;
    // Listed as action, button, row, column and modifiers. A report gives the column first and
    // counts from 1, so "12;5" becomes row 4, column 11.
    Mouse mouse;
};

void PrintTo(const MouseCase& c, std::ostream* out) {
    *out << c.name;
}

// Does the work of both feeding helpers above, but keeps mouse events, which those drop. The flag
// selects the pause of one millisecond less than the wait before each byte.
std::vector<console::Event> events_of(KeyDecoder& decoder, std::string_view bytes, bool slowly) {
    std::vector<console::Event> events;
    for (const char byte : bytes) {
        if (slowly) {
            if (const auto wait = decoder.wait_left()) {
                for (const console::Event& event : decoder.elapse(*wait - milliseconds{1})) {
                    events.push_back(event);
                }
            }
        }
        for (const console::Event& event : decoder.feed(static_cast<std::uint8_t>(byte))) {
            events.push_back(event);
        }
    }
    return events;
}

class MouseReports : public ::testing::TestWithParam<MouseCase> {};

// Whole, and split at every byte with the longest pause each time.
TEST_P(MouseReports, DecodeToOneMouseEvent) {
    for (const bool slowly : {false, true}) {
        KeyDecoder decoder;
        // The added "q" shows that the report ended exactly at its final byte: a byte left over
        // would make a third event or change the second.
        const auto events = events_of(decoder, GetParam().bytes + "q", slowly);
        ASSERT_EQ(events.size(), 2u) << (slowly ? "split" : "whole");
        EXPECT_EQ(events[0], console::Event::of(GetParam().mouse));
        EXPECT_EQ(events[1], console::Event::of(Key{0x10, 'q'}));
        EXPECT_FALSE(decoder.waiting());
    }
}

constexpr std::uint8_t shift = console::modifier::shift;
constexpr std::uint8_t alt = console::modifier::alt;
constexpr std::uint8_t ctrl = console::modifier::ctrl;

// The first number is a sum: the low two bits are the button, 4 is Shift, 8 Alt, 16 Ctrl, 32
// motion and 64 the wheel. So 62 = 32 + 16 + 8 + 4 + 2 is a drag of the right button with all
// three modifiers, and 80 = 64 + 16 is a wheel step up with Ctrl. A final "m" in place of "M"
// marks a release.
INSTANTIATE_TEST_SUITE_P(
    Sgr, MouseReports,
    ::testing::Values(
        MouseCase{
            "LeftPress", "\x1b[<0;1;1M", {Mouse::Action::press, Mouse::Button::left, 0, 0, 0}},
        MouseCase{"LeftRelease",
                  "\x1b[<0;12;5m",
                  {Mouse::Action::release, Mouse::Button::left, 4, 11, 0}},
        MouseCase{
            "MiddlePress", "\x1b[<1;3;4M", {Mouse::Action::press, Mouse::Button::middle, 3, 2, 0}},
        MouseCase{"RightPress",
                  "\x1b[<2;200;60M",
                  {Mouse::Action::press, Mouse::Button::right, 59, 199, 0}},
        MouseCase{"LeftDrag", "\x1b[<32;7;2M", {Mouse::Action::drag, Mouse::Button::left, 1, 6, 0}},
        MouseCase{
            "WheelUp", "\x1b[<64;10;10M", {Mouse::Action::wheel_up, Mouse::Button::none, 9, 9, 0}},
        MouseCase{"WheelDown",
                  "\x1b[<65;10;10M",
                  {Mouse::Action::wheel_down, Mouse::Button::none, 9, 9, 0}},
        MouseCase{
            "ShiftClick", "\x1b[<4;2;2M", {Mouse::Action::press, Mouse::Button::left, 1, 1, shift}},
        MouseCase{
            "AltClick", "\x1b[<8;2;2M", {Mouse::Action::press, Mouse::Button::left, 1, 1, alt}},
        MouseCase{"CtrlWheel",
                  "\x1b[<80;2;2M",
                  {Mouse::Action::wheel_up, Mouse::Button::none, 1, 1, ctrl}},
        MouseCase{"AllModifiersDrag",
                  "\x1b[<62;3;3M",
                  {Mouse::Action::drag, Mouse::Button::right, 2, 2, shift | alt | ctrl}}),
    [](const ::testing::TestParamInfo<MouseCase>& param) { return param.param.name; });

// Reports no command uses, and broken ones, give nothing; the input goes on.
TEST(MouseReports, OthersAndBrokenOnesGiveNothing) {
    for (const char* bytes : {"\x1b[<35;5;5M",      // motion with no button held
                              "\x1b[<64;5;5m",      // a wheel step has no release
                              "\x1b[<0;5M",         // a number missing
                              "\x1b[<0;0;5M",       // no column 0
                              "\x1b[<0;5;5x",       // another final byte
                              "\x1b[<0;5;5;1M"}) {  // a number too many
        // A fresh decoder for each report keeps one broken sequence from affecting the next.
        KeyDecoder decoder;
        const auto events = events_of(decoder, std::string(bytes) + "q", false);
        // Just the "q" may remain. A broken report has to be consumed through its final byte, or
        // its remaining characters would appear as typed keys.
        ASSERT_EQ(events.size(), 1u) << bytes;
        EXPECT_EQ(events[0], console::Event::of(Key{0x10, 'q'})) << bytes;
    }
}

}  // namespace
