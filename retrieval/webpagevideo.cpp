/*
 * Finds the video a web page names, and judges from an address and a media type what lies behind
 * it: a whole media file, a stream in pieces, a player, or something still to be tried.
 * ReadPageVideo has Collect pass over the tags once, sorting references by the form that named
 * them, then resolves and classifies them form by form until one gives an answer. The collected
 * views point into the page text, so it must outlive them. ClassifyReply judges a server's reply
 * instead, where a telling media type outweighs the address's extension.
 */
#include "webpagevideo.h"

#include <vector>

#include "htmlscan.h"
#include "linkeddata.h"
#include "pageaddress.h"

namespace {

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up pass through, so UTF-8 text
// stays intact.
std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Compares exactly, so the type must already be bare and in lower case, as BareMediaType returns
// it.
bool IsManifestType(std::string_view type) {
    return type == "application/x-mpegurl" || type == "application/vnd.apple.mpegurl" ||
           type == "audio/mpegurl" || type == "audio/x-mpegurl" || type == "application/dash+xml" ||
           type == "video/vnd.mpeg.dash.mpd";
}

bool IsManifestExtension(std::string_view extension) {
    return extension == "m3u8" || extension == "mpd";
}

bool IsMediaType(std::string_view type) {
    // Some manifest types begin with "audio/" or "video/" themselves: without the second test
    // "audio/mpegurl" would pass for a whole file.
    return (type.starts_with("video/") || type.starts_with("audio/")) && !IsManifestType(type);
}

bool IsOctetStream(std::string_view type) {
    return type == "application/octet-stream" || type == "binary/octet-stream";
}

// Extensions of what shows a video rather than being one.
bool IsPlayerExtension(std::string_view extension) {
    return extension == "swf" || extension == "html" || extension == "htm" ||
           extension == "xhtml" || extension == "shtml";
}

// A reference the page names, before it is resolved.
struct Candidate {
    // The reference as it stands in the page, still undecoded; a view, copied only when
    // ReadPageVideo picks this candidate.
    std::string_view Written;
    std::string Reference;  // character references (or JSON escapes) decoded
    std::string Type;
};

// The type is decoded before BareMediaType cuts it at the first semicolon. A character reference
// ends in one too: "video&#47;mp4" cut first would leave "video&#47" instead of "video/mp4".
Candidate FromAttribute(std::string_view written, std::string_view type) {
    return {written, DecodeCharacterReferences(written),
            BareMediaType(DecodeCharacterReferences(type))};
}

// What one pass over the tags collects.
struct Collected {
    std::string BaseReference;
    bool HasBase = false;
    // Kept apart by form because ReadPageVideo tries them in its own order of preference, not in
    // the order of the page.
    std::vector<Candidate> OpenGraph, Twitter, Video, Link;
    std::vector<std::string_view> LinkedData;
    std::string_view OpenGraphTitle, Title;
    // These flags record that a tag was met, even with an empty value. An empty first og:title
    // therefore still keeps out a later one, and the title then comes from the <title> tag.
    bool HasOpenGraphTitle = false, HasTitle = false;
};

// Decodes first, so a blank written as a character reference is collapsed too. Each run of blanks
// becomes one space, and none is put at the front: " A \n B " gives "A B". At most one space can
// be left at the end.
std::string CollapsedTitle(std::string_view written) {
    const std::string decoded = DecodeCharacterReferences(written);
    std::string title;
    for (char c : decoded) {
        if (IsSpace(c)) {
            if (!title.empty() && title.back() != ' ')
                title += ' ';
        } else {
            title += c;
        }
    }
    if (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

// The rel attribute is a list of words parted by blanks, and one whole word must match in any
// case: "image_src VIDEO_SRC" does, "video_src2" does not.
bool RelHasVideoSource(std::string_view rel) {
    std::size_t at = 0;
    while (at < rel.size()) {
        while (at < rel.size() && IsSpace(rel[at]))
            ++at;
        std::size_t end = at;
        while (end < rel.size() && !IsSpace(rel[end]))
            ++end;
        if (end > at && EqualsNoCase(rel.substr(at, end - at), "video_src"))
            return true;
        at = end;
    }
    return false;
}

Collected Collect(std::string_view page) {
    Collected found;
    HtmlTags tags(page);
    HtmlTag tag;
    // A <source> also occurs inside <audio> and <picture>; this flag lets only those after an
    // opening <video> and before its closing tag count.
    bool inVideo = false;
    // The og:video tags that follow one another describe one video: a group ends where a tag
    // it already has comes again. The views point into the page, which outlives the pass.
    struct Group {
        std::string_view SecureUrl, Url, Plain, Type;
        bool HasSecureUrl = false, HasUrl = false, HasPlain = false, HasType = false;
    };
    std::vector<Group> og;
    std::string_view twitterUrl, twitterType;
    bool hasTwitter = false, hasTwitterType = false;
    while (tags.Next(tag)) {
        if (tag.Closing) {
            if (tag.IsNamed("video"))
                inVideo = false;
            continue;
        }
        if (tag.IsNamed("meta")) {
            // Pages write these keys under either attribute, so both are accepted for every key;
            // "property" wins where a tag has both.
            const HtmlAttribute* key = tag.Find("property");
            if (!key)
                key = tag.Find("name");
            const HtmlAttribute* content = tag.Find("content");
            if (!key || !content)
                continue;
            const std::string name = LowerCopy(Trimmed(key->Value));
            // Each og:video tag fills its place in the group, or starts the next group.
            auto fill = [&og](std::string_view Group::*slot, bool Group::*has,
                              std::string_view value) {
                // The slot is passed as a pair of member pointers, so one rule serves all three
                // address tags. For example og:video, og:video:url, og:video makes two groups: the
                // first with Plain and Url, the second with Plain alone.
                if (og.empty() || og.back().*has)
                    og.emplace_back();
                og.back().*slot = value;
                og.back().*has = true;
            };
            if (name == "og:video") {
                fill(&Group::Plain, &Group::HasPlain, content->Value);
            } else if (name == "og:video:url") {
                fill(&Group::Url, &Group::HasUrl, content->Value);
            } else if (name == "og:video:secure_url") {
                fill(&Group::SecureUrl, &Group::HasSecureUrl, content->Value);
            } else if (name == "og:video:type") {
                // A type ahead of any address opens the group, and the address that follows joins
                // it, since its own place there is still free.
                if (og.empty())
                    og.emplace_back();
                // A type never starts a new group; a second one in the same group is ignored.
                if (!og.back().HasType) {
                    og.back().Type = content->Value;
                    og.back().HasType = true;
                }
            } else if (name == "og:title" && !found.HasOpenGraphTitle) {
                found.OpenGraphTitle = content->Value;
                found.HasOpenGraphTitle = true;
            } else if (name == "twitter:player:stream" && !hasTwitter) {
                twitterUrl = content->Value;
                hasTwitter = true;
            } else if (name == "twitter:player:stream:content_type" && !hasTwitterType) {
                twitterType = content->Value;
                hasTwitterType = true;
            }
        } else if (tag.IsNamed("title")) {
            if (!found.HasTitle) {
                found.Title = tag.Text;
                found.HasTitle = true;
            }
        } else if (tag.IsNamed("base")) {
            // The first <base> with an href counts; one without an href does not use up the place.
            if (const HtmlAttribute* href = tag.Find("href"); href && !found.HasBase) {
                found.BaseReference = DecodeCharacterReferences(href->Value);
                found.HasBase = true;
            }
        } else if (tag.IsNamed("script")) {
            const HtmlAttribute* type = tag.Find("type");
            if (type && EqualsNoCase(Trimmed(type->Value), "application/ld+json"))
                found.LinkedData.push_back(tag.Text);
        } else if (tag.IsNamed("video")) {
            inVideo = true;
            if (const HtmlAttribute* src = tag.Find("src"))
                found.Video.push_back(FromAttribute(src->Value, {}));
        } else if (tag.IsNamed("source")) {
            const HtmlAttribute* src = tag.Find("src");
            const HtmlAttribute* type = tag.Find("type");
            if (inVideo && src)
                found.Video.push_back(FromAttribute(src->Value, type ? type->Value : ""));
        } else if (tag.IsNamed("link")) {
            const HtmlAttribute* rel = tag.Find("rel");
            const HtmlAttribute* href = tag.Find("href");
            if (rel && href && RelHasVideoSource(rel->Value))
                found.Link.push_back(FromAttribute(href->Value, {}));
        }
    }
    for (const Group& group : og) {
        // Up to three candidates come from one group, sharing its type, with the secure address
        // tried first.
        if (group.HasSecureUrl)
            found.OpenGraph.push_back(FromAttribute(group.SecureUrl, group.Type));
        if (group.HasUrl)
            found.OpenGraph.push_back(FromAttribute(group.Url, group.Type));
        if (group.HasPlain)
            found.OpenGraph.push_back(FromAttribute(group.Plain, group.Type));
    }
    if (hasTwitter)
        found.Twitter.push_back(FromAttribute(twitterUrl, twitterType));
    return found;
}

}  // namespace

std::string BareMediaType(std::string_view contentType) {
    // Cutting before trimming also drops blanks ahead of the semicolon: "Video/MP4 ; codecs=x"
    // gives "video/mp4". Without a semicolon find returns npos and the whole text is taken.
    return LowerCopy(Trimmed(contentType.substr(0, contentType.find(';'))));
}

std::string PathExtension(std::string_view address) {
    const std::string_view path = AddressPath(address);
    // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the segment.
    // Looking for the dot only in the last segment keeps "/v1.2/clip" from having an extension.
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    const std::size_t dot = segment.rfind('.');
    return dot == std::string_view::npos ? std::string() : LowerCopy(segment.substr(dot + 1));
}

bool IsMediaExtension(std::string_view extension) {
    for (std::string_view media :
         {"mp4", "webm", "mkv", "mov", "m4v", "flv",  "mp3", "m4a", "ogg", "opus",
          "ogv", "oga",  "avi", "wmv", "mpg", "mpeg", "3gp", "wav", "aac", "f4v"}) {
        if (extension == media)
            return true;
    }
    return false;
}

// Expects an address with a scheme: the rest is taken from one past the first colon, and with no
// colon that substr would throw std::out_of_range. The order of the tests decides where address
// and type disagree.
MediaCandidate ClassifyMediaAddress(std::string_view address, std::string_view declaredType) {
    const std::string scheme = LowerCopy(address.substr(0, address.find(':')));
    if (scheme == "blob" || scheme == "data")
        return MediaCandidate::Pieces;
    // Only an http(s) address with a host can be fetched.
    const std::string_view rest = address.substr(scheme.size() + 1);
    if ((scheme != "http" && scheme != "https") || !rest.starts_with("//") || rest.size() < 3 ||
        rest[2] == '/')
        return MediaCandidate::Player;
    const std::string extension = PathExtension(address);
    const std::string type = BareMediaType(declaredType);
    // Either sign is enough, and it comes before the declared type: "live.m3u8" declared as
    // "video/mp4" is still in pieces.
    if (IsManifestExtension(extension) || IsManifestType(type))
        return MediaCandidate::Pieces;
    // Also ahead of the declared type, since an embedding page may be declared as "video/mp4" and
    // yet be HTML.
    if (IsPlayerExtension(extension) ||
        LowerCopy(AddressPath(address)).find("/embed/") != std::string::npos)
        return MediaCandidate::Player;
    // A type that says something overrules the extension both ways: "clip" as "video/mp4" is a
    // whole file, "clip.mp4" as "text/html" is a player. An octet stream says nothing, so the
    // extension decides.
    if (!type.empty() && !IsOctetStream(type))
        return IsMediaType(type) ? MediaCandidate::WholeFile : MediaCandidate::Player;
    return IsMediaExtension(extension) ? MediaCandidate::WholeFile : MediaCandidate::Unknown;
}

// Unlike ClassifyMediaAddress, this trusts a media type over a manifest extension: "live.m3u8"
// answered as "video/mp4" is a video.
ReplyContent ClassifyReply(std::string_view contentType, std::string_view address) {
    const std::string type = BareMediaType(contentType);
    const std::string extension = PathExtension(address);
    if (IsManifestType(type))
        return ReplyContent::StreamsInPieces;
    if (IsMediaType(type))
        return ReplyContent::Video;
    // Servers often send manifests under a general type or none, so the extension counts only
    // then; "live.m3u8" answered as "text/html" is not a video.
    if (IsManifestExtension(extension) &&
        (type.empty() || IsOctetStream(type) || type == "text/plain"))
        return ReplyContent::StreamsInPieces;
    // A media extension helps only an octet stream. A reply with no type at all is not taken for a
    // video, even for "clip.mp4".
    if (IsOctetStream(type) && IsMediaExtension(extension))
        return ReplyContent::Video;
    return ReplyContent::NotVideo;
}

bool IsDirectVideoReply(std::string_view contentType, std::string_view address) {
    return ClassifyReply(contentType, address) == ReplyContent::Video;
}

PageVideo ReadPageVideo(std::string_view pageText, std::string_view finalAddress) {
    const Collected found = Collect(pageText);
    PageVideo video;
    // An og:title that says nothing gives way to the <title>.
    video.Title = CollapsedTitle(found.OpenGraphTitle);
    if (video.Title.empty())
        video.Title = CollapsedTitle(found.Title);

    std::string base(finalAddress);
    if (found.HasBase) {
        // The base may itself be relative, so it is resolved against the page's final address;
        // when that yields nothing, the final address stays the base.
        if (std::string resolved = ResolveAddress(finalAddress, found.BaseReference);
            !resolved.empty())
            base = std::move(resolved);
    }
    // Holds the first stream in pieces, as a fallback while the search for a single file goes on.
    PageVideo pieces;
    // True once a form has given its answer.
    auto take = [&](const Candidate& candidate) {
        const std::string address = ResolveAddress(base, candidate.Reference);
        if (address.empty())
            return false;
        const MediaCandidate kind = ClassifyMediaAddress(address, candidate.Type);
        // A player is passed over, so a later candidate or form can still answer.
        if (kind == MediaCandidate::Player)
            return false;
        PageVideo& into = kind == MediaCandidate::Pieces ? pieces : video;
        if (kind == MediaCandidate::Pieces && pieces.What != PageVideo::None)
            return false;
        into.What = kind == MediaCandidate::Pieces      ? PageVideo::StreamsInPieces
                    : kind == MediaCandidate::WholeFile ? PageVideo::MediaFile
                                                        : PageVideo::ToBeTried;
        into.Address = address;
        into.Type = candidate.Type;
        into.Written = std::string(candidate.Written);
        // A candidate of unknown kind also ends the search, as ToBeTried, even if a later form
        // names a certain media file; only a stream in pieces lets it continue.
        return kind != MediaCandidate::Pieces;
    };
    for (const auto* form : {&found.OpenGraph, &found.Twitter}) {
        for (const Candidate& candidate : *form) {
            if (take(candidate))
                return video;
        }
    }
    for (std::string_view script : found.LinkedData) {
        for (const LinkedDataVideo& linked : FindLinkedDataVideos(script)) {
            // encodingFormat is a media type or, as often, a bare "mp4".
            const bool typed = linked.EncodingFormat.find('/') != std::string::npos;
            // A bare "mp4" passed on as a type would be non-empty and no media type, making the
            // candidate a player. An empty type leaves the decision to the address's extension.
            if (take({linked.Written, linked.ContentUrl,
                      typed ? BareMediaType(linked.EncodingFormat) : std::string()}))
                return video;
        }
    }
    for (const auto* form : {&found.Video, &found.Link}) {
        for (const Candidate& candidate : *form) {
            if (take(candidate))
                return video;
        }
    }
    // Reached only when no candidate ended the search. The title was stored in video alone, so it
    // moves over to the fallback.
    if (pieces.What != PageVideo::None) {
        pieces.Title = std::move(video.Title);
        return pieces;
    }
    // Nothing usable was named: What was never set, but the title is still handed back.
    return video;
}
