/*
 * Checks how TSkinLook turns the text of a skin.ini into values, and how those values place button
 * cells in a picture. Most cases go one way: ini text goes through TSkinLook::Parse, the built-in
 * look is changed by a small lambda in Expected, and both are compared as text made by Describe.
 * The remaining suites ask a parsed look for a cell's rectangle, for whether a picture size can
 * hold the cells, and for its state after the strip is given up. No test changes shared state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "skinlook.h"

namespace {

// Every value of a look as one text, so that a failure shows which values differ.
std::string Describe(const TSkinLook& look) {
    // The comparisons see only what is written here. A value added to TSkinLook needs a line of
    // its own, or the tests pass whatever Parse does with it.
    std::ostringstream out;
    const auto color = [&out](const char* name, TSkinColor c) {
        // The int{} makes a channel print as a number; a byte-sized one would otherwise go into
        // the stream as a character.
        out << name << "=" << int{c.Red} << "," << int{c.Green} << "," << int{c.Blue} << "\n";
    };
    out << "Loaded=" << look.Loaded << "\nBorderWidth=" << look.BorderWidth
        << "\nCornerGrip=" << look.CornerGrip << "\n";
    color("ActiveOuter", look.ActiveBorder.Outer);
    color("ActiveFill", look.ActiveBorder.Fill);
    color("ActiveInner", look.ActiveBorder.Inner);
    color("InactiveOuter", look.InactiveBorder.Outer);
    color("InactiveFill", look.InactiveBorder.Fill);
    color("InactiveInner", look.InactiveBorder.Inner);
    // The brackets around the texts make an empty one, or one with a stray blank at its end,
    // visible in a failure.
    out << "CaptionHeight=" << look.CaptionHeight << "\nTextIndent=" << look.TextIndent
        << "\nFontFamily=[" << look.FontFamily << "]\nFontPixelSize=" << look.FontPixelSize
        << "\nFontBold=" << look.FontBold << "\nActiveCaption=[" << look.ActiveCaptionPicture
        << "]\nInactiveCaption=[" << look.InactiveCaptionPicture << "]\nButtons=["
        << look.ButtonsPicture << "]\nButtonSize=" << look.ButtonWidth << "x" << look.ButtonHeight
        << "\nButtonSpacing=" << look.ButtonSpacing << "\nButtonMargin=" << look.ButtonMargin
        << "\nGlyphRows=";
    for (const int row : look.GlyphRows)
        out << row << " ";
    out << "\nStateColumns=";
    for (const int column : look.StateColumns)
        out << column << " ";
    return out.str();
}

// The built-in look with what a case expects changed in it.
TSkinLook Expected(bool loaded, const std::function<void(TSkinLook&)>& change) {
    // A default-constructed look holds the built-in values, so a case states only its differences
    // and keeps working when a default it doesn't name changes.
    TSkinLook look;
    look.Loaded = loaded;
    change(look);
    return look;
}

const auto Unchanged = [](TSkinLook&) {};

// A strip of buttons in the shipped order, so that the cases about one value keep the strip.
const std::string Ordered =
    "[Buttons]\nRows=blank, minimize, maximize, restore, rollup, rolldown, close\n"
    "Columns=normal, hover, pressed, disabled\nBitmap=strip.png\n";

TEST(SkinLook, ReadsTheShippedSkin) {
    // Binary mode hands the line ends to Parse just as they are in the file, without translation
    // by the platform.
    std::ifstream file(SHIPPED_SKIN_INI, std::ios::binary);
    // Without this stop an unreadable file would give empty text, and the failure would look like
    // a parser fault instead of a wrong path.
    ASSERT_TRUE(file) << SHIPPED_SKIN_INI;
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // The built-in values are the shipped skin's, so a missing file changes only the pictures.
    EXPECT_EQ(Describe(TSkinLook::Parse(text)), Describe(Expected(true, [](TSkinLook& look) {
                  // Only the pictures may differ. A metric, colour or order changed in the shipped
                  // skin.ini has to be changed in the defaults of TSkinLook too, or this fails.
                  look.ActiveCaptionPicture = "caption_active.png";
                  look.InactiveCaptionPicture = "caption_inactive.png";
                  look.ButtonsPicture = "buttons.png";
              })));
}

// One ini text and the look it must give. The suite has no name generator, so its tests are
// numbered, and the name printed by PrintTo is what tells them apart.
struct ParseCase {
    const char* name;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
    std::string ini;
    // Expected to be true as soon as some section holds a key, even one that means nothing there:
    // Width under [Caption] counts, while a bare [Border] or a key before the first section does
    // not.
    bool loaded;
    // Applied to the built-in look after Loaded is set; it names only the values that the ini text
    // is expected to change.
    std::function<void(TSkinLook&)> change;
};

class SkinLookParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SkinLookParse, GivesTheValuesOrTheirDefaults) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(Describe(TSkinLook::Parse(c.ini)), Describe(Expected(c.loaded, c.change)));
}

// Two rules run through these cases. A number out of range is brought to the nearest limit, while
// text that can't be read as the wanted kind leaves the default: Width=0 gives 1, but Width=4px
// changes nothing. A colour needs # and exactly six hex digits, so #abc and #ff112233 are both
// refused.
INSTANTIATE_TEST_SUITE_P(
    Description, SkinLookParse,
    ::testing::Values(
        // What a window passes when it finds no skin.ini at all.
        ParseCase{"NoFile", "", false, Unchanged},
        ParseCase{"OnlyComments", "; a skin\n# to come\n\n[Border]\n", false, Unchanged},
        ParseCase{"KeysBeforeAnySection", "Width=9\n=3\n", false, Unchanged},
        ParseCase{"OneKey", "[Border]\nWidth=7\n", true, [](TSkinLook& l) { l.BorderWidth = 7; }},
        ParseCase{"KeysOfOtherSectionsDoNotCount", "[Caption]\nWidth=7\n", true, Unchanged},
        ParseCase{"BlanksAroundEverything", " [ Border ] \r\n\t Width =  7 \r\n", true,
                  [](TSkinLook& l) { l.BorderWidth = 7; }},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF[Border]\nWidth=7\n", true,
                  [](TSkinLook& l) { l.BorderWidth = 7; }},
        ParseCase{"LastOfTwoWins", "[Border]\nWidth=7\nWidth=8\n", true,
                  [](TSkinLook& l) { l.BorderWidth = 8; }},
        ParseCase{"MetricsBelowTheirRange",
                  "[Border]\nWidth=0\nCornerGrip=-5\n[Caption]\nHeight=3\nFontPixelSize=1\n"
                  "TextIndent=-1\n[Buttons]\nWidth=2\nHeight=7\nSpacing=-1\nMargin=-9\n",
                  true,
                  [](TSkinLook& l) {
                      // These are the lower limits. Height=3 becomes 16 and FontPixelSize=1
                      // becomes 6, and negative input ends at the limit as well: Spacing=-1 gives
                      // 0.
                      l.BorderWidth = 1, l.CornerGrip = 1, l.CaptionHeight = 16;
                      l.FontPixelSize = 6, l.TextIndent = 0, l.ButtonWidth = 8;
                      l.ButtonHeight = 8, l.ButtonSpacing = 0, l.ButtonMargin = 0;
                  }},
        ParseCase{"MetricsAboveTheirRange",
                  "[Border]\nWidth=17\nCornerGrip=65\n[Caption]\nHeight=99999999999999999999\n"
                  "FontPixelSize=49\nTextIndent=65\n[Buttons]\nWidth=65\nHeight=65\n"
                  "Spacing=33\nMargin=33\n",
                  true,
                  [](TSkinLook& l) {
                      // These are the upper limits, mostly tried with one more than allowed, such
                      // as 17 for a border of at most 16. The caption height of twenty nines
                      // doesn't fit in 64 bits and must still end at 64, not wrap round or fall
                      // back to the default.
                      l.BorderWidth = 16, l.CornerGrip = 64, l.CaptionHeight = 64;
                      l.FontPixelSize = 48, l.TextIndent = 64, l.ButtonWidth = 64;
                      l.ButtonHeight = 64, l.ButtonSpacing = 32, l.ButtonMargin = 32;
                  }},
        ParseCase{"SignedMetric", "[Border]\nWidth=+5\n", true,
                  [](TSkinLook& l) { l.BorderWidth = 5; }},
        ParseCase{"MetricsThatAreNoNumbers",
                  "[Border]\nWidth=4px\nCornerGrip=\n[Caption]\nHeight=2.5e1\nTextIndent=0x10\n"
                  "FontPixelSize=+-3\n[Buttons]\nWidth=-\nHeight=twenty\n",
                  true, Unchanged},
        ParseCase{"Colours", "[Border]\nActiveOuter=#000000\nInactiveInner=#FFfe0A\n", true,
                  [](TSkinLook& l) {
                      l.ActiveBorder.Outer = {0, 0, 0};
                      // Hex digits count in either case, even mixed in one colour: FFfe0A is 255,
                      // 254, 10.
                      l.InactiveBorder.Inner = {0xff, 0xfe, 0x0a};
                  }},
        ParseCase{"ColoursThatAreNoneOfOurs",
                  "[Border]\nActiveOuter=not-a-colour\nActiveFill=#abc\nActiveInner=#12345g\n"
                  "InactiveOuter=#-12345\nInactiveFill=# 12345\nInactiveInner=#ff112233\n",
                  true, Unchanged},
        ParseCase{"Font", "[Caption]\nFontFamily=DejaVu Sans\nFontBold=FALSE\n", true,
                  [](TSkinLook& l) { l.FontFamily = "DejaVu Sans", l.FontBold = false; }},
        ParseCase{"FlagAsDigit", "[Caption]\nFontBold=0\n", true,
                  [](TSkinLook& l) { l.FontBold = false; }},
        ParseCase{"FlagNeitherTrueNorFalse", "[Caption]\nFontBold=no\n", true, Unchanged},
        ParseCase{"EmptyTextKeepsItsDefault", "[Caption]\nFontFamily=\nFontBold=\n", true,
                  Unchanged},
        ParseCase{"QuotedAndPunctuatedText",
                  "[Caption]\nFontFamily=\"Segoe UI\"\nActiveBitmap=a;b, c.png\n", true,
                  [](TSkinLook& l) {
                      // One pair of quotes around a value is dropped. A semicolon or comma inside
                      // a value belongs to it; a semicolon marks a comment when it begins the
                      // line.
                      l.FontFamily = "Segoe UI";
                      l.ActiveCaptionPicture = "a;b, c.png";
                  }},
        ParseCase{"ButtonsInTheirOwnOrder",
                  "[Buttons]\nBitmap=strip.png\n"
                  "Rows=close,rolldown , rollup,restore,maximize,minimize,blank\n"
                  "Columns=disabled, extra, pressed, hover, normal\n",
                  true,
                  [](TSkinLook& l) {
                      l.ButtonsPicture = "strip.png";
                      // Indexed by glyph, with the row as the value. The ini lists close first and
                      // blank last, so blank, glyph 0, is in row 6 and close, glyph 6, in row 0.
                      l.GlyphRows = {6, 5, 4, 3, 2, 1, 0};
                      // Indexed by state: normal, hover, pressed, disabled. The unknown name
                      // "extra" still takes up column 1, which puts pressed in 2, hover in 3 and
                      // normal in 4.
                      l.StateColumns = {4, 3, 2, 0};
                  }},
        ParseCase{"ButtonsInTheShippedOrder", Ordered, true,
                  [](TSkinLook& l) { l.ButtonsPicture = "strip.png"; }},
        // A strip whose order cannot be known is not used, whatever else is right.
        ParseCase{"ButtonRowMissing",
                  "[Buttons]\nBitmap=strip.png\nRows=close, blank, minimize, maximize, restore, "
                  "rollup\nColumns=normal, hover, pressed, disabled\n",
                  true, Unchanged},
        ParseCase{"ButtonColumnMissing",
                  "[Buttons]\nBitmap=strip.png\nRows=close, rolldown, rollup, restore, maximize, "
                  "minimize, blank\nColumns=disabled, pressed, hover\n",
                  true, Unchanged},
        ParseCase{"ButtonOrderNotGiven", "[Buttons]\nBitmap=strip.png\n", true, Unchanged}));

// Whether a cell of a look whose strip lists its rows and columns in its own order lies where
// the order says.
struct SourceCase {
    const char* name;
    friend void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }
    TSkinLook::Glyph glyph;
    TSkinLook::ButtonState state;
    // Left, top, width and height in the strip: column times button width, row times button
    // height. Blank is in row 6 and pressed in column 3, so with cells of 30 by 18 that cell
    // starts at 90, 108.
    TSkinRect source;
};

class SkinLookButtonSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SkinLookButtonSource, FindsTheCellOfTheGlyphAndState) {
    const SourceCase& c = GetParam();
    // Both orders differ from the built-in one, so a lookup that used the glyph or state directly
    // as its row or column would miss. No Bitmap is given: the order counts without it.
    const TSkinLook look = TSkinLook::Parse(
        "[Buttons]\nWidth=30\nHeight=18\n"
        "Rows=close, rolldown, rollup, restore, maximize, minimize, blank\n"
        "Columns=hover, normal, disabled, pressed\n");
    const TSkinRect source = look.ButtonSource(c.glyph, c.state);
    EXPECT_EQ(source, c.source) << source.Left << "," << source.Top << " " << source.Width << "x"
                                << source.Height;
}

INSTANTIATE_TEST_SUITE_P(
    Description, SkinLookButtonSource,
    ::testing::Values(
        SourceCase{"CloseHover", TSkinLook::Close, TSkinLook::Hover, {0, 0, 30, 18}},
        SourceCase{"CloseNormal", TSkinLook::Close, TSkinLook::Normal, {30, 0, 30, 18}},
        SourceCase{"BlankPressed", TSkinLook::Blank, TSkinLook::Pressed, {90, 108, 30, 18}},
        SourceCase{"RestoreDisabled", TSkinLook::Restore, TSkinLook::Disabled, {60, 54, 30, 18}},
        SourceCase{"MinimizeNormal", TSkinLook::Minimize, TSkinLook::Normal, {30, 90, 30, 18}}));

struct StripCase {
    const char* name;
    friend void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }
    std::string ini;
    int width;
    int height;
    bool fits;
};

class SkinLookStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(SkinLookStrip, FitsOnlyWhenItHoldsEveryCell) {
    const StripCase& c = GetParam();
    // The size is that of a picture, and no picture is loaded here. A larger one fits, one pixel
    // too few in either direction does not.
    EXPECT_EQ(TSkinLook::Parse(c.ini).StripFits(c.width, c.height), c.fits);
}

// A strip whose rows name one more, unknown glyph first: eight rows, five columns.
const std::string Spread =
    "[Buttons]\nWidth=10\nHeight=8\n"
    "Rows=spare, blank, minimize, maximize, restore, rollup, rolldown, "
    "close\nColumns=normal, hover, pressed, spare, disabled\n";

// The built-in strip is four columns of 26 by seven rows of 20, thus 104 by 140. In Spread an
// unknown name pushes close to the eighth row and disabled to the fifth column, so the need grows
// to 5 * 10 by 8 * 8, which is 50 by 64.
INSTANTIATE_TEST_SUITE_P(Description, SkinLookStrip,
                         ::testing::Values(StripCase{"BuiltInExactly", "", 104, 140, true},
                                           StripCase{"BuiltInLarger", "", 200, 300, true},
                                           StripCase{"BuiltInOneColumnShort", "", 103, 140, false},
                                           StripCase{"BuiltInOneRowShort", "", 104, 139, false},
                                           StripCase{"NoPicture", "", 0, 0, false},
                                           StripCase{"SpreadExactly", Spread, 50, 64, true},
                                           StripCase{"SpreadNarrow", Spread, 49, 64, false},
                                           StripCase{"SpreadShort", Spread, 50, 63, false}));

TEST(SkinLook, PlainButtonsForgetTheSkinsStripAndOrder) {
    // The second Rows line replaces the one in Ordered, since the last of two equal keys wins.
    TSkinLook look = TSkinLook::Parse(
        Ordered + "Rows=close, rolldown, rollup, restore, maximize, minimize, blank\n");
    // Proves that the look really had another order before the call; otherwise the comparison
    // below could pass without anything being reset.
    ASSERT_EQ(look.GlyphRows[TSkinLook::Blank], 6);
    look.UsePlainButtons();
    // The picture name is gone and the order is the built-in one again, while Loaded stays true.
    EXPECT_EQ(Describe(look), Describe(Expected(true, Unchanged)));
}

}  // namespace
