/*
 * Runs tables of titles, media types, reply headers and charsets through the file name functions
 * and compares the results byte for byte. One struct row becomes one GoogleTest case: the fixture
 * hands the row to the test body, and a lambda takes the case name from it. The stages are checked
 * apart and then joined: a title is put into the system code page, the name rules clean and
 * shorten it, and the folder decides how long it may be. Rows that differ by platform choose their
 * expectation through one helper, and the code page tests skip themselves where Windows uses
 * another page.
 */
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "videofilename.h"
#include "videopaths.h"
#include "watchpage.h"

namespace {

// The fill constructor of std::string repeats a single char only, so letters of several bytes need
// this loop. Two bytes taken 200 times give 400 bytes, and zero times gives an empty string.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// What a name holds here: its UTF-8 on Linux, its windows-1252 bytes on Windows (Wine's code page
// in the test runs; the Windows rows need that one).
std::string OnThisSystem(const std::string& onLinux, const std::string& onWindows) {
#ifdef _WIN32
    // Each platform uses one of the two parameters; the cast keeps the compiler from warning about
    // the other.
    static_cast<void>(onLinux);
    return onWindows;
#else
    static_cast<void>(onWindows);
    return onLinux;
#endif
}

// Asked by the tests whose Windows expectations are written as windows-1252 bytes. Elsewhere the
// answer is true, because there the expected text is the UTF-8 input itself.
bool CodePageIsTheTestOne() {
#ifdef _WIN32
    return GetACP() == 1252;
#else
    return true;
#endif
}

struct NameCase {
    // Becomes the last part of the test's name through the lambda that closes the table.
    // GoogleTest needs it to be unique within the table and made of plain letters and digits.
    const char* name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name when a
    // test fails. Without it the raw bytes of the struct would be dumped.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    // The title may be UTF-8 or bytes of an 8-bit code page. Valid UTF-8 is cut only between
    // letters, while a run of 300 \xE9 bytes, which is not valid UTF-8, is cut at any byte.
    std::string title, extension;
    // Limit in bytes, not letters, for the whole name with its extension. With 255 and ".mp4" the
    // title may take 251 bytes.
    std::size_t longest;
    std::string expected;
};

class NameTable : public ::testing::TestWithParam<NameCase> {};

// Three promises are checked for each row: the exact name, that the name passes the same check as
// a video id, and its length.
TEST_P(NameTable, MakesASafeName) {
    const auto& c = GetParam();
    const std::string name = SafeVideoFileName(c.title, c.extension, c.longest);
    EXPECT_EQ(name, c.expected);
    // Ties the name rules to IsSafeVideoId, so the two must change together. "CON.mp4" would fail
    // here because the part before the first dot is a device name; the leading "_" is what makes
    // it pass.
    EXPECT_TRUE(IsSafeVideoId(name)) << name;
    // The limit gives way when it can't hold one byte and the extension. For "Hello" with ".webm"
    // and a limit of 3 the bound is 5 + 1 = 6, which is exactly "H.webm".
    EXPECT_LE(name.size(), std::max(c.longest, c.extension.size() + 1));
}

// Replacement comes before trimming: "../../etc/passwd" turns into ".._.._etc_passwd", and
// dropping the leading dots leaves "_.._etc_passwd". Cutting can call for trimming again: a limit
// of 10 leaves 6 bytes for "Hello world", which is "Hello " and then "Hello". Two-byte letters
// fill 250 of the 251 bytes, four-byte ones 248, as one more letter would not fit. A title with
// nothing left becomes "video", shortened to "v" when there is a single byte of room.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameTable,
    ::testing::Values(
        NameCase{"Plain", "A clip - Example News", ".mp4", 255, "A clip - Example News.mp4"},
        NameCase{"Separators", "../../etc/passwd", ".mp4", 255, "_.._etc_passwd.mp4"},
        NameCase{"ReservedCharacters", "a<b>c:d\"e|f?g*h\\i", ".webm", 255,
                 "a_b_c_d_e_f_g_h_i.webm"},
        NameCase{"ControlBytes",
                 "a\x01"
                 "b\x7f"
                 "c",
                 ".mp4", 255, "a_b_c.mp4"},
        NameCase{"LineBreaksAndTabsAreBlanks", " The\r\n\tnews  today ", ".mp4", 255,
                 "The news today.mp4"},
        NameCase{"TrailingDotsAndBlanks", "The end... . ", ".mp4", 255, "The end.mp4"},
        NameCase{"LeadingDots", "...and then", ".mp4", 255, "and then.mp4"},
        NameCase{"NothingLeft", " . .. ", ".mp4", 255, "video.mp4"},
        NameCase{"Empty", "", ".mp3", 255, "video.mp3"},
        NameCase{"DeviceName", "CON", ".mp4", 255, "_CON.mp4"},
        NameCase{"DeviceNameLowerCase", "con", ".mp4", 255, "_con.mp4"},
        NameCase{"DeviceNameWithMoreDots", "Com1.part", ".mp4", 255, "_Com1.part.mp4"},
        NameCase{"DeviceNameWithBlank", "nul .x", ".mp4", 255, "_nul .x.mp4"},
        NameCase{"DeviceNameSuperscriptDigit", "LPT\xB9", ".mp4", 255, "_LPT\xB9.mp4"},
        NameCase{"LongerThanADevice", "CONSOLE", ".mp4", 255, "CONSOLE.mp4"},
        NameCase{"CaseKept", "VIDEO Clip", ".mp4", 255, "VIDEO Clip.mp4"},
        NameCase{"ExtensionNotTwice", "clip.MP4", ".mp4", 255, "clip.mp4"},
        NameCase{"OddExtensionRefused", "clip", "/../x", 255, "clip.mp4"},
        NameCase{"VeryLong", std::string(300, 'a'), ".mp4", 255, std::string(251, 'a') + ".mp4"},
        NameCase{"VeryLongUtf8NotCutInside", Repeated("\xC3\xA9", 200), ".mp4", 255,
                 Repeated("\xC3\xA9", 125) + ".mp4"},
        NameCase{"VeryLongFourByteLetters", Repeated("\xF0\x9F\x8E\xAC", 80), ".mp4", 255,
                 Repeated("\xF0\x9F\x8E\xAC", 62) + ".mp4"},
        NameCase{"EightBitCodePageKept", "Caf\xE9 cr\xE8me \xBD", ".mp4", 255,
                 "Caf\xE9 cr\xE8me \xBD.mp4"},
        NameCase{"EightBitCodePageCutAtTheLength", std::string(300, '\xE9'), ".mp4", 255,
                 std::string(251, '\xE9') + ".mp4"},
        NameCase{"CutLeavesABlank", "Hello world", ".mp4", 10, "Hello.mp4"},
        NameCase{"NoRoomStillOneByte", "Hello", ".webm", 3, "H.webm"},
        NameCase{"NoRoomForTheFirstLetter", "\xC3\xA9t\xC3\xA9", ".mp4", 5, "v.mp4"},
        NameCase{"NoRoomAndNoTitle", "", ".mp4", 1, "v.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtensionCase {
    const char* name;
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }
    // The address is asked first, then the media type, and ".mp4" is the answer when neither
    // helps.
    std::string address, type, expected;
};

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

// Only the path of the address counts: "clip.WEBM?x=a.mp3" gives ".webm", in lower case, and the
// query is ignored. An extension that is not a media one, such as ".php", leaves the choice to the
// type, whose case and parameters don't matter.
TEST_P(ExtensionTable, ComesFromTheAddressOrTheType) {
    const auto& c = GetParam();
    EXPECT_EQ(MediaFileExtension(c.address, c.type), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionTable,
    ::testing::Values(
        ExtensionCase{"AddressExtension", "https://h/v/clip.WEBM?x=a.mp3", "", ".webm"},
        ExtensionCase{"AddressBeforeType", "https://h/v/a.mkv", "video/mp4", ".mkv"},
        ExtensionCase{"TypeWhenNoMediaExtension", "https://h/v/a.php", "audio/mpeg", ".mp3"},
        ExtensionCase{"TypeWithParameters", "https://h/v/8841", "Audio/Opus; codecs=opus", ".opus"},
        ExtensionCase{"QuickTime", "https://h/v/8841", "video/quicktime", ".mov"},
        ExtensionCase{"NothingSays", "https://h/v/8841", "", ".mp4"},
        ExtensionCase{"UnknownType", "https://h/v/8841", "video/x-unheard-of", ".mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DirectLinkCase {
    const char* name;
    friend void PrintTo(const DirectLinkCase& c, std::ostream* os) { *os << c.name; }
    // The name in the disposition goes before the last segment of the address. The type supplies
    // an extension only where the name found has no media extension of its own.
    std::string disposition, address, type, expected;
};

class DirectLinkTable : public ::testing::TestWithParam<DirectLinkCase> {};

// The address is split at its slashes before it is decoded, so "a%2F..%2Fb%5Cc.webm" stays one
// segment and its decoded separators become "_". A folder written in the disposition is dropped
// instead: "win.ini" is what remains, and ".mp4" from the type is added because ".ini" is no media
// extension.
TEST_P(DirectLinkTable, NamesTheFileAsTheReplyDoes) {
    const auto& c = GetParam();
    // The name limit stays at 255 here, since shortening is covered by NameTable.
    EXPECT_EQ(DirectLinkFileName(c.disposition, c.address, c.type, 255), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectLinkTable,
    ::testing::Values(
        DirectLinkCase{"LastSegmentDecoded", "", "https://h/files/My%20Clip%2B1.mp4?t=9",
                       "video/mp4", "My Clip+1.mp4"},
        DirectLinkCase{"EncodedSeparatorsReplaced", "", "https://h/v/a%2F..%2Fb%5Cc.webm",
                       "video/webm", "a_.._b_c.webm"},
        DirectLinkCase{"NoSegment", "", "https://h/", "video/x-flv", "video.flv"},
        DirectLinkCase{"DeviceSegment", "", "https://h/v/CON.mp4", "video/mp4", "_CON.mp4"},
        DirectLinkCase{"Disposition", "attachment; filename=\"holiday.webm\"", "https://h/dl?id=3",
                       "application/octet-stream", "holiday.webm"},
        DirectLinkCase{"DispositionToken", "attachment;filename=take2.m4a", "https://h/dl",
                       "audio/mp4", "take2.m4a"},
        DirectLinkCase{"ExtendedFileNameWins",
                       "attachment; filename=\"rates.mp4\"; "
                       "filename*=UTF-8''%E2%82%AC%20rates.mp4",
                       "https://h/dl", "video/mp4",
                       OnThisSystem("\xE2\x82\xAC rates.mp4", "\x80 rates.mp4")},
        DirectLinkCase{"ExtendedFileNameLatin1", "attachment; filename*=ISO-8859-1''caf%E9.mp4",
                       "https://h/dl", "video/mp4", OnThisSystem("caf\xC3\xA9.mp4", "caf\xE9.mp4")},
        DirectLinkCase{"LetterTheCodePageLacks",
                       "attachment; filename*=UTF-8''%E6%97%A5%E6%9C%AC.webm", "https://h/dl",
                       "video/mp4", OnThisSystem("\xE6\x97\xA5\xE6\x9C\xAC.webm", "__.webm")},
        DirectLinkCase{"WideSolidusInTheSegment", "", "https://h/v/a%EF%BC%8F..%EF%BC%8Fb.mp4",
                       "video/mp4",
                       OnThisSystem("a\xEF\xBC\x8F..\xEF\xBC\x8F"
                                    "b.mp4",
                                    "a_.._b.mp4")},
        DirectLinkCase{"QuotedEscapesAndSemicolon", "attachment; filename=\"a\\\"b; c.mov\"",
                       "https://h/dl", "video/mp4", "a_b; c.mov"},
        DirectLinkCase{"FolderInDispositionDropped", "inline; filename=\"..\\\\..\\\\win.ini\"",
                       "https://h/dl", "video/mp4", "win.ini.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodePageCase {
    const char* name;
    friend void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }
    // The second field is the Windows expectation. One "_" stands for one letter, not one byte:
    // three letters of three bytes each give "___".
    std::string utf8, windows1252;
};

class CodePageTable : public ::testing::TestWithParam<CodePageCase> {};

// On Linux every title stays as it is; on Windows it is in the code page, with "_" for what the
// code page has no letter for, and never a look-alike.
TEST_P(CodePageTable, TitleIsInTheSystemCodePage) {
    // GTEST_SKIP returns from the test body, so nothing is compared under another code page and
    // the case is reported as skipped, not passed.
    if (!CodePageIsTheTestOne())
        GTEST_SKIP() << "the rows are windows-1252's; this system's code page is another";
    const auto& c = GetParam();
    EXPECT_EQ(TitleInSystemCodePage(c.utf8), OnThisSystem(c.utf8, c.windows1252));
}

// A literal is split after a hex escape when the next character is itself a hex digit: "a\xFF"
// followed by "b" in one piece would be read as the escape \xFFb. Keep the pieces apart when
// adding rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageTable,
    ::testing::Values(CodePageCase{"Ascii", "A clip", "A clip"}, CodePageCase{"Empty", "", ""},
                      CodePageCase{"Accented", "Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xE9 cr\xE8me"},
                      CodePageCase{"EuroInTheHighControlRange", "\xE2\x82\xAC 5", "\x80 5"},
                      CodePageCase{"LettersTheCodePageLacks",
                                   "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "___"},
                      CodePageCase{"InvalidByte",
                                   "a\xFF"
                                   "b",
                                   "a_b"},
                      CodePageCase{"CutSequence", "ab\xC3", "ab_"},
                      CodePageCase{"WideSolidusIsNoSeparator",
                                   "a\xEF\xBC\x8F"
                                   "b",
                                   "a_b"},
                      CodePageCase{"WideQuestionMarkIsNoQuestionMark", "why\xEF\xBC\x9F", "why_"},
                      CodePageCase{"LookAlikeLetterIsNoPlainLetter",
                                   "\xC4\x80"
                                   "dam",
                                   "_dam"}),
    [](const auto& info) { return std::string(info.param.name); });

// A title of letters the code page lacks still makes a name, by the rules that follow.
TEST(CodePageTitle, GoesThroughTheNameRules) {
    if (!CodePageIsTheTestOne())
        GTEST_SKIP() << "the row is windows-1252's; this system's code page is another";
    const std::string title =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEF\xBC\x8F"
        "etc\xEF\xBC\x8Fpasswd";
    // The title is converted first, so the length limit and the character rules apply to the bytes
    // the name will really hold. On Windows the three letters and both wide solidi become "_", and
    // the blank between them stays.
    EXPECT_EQ(SafeVideoFileName(TitleInSystemCodePage(title), ".mp4", 255),
              OnThisSystem(title + ".mp4", "___ _etc_passwd.mp4"));
}

struct CharsetCase {
    const char* name;
    friend void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }
    // The charset is given as a reply writes it: case, blanks around it and quotes make no
    // difference, and an empty one means UTF-8.
    std::string text, charset, expected;
};

class CharsetTable : public ::testing::TestWithParam<CharsetCase> {};

// ISO-8859-1 is read as windows-1252, so \x93 becomes a curly quote and not a control character. A
// byte windows-1252 leaves unused becomes U+FFFD. Text in a charset that is not handled, such as
// shift_jis, comes back unchanged.
TEST_P(CharsetTable, TextComesInUtf8) {
    const auto& c = GetParam();
    EXPECT_EQ(TextAsUtf8(c.text, c.charset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharsetTable,
    ::testing::Values(CharsetCase{"Utf8AsItIs", "caf\xC3\xA9", "UTF-8", "caf\xC3\xA9"},
                      CharsetCase{"NoneSaidIsUtf8", "caf\xC3\xA9", "", "caf\xC3\xA9"},
                      CharsetCase{"Latin1", "caf\xE9 \xFF", "ISO-8859-1", "caf\xC3\xA9 \xC3\xBF"},
                      CharsetCase{"Latin1ReadAsTheWebReadsIt", "\x93hi\x94", "iso-8859-1",
                                  "\xE2\x80\x9Chi\xE2\x80\x9D"},
                      CharsetCase{"Windows1252Quoted", "\x80\x9F", " \"Windows-1252\"",
                                  "\xE2\x82\xAC\xC5\xB8"},
                      CharsetCase{"UnusedByteIsNoLetter", "a\x81", "windows-1252", "a\xEF\xBF\xBD"},
                      CharsetCase{"OtherCharsetAsItIs", "\x82\xA0", "shift_jis", "\x82\xA0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The room a folder leaves is what SavePathFits takes, with this system's own limits: the
// names made with it fit, one byte more would not.
TEST(LongestVideoFileName, IsWhatTheFolderLeaves) {
#ifdef _WIN32
    // This makes 3 + 225 + 10 = 238 characters. The folder is never created; only lengths are
    // compared.
    const std::string deep = "C:\\" + std::string(225, 'd') + "\\My Videos";
#else
    // Appended, not "/" + ...: GCC 12 sees a false overlap in that sum in a Release build.
    std::string deep = "/";
    // The folder is 1 + 4060 + 10 = 4071 bytes long, which leaves little room below the limit for
    // a whole path.
    deep.append(4060, 'd').append("/My Videos");
#endif
    for (const std::string& folder : {std::string(VideosFolderName), deep}) {
        const std::size_t longest = LongestVideoFileName(folder);
        // Must stop the test and not just note a failure: with no room at all, the name rules
        // would still give "t.webm", and the comparisons below would mean nothing.
        ASSERT_GT(longest, 0u) << folder.size();
        EXPECT_TRUE(SavePathFits(folder + PathSeparator + std::string(longest, 'x')));
        EXPECT_FALSE(SavePathFits(folder + PathSeparator + std::string(longest + 1, 'x')));
        const std::string name = SafeVideoFileName(std::string(400, 't'), ".webm", longest);
        // The title is longer than needed and made of one-byte letters, so the name fills the room
        // exactly. That holds while the room is between 6 bytes, one letter and ".webm", and 405,
        // the whole title and ".webm".
        EXPECT_EQ(name.size(), longest);
        EXPECT_TRUE(SavePathFits(folder + PathSeparator + name)) << name;
    }
    // A folder that is too long by itself must give 0. The result is unsigned, so a bare
    // subtraction would wrap round to a huge length.
    EXPECT_EQ(LongestVideoFileName(std::string(5000, 'd')), 0u);
}

}  // namespace
