#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name a video found on a page of today's web, or behind a direct link, is saved under:
// made from what the page or the reply says the video is, and held to the rules a video id is
// held to (IsSafeVideoId): no separators, reserved characters or control bytes, no device
// names, no trailing dots or blanks, and a length the videos folder has room for. A title is
// never refused: what breaks a rule is replaced, and a title with nothing left is "video".
//
// Text is 8-bit, as everywhere in the program: the rule works on bytes. ASCII bytes are held to
// the rules above; bytes from 0x80 up are kept as they are, as the letters of the system code
// page they are taken to be in (bringing a page's own encoding into that code page is the
// caller's step). A title cut to fit never ends in the middle of a UTF-8 sequence. In a
// double-byte code page a second byte equal to '\' or another reserved character is replaced
// too: the name stays safe, though that letter changes. Lengths are counted in bytes, which is
// never less than the characters the system counts.

constexpr const char* UntitledVideoName = "video";

// The extension, with its dot: the media address's own when it is a media one, else the one
// its media type (parameters and case ignored) names, else ".mp4".
std::string MediaFileExtension(std::string_view mediaAddress, std::string_view mediaType);

// The longest file name, extension included, that SavePathFits takes in this folder (given
// without its trailing separator); 0 when none fits.
std::size_t LongestVideoFileName(const std::string& videosFolder);

// The title made a safe name with the extension (".mp4" and the like; an extension that is not
// a dot and up to five letters or digits is taken as ".mp4"), at most longestName bytes long
// (at least the extension and one more byte). A title already ending in the extension does not
// get it twice.
std::string SafeVideoFileName(std::string_view title, std::string_view extension,
                              std::size_t longestName);

// What a direct link's reply calls its file: the Content-Disposition's filename* (RFC 5987,
// percent-decoded, its charset taken as given) or filename, without any folder; else the last
// segment of the address's path, percent-decoded. Empty when neither says.
std::string DirectLinkTitle(std::string_view contentDisposition, std::string_view address);

// The whole name of a direct link's file: its DirectLinkTitle, with the extension that title
// has when it is a media one, else MediaFileExtension of the address and the reply's type.
std::string DirectLinkFileName(std::string_view contentDisposition, std::string_view address,
                               std::string_view contentType, std::size_t longestName);
