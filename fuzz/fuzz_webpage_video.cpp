// A page of today's web arrives from the network, and so do a reply's headers: every byte is
// untrusted. The reader must neither crash nor hand out anything that is not in the page, and
// every name made from what it finds must be a plain file name in the videos folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "htmlscan.h"
#include "pageaddress.h"
#include "videofilename.h"
#include "watchpage.h"
#include "webpagevideo.h"

using fuzzing::Contains;

namespace {

// Compares pointers, not text, so a view into a copy holding the same bytes fails. An empty piece
// passes without a pointer test, since an empty view may point at nothing.
bool Inside(std::string_view page, std::string_view piece) {
    return piece.empty() || (piece.data() >= page.data() &&
                             piece.data() + piece.size() <= page.data() + page.size());
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerStart) {
    return text.size() >= lowerStart.size() &&
           EqualsNoCase(text.substr(0, lowerStart.size()), lowerStart);
}

// Only bytes 0x21 to 0x7e pass, so besides blanks and control bytes a raw byte of 0x80 or above
// fails too.
void CheckRequestable(const std::string& address, const char* what) {
    for (unsigned char c : address)
        FUZZ_CHECK(c > 0x20 && c < 0x7f, what);
    FUZZ_CHECK(!Contains(address, "#"), "a resolved address keeps its fragment");
}

// The extension outranks the limit: with ".webm" and a longest of 1 the bound is 6, the extension
// and one character before it. The strict size test demands that character, so a bare ".webm" is
// no name.
void CheckName(const std::string& name, std::string_view extension, std::size_t longest) {
    FUZZ_CHECK(IsSafeVideoId(name), "a made name breaks the video id rules");
    FUZZ_CHECK(name.size() <= std::max(longest, extension.size() + 1), "a made name is too long");
    FUZZ_CHECK(name.size() > extension.size() && name.ends_with(extension),
               "a made name lost its extension");
}

// One HtmlTag is refilled by every Next call and checked before the following one. The loop ends
// only when Next returns false, so a scanner that stopped advancing would show up as a hang.
void CheckTags(std::string_view page) {
    HtmlTags tags(page);
    HtmlTag tag;
    while (tags.Next(tag)) {
        FUZZ_CHECK(!tag.Name.empty() && Inside(page, tag.Name), "a tag name outside the page");
        FUZZ_CHECK(Inside(page, tag.Text), "an element's text outside the page");
        for (const HtmlAttribute& attribute : tag.Attributes)
            FUZZ_CHECK(Inside(page, attribute.Name) && Inside(page, attribute.Value),
                       "an attribute outside the page");
    }
}

// Written is sought in the page, while the request rules, the kind and the scheme are tested on
// Address. The title and file name checks at the end run for every outcome, None included.
void CheckRead(std::string_view page, std::string_view finalAddress) {
    const PageVideo video = ReadPageVideo(page, finalAddress);
    if (video.What == PageVideo::None) {
        FUZZ_CHECK(video.Address.empty() && video.Written.empty(), "an address without a video");
    } else {
        FUZZ_CHECK(Contains(page, video.Written), "the address read is not in the page");
        FUZZ_CHECK(!video.Address.empty(), "a video without an address");
        CheckRequestable(video.Address, "a found address holds a blank or control byte");
        const MediaCandidate kind = ClassifyMediaAddress(video.Address, video.Type);
        // Whatever is neither MediaFile nor ToBeTried is expected to be Pieces, so a new PageVideo
        // value needs its own case here.
        const MediaCandidate expected =
            video.What == PageVideo::MediaFile   ? MediaCandidate::WholeFile
            : video.What == PageVideo::ToBeTried ? MediaCandidate::Unknown
                                                 : MediaCandidate::Pieces;
        FUZZ_CHECK(kind == expected, "the kind found disagrees with the address's");
        if (video.What != PageVideo::StreamsInPieces)
            FUZZ_CHECK(StartsWithNoCase(video.Address, "http://") ||
                           StartsWithNoCase(video.Address, "https://"),
                       "a video to fetch that is not http(s)");
    }
    for (char c : video.Title)
        FUZZ_CHECK(c != '\t' && c != '\n' && c != '\r' && c != '\f', "a line break in a title");
    // Together with the loop above this leaves single inner blanks only: "a b" passes, while "a
    // b" and " a" fail.
    FUZZ_CHECK(!Contains(video.Title, "  ") && !video.Title.starts_with(' ') &&
                   !video.Title.ends_with(' '),
               "a title's blanks are not collapsed");

    const std::string extension = MediaFileExtension(video.Address, video.Type);
    // The limits go from roomy to impossible: for ".webm", 15 leaves ten characters for the title,
    // and 1 is shorter than the extension itself, which makes CheckName use its other bound.
    for (std::size_t longest : {std::size_t{255}, std::size_t{15}, std::size_t{1}})
        CheckName(SafeVideoFileName(video.Title, extension, longest), extension, longest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // A first line that looks like an address is the page's final address; the rest the page.
    std::string_view finalAddress = "https://www.example.com/a/b/page.html?x=1";
    std::string_view page = input;
    if (const std::size_t line = input.find('\n');
        line != std::string_view::npos && StartsWithNoCase(input, "http")) {
        finalAddress = input.substr(0, line);
        page = input.substr(line + 1);
    }
    CheckTags(page);
    CheckRead(page, finalAddress);
    // Reads the input again with its first line left in, against a base that has no folder or
    // query.
    CheckRead(input, "https://h/");

    // The input as a reference, as a Content-Type and as a Content-Disposition.
    const std::string resolved = ResolveAddress(finalAddress, input);
    // An empty result is accepted for any input; only an address that was really made has to be
    // requestable.
    if (!resolved.empty())
        CheckRequestable(resolved, "a resolved address holds a blank or control byte");
    const ReplyContent reply = ClassifyReply(input, "https://h/v/clip.mp4");
    // Checked in both directions: a Video verdict needs IsDirectVideoReply to agree, and so does
    // any other verdict.
    FUZZ_CHECK((reply == ReplyContent::Video) == IsDirectVideoReply(input, "https://h/v/clip.mp4"),
               "the two tests of a reply disagree");
    // The address is fixed, so only the input, taken as a Content-Type, can change the extension.
    const std::string extension = MediaFileExtension("https://h/dl", input);
    FUZZ_CHECK(extension.size() >= 4 && extension[0] == '.', "an extension without its dot");
    for (std::size_t longest : {std::size_t{255}, std::size_t{12}}) {
        // The same bytes fill the first and third arguments and the part of the address after the
        // host, so one input works on all three sources of a name at once.
        const std::string name = DirectLinkFileName(
            input, std::string("https://h/") + std::string(input), input, longest);
        FUZZ_CHECK(IsSafeVideoId(name), "a direct link's name breaks the video id rules");
        FUZZ_CHECK(name.size() <= std::max<std::size_t>(longest, 6),
                   "a direct link's name is too long");
    }
    // The whole input as a title.
    CheckName(SafeVideoFileName(input, ".webm", 255), ".webm", 255);
    return 0;
}
