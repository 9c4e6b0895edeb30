#pragma once

#include <string>
#include <string_view>

// Reading a page of today's web for the video it names, when it is not the service's watch
// page (ScanWatchPage comes first, and a page with player arguments is read only that way).
// Pure functions of the page's text and its final address (after redirects); no I/O.
//
// The forms, the first that names a whole media file winning:
//   1. Open Graph: og:video:secure_url, og:video:url, og:video, each with the og:video:type of
//      its group (the og:video tags that follow one another);
//   2. twitter:player:stream (with twitter:player:stream:content_type);
//   3. a schema.org VideoObject's contentUrl in a <script type="application/ld+json">;
//   4. HTML5 <video src>, then its <source src type> children in order;
//   5. <link rel="video_src" href>.
// A player or an embedding page named there (a declared type that is neither video/* nor
// audio/*, a .swf, an "/embed/" path, a page's extension) is passed over for the next form. A
// stream in pieces (an HLS or DASH manifest by extension or type, blob:, data:) is no file to
// save either: it is reported only when no form names a file, so that a page offering both a
// manifest and a whole file gives the file.

struct PageVideo {
    enum Kind {
        None,             // the page names no video
        MediaFile,        // a whole video or audio file, by its type or its extension
        ToBeTried,        // neither type nor media extension: the reply's Content-Type decides
        StreamsInPieces,  // only a manifest, blob: or data: address
    };
    Kind What = None;
    std::string Address;  // absolute, resolved against <base href> or the final address
    std::string Type;     // the declared media type, lower case, without parameters; or empty
    std::string Written;  // the address as the page writes it (its text, untouched)
    // og:title, else (none, or blank) <title>: character references decoded, runs of blanks made
    // one blank, none at either end.
    std::string Title;
};

PageVideo ReadPageVideo(std::string_view pageText, std::string_view finalAddress);

// What one address with its declared type (empty when none) is, as the reader sees it.
enum class MediaCandidate { WholeFile, Unknown, Player, Pieces };
MediaCandidate ClassifyMediaAddress(std::string_view absoluteAddress, std::string_view type);

// What a reply is, by its Content-Type (parameters and case ignored) and the path of its
// address: a video or audio file to save (video/*, audio/*, or application/octet-stream with a
// media extension in the path), a manifest of a stream in pieces, or neither (a page, a player,
// anything else).
enum class ReplyContent { Video, StreamsInPieces, NotVideo };
ReplyContent ClassifyReply(std::string_view contentType, std::string_view address);

// Whether the reply is a direct link to a video: ClassifyReply(...) == ReplyContent::Video.
bool IsDirectVideoReply(std::string_view contentType, std::string_view address);

// The media type alone: lower case, parameters and blanks taken off.
std::string BareMediaType(std::string_view contentType);

// The extension of the address's last path segment, lower case without its dot; or empty.
std::string PathExtension(std::string_view address);

// Whether an extension (lower case, no dot) is one of a whole video or audio file.
bool IsMediaExtension(std::string_view extension);
