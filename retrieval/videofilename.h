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

// Text from the web in UTF-8: the text as it is when the charset says UTF-8, or says nothing
// (the web's default); windows-1252 and iso-8859-1 (their aliases too) brought into UTF-8. Any
// other charset is taken for UTF-8 as well: its letters that are not end up as "_" in a name.
std::string TextAsUtf8(std::string_view text, std::string_view charset);

// A title in UTF-8 brought into the 8-bit code page the program's file names are in. On Windows
// that is the system code page (CP_ACP): a letter it lacks, or a byte that is no UTF-8, becomes
// "_", never a "?" (reserved in names) nor a look-alike that means another letter ("\uFF0F", the
// wide solidus, is no "/"). Elsewhere names are UTF-8 already: the text as it is. A title takes
// this step before SafeVideoFileName.
std::string TitleInSystemCodePage(std::string_view utf8);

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
// percent-decoded, in UTF-8 by TextAsUtf8 of its charset) or filename, without any folder; else the
// last segment of the address's path, percent-decoded. Empty when neither says.
std::string DirectLinkTitle(std::string_view contentDisposition, std::string_view address);

// The whole name of a direct link's file: its DirectLinkTitle in the system code page, with the
// extension that title has when it is a media one, else MediaFileExtension of the address and the
// reply's type.
std::string DirectLinkFileName(std::string_view contentDisposition, std::string_view address,
                               std::string_view contentType, std::size_t longestName);
