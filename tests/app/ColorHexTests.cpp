/*
 * Tests UIColor::hexStringToColor on accepted and rejected inputs and on how each two-digit pair
 * is read, and tests colorWithHex's ARGB layout. Expected colours come from channel, which divides
 * in float precision so results compare exactly with ==.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/UIColor+Hex.h"

namespace {

// Divides in float and then widens to double. For example, 0xdb is 219/255 computed as a float.
constexpr double channel(unsigned v) { return static_cast<double>(static_cast<float>(v) / 255.0f); }

const ui::Color kGrey = ui::Color::rgba(channel(0xdb), channel(0xdb), channel(0xdb), 1);
const ui::Color kBlack = ui::Color::blackColor();

struct HexCase {
    std::optional<std::string> text;
    ui::Color expected;
};

TEST(ColorHex, hexStringToColorReadsEveryAcceptedShapeAndRejectsTheRest) {
    // A missing string gives red and any other rejected shape gives black. Surrounding white space
    // is trimmed. "0x"/"0X", an optional "#" after it, or neither may precede exactly six
    // characters.
    const HexCase cases[] = {
        {std::nullopt, ui::Color::redColor()},
        {"#dbdbdb", kGrey},
        {"#DBDBDB", kGrey},
        {"  #dbdbdb\n", kGrey},
        {"\t#dbdbdb \r\n", kGrey},
        {"0Xdbdbdb", kGrey},
        {"0xdbdbdb", kGrey},
        {"dbdbdb", kGrey},
        {"0X#dbdbdb", kGrey},
        {"0x#DBDBDB", kGrey},
        {"#0Xdbdbdb", kBlack},
        {"#dbd", kBlack},
        {"#dbdbdbdb", kBlack},
        {"", kBlack},
        {"     ", kBlack},
        {"dbdbd", kBlack},
        // Non-ASCII text counts in characters, not bytes: five characters after "#".
        {"#dbdb\xc3\xa9", kBlack},
        {"#12 34 ", kBlack},  // trimmed first, so five characters remain after "#"
        {"#ff8000", ui::Color::rgba(1, channel(0x80), 0, 1)},
        {"#000000", kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(nil)"));
        EXPECT_EQ(UIColor::hexStringToColor(c.text), c.expected);
    }
}

TEST(ColorHex, eachPairReadsItsLeadingHexDigitsOnly) {
    struct PairCase {
        const char* text;
        unsigned red, green, blue;
    };
    // A pair takes the value of its leading hex digits only, with no sign and no "0x"; a pair with
    // none reads 0.
    const PairCase cases[] = {
        {"#1G2H3Z", 0x1, 0x2, 0x3},   // a digit then a letter past F: the digit's value
        {"#GG0000", 0, 0, 0},         // no leading hex digit: 0
        {"#Z1ff00", 0, 0xff, 0},
        {"# 1 2 3", 0x1, 0x2, 0x3},   // white space inside a pair is skipped
        {"#-1ff00", 0, 0xff, 0},      // no sign
        {"#0x0x0x", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UIColor::hexStringToColor(std::string(c.text)), ui::Color::rgba(channel(c.red), channel(c.green), channel(c.blue), 1));
    }
}

TEST(ColorHex, colorWithHexTakesAlphaFromTheTopByte) {
    // 0x80FF4000 reads as alpha 0x80, red 0xFF, green 0x40 and blue 0x00. Zero gives a fully clear
    // colour.
    const ui::Color c = UIColor::colorWithHex(0x80FF4000u);
    EXPECT_EQ(c, ui::Color::rgba(1, channel(0x40), 0, channel(0x80)));
    EXPECT_EQ(UIColor::colorWithHex(0), ui::Color::clearColor());
}

}  // namespace
