#include "attemptsteps.h"

#include "fileplacing.h"
#include "filestream.h"
#include "httpclient.h"
#include "videofilename.h"
#include "videopaths.h"
#include "watchpage.h"
#include "webpagevideo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// For as long as it lives, stops the client's Gets at the headers of a reply that is a video or
// a stream in pieces (of any reply, with stopAtAny), and keeps what that reply was.
class HeaderStop {
  public:
    HeaderStop(HttpClient& client, bool stopAtAny) : client_(client) {
        client_.OnReplyHeaders = [this, stopAtAny](const HttpReplyHeaders& reply) {
            const ReplyContent content = ClassifyReply(reply.ContentType, reply.FinalAddress);
            if (!stopAtAny && content == ReplyContent::NotVideo)
                return true;
            content_ = content;
            return false;
        };
    }
    ~HeaderStop() { client_.OnReplyHeaders = nullptr; }
    HeaderStop(const HeaderStop&) = delete;
    HeaderStop& operator=(const HeaderStop&) = delete;

    // What the reply was, when the Get stopped at its headers.
    std::optional<ReplyContent> Stopped() const { return content_; }

  private:
    HttpClient& client_;
    std::optional<ReplyContent> content_;
};

class DiscardStream : public OutputStream {
  public:
    void Write(const char*, std::size_t) override {}
};

// The page file as it came, every byte: the forms of today's pages are read from the raw text.
std::string ReadRawPageFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The outcome for a video saved as fileName, or the path's refusal.
AttemptOutcome SavedAs(const std::string& address, const std::string& fileName,
                       const std::string& executableDirectory, std::string referer) {
    AttemptOutcome outcome;
    const std::string savePath = VideoFileSavePath(executableDirectory, fileName);
    if (!SavePathFits(savePath)) {
        outcome.Result = AttemptOutcome::SavePathTooLong;
        return outcome;
    }
    outcome.Result = AttemptOutcome::PageFetched;
    outcome.DownloadAddress = address;
    outcome.SavePath = savePath;
    outcome.Referer = std::move(referer);
    return outcome;
}

AttemptOutcome Refused(AttemptOutcome::Kind kind) {
    AttemptOutcome outcome;
    outcome.Result = kind;
    return outcome;
}

// What an address of unknown kind is, by the headers of its reply alone; nothing when it
// cannot be reached.
std::optional<HttpReplyHeaders> TryByHeaders(HttpClient& pageClient, const std::string& address,
                                             const std::string& referer) {
    const HeaderStop stop(pageClient, true);
    const std::string ownReferer = std::exchange(pageClient.Request.Referer, referer);
    std::optional<HttpReplyHeaders> reply;
    try {
        DiscardStream nowhere;
        pageClient.Get(address, nowhere);
        reply = pageClient.LastReply();
    } catch (const std::exception&) {
        // An address the page names but no server answers names no video either.
    }
    pageClient.Request.Referer = ownReferer;
    return reply;
}

// The charset a Content-Type names ("text/html; charset=windows-1252"), lower case; or empty.
std::string DeclaredCharset(const std::string& contentType) {
    std::string lower;
    for (char c : contentType)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::size_t key = lower.find("charset=", lower.find(';'));
    if (lower.find(';') == std::string::npos || key == std::string::npos)
        return {};
    std::string value = lower.substr(key + 8);
    value = value.substr(0, value.find(';'));
    std::erase_if(value, [](char c) { return c == '"' || c == '\'' || c == ' ' || c == '\t'; });
    return value;
}

// A page without player arguments: the video it names by the forms of today's web.
AttemptOutcome ReadTodaysPage(HttpClient& pageClient, const std::string& executableDirectory) {
    // Taken now: trying an address by its headers makes another reply the client's last.
    const std::string pageAddress = pageClient.LastReply().FinalAddress;
    const std::string pageCharset = DeclaredCharset(pageClient.LastReply().ContentType);
    const PageVideo video = ReadPageVideo(ReadRawPageFile(PageFile), pageAddress);
    std::string type = video.Type;
    switch (video.What) {
        case PageVideo::None:
            return Refused(AttemptOutcome::NoPlayerArguments);
        case PageVideo::StreamsInPieces:
            return Refused(AttemptOutcome::StreamsInPieces);
        case PageVideo::ToBeTried: {
            const std::optional<HttpReplyHeaders> reply =
                TryByHeaders(pageClient, video.Address, pageAddress);
            const ReplyContent content =
                reply ? ClassifyReply(reply->ContentType, reply->FinalAddress)
                      : ReplyContent::NotVideo;
            if (content == ReplyContent::StreamsInPieces)
                return Refused(AttemptOutcome::StreamsInPieces);
            if (content != ReplyContent::Video)
                return Refused(AttemptOutcome::NoPlayerArguments);
            type = BareMediaType(reply->ContentType);
            break;
        }
        case PageVideo::MediaFile:
            break;
    }
    // The title is in the page's charset; file names are in the system's.
    const std::string title = TitleInSystemCodePage(TextAsUtf8(video.Title, pageCharset));
    const std::string name =
        SafeVideoFileName(title, MediaFileExtension(video.Address, type),
                          LongestVideoFileName(VideosFolder(executableDirectory)));
    return SavedAs(video.Address, name, executableDirectory, pageAddress);
}

}  // namespace

void ConfigurePageClient(HttpClient& client) {
    client.ReadTimeout = PageReadTimeout;
    client.ConnectTimeout = PageConnectTimeout;
    client.TotalTimeout = PageTotalTimeout;
    client.BodyLimit = PageSizeLimit;
    client.HandleRedirects = true;
    client.AllowCookies = true;
    client.Request.UserAgent = ClassicUserAgent;
    client.Request.Accept = "text/html, */*";
    client.Request.ContentType = "text/html";
    client.Request.ContentLength = -1;
}

void EnsureVideosFolder(const std::string& executableDirectory) {
    MakeFolder(VideosFolder(executableDirectory));
}

bool MentionsHttp(const std::string& droppedText) {
    return droppedText.find("http") != std::string::npos;
}

AttemptOutcome FetchWatchPage(HttpClient& pageClient, const std::string& link,
                              const std::string& executableDirectory) {
    std::optional<ReplyContent> notAPage;
    try {
        // A direct link's body is the worker's to fetch, never the window's thread's.
        const HeaderStop stop(pageClient, false);
        TFileStream page(PageFile);
        pageClient.Get(link, page);
        page.Close();
        notAPage = stop.Stopped();
    } catch (const std::exception&) {
        // No page file in the current folder, or no page: the same failure to the user.
        return Refused(AttemptOutcome::FetchFailed);
    }
    if (notAPage == ReplyContent::StreamsInPieces)
        return Refused(AttemptOutcome::StreamsInPieces);
    if (notAPage == ReplyContent::Video) {
        const HttpReplyHeaders& reply = pageClient.LastReply();
        const std::string name =
            DirectLinkFileName(reply.ContentDisposition, reply.FinalAddress, reply.ContentType,
                               LongestVideoFileName(VideosFolder(executableDirectory)));
        return SavedAs(reply.FinalAddress, name, executableDirectory, {});
    }

    std::string pageText;
    try {
        pageText = ReadJoinedPageFile(PageFile);
    } catch (const std::exception&) {
        // An unreadable page has no player arguments either.
    }
    const PlayerArguments args = ScanWatchPage(pageText);
    if (args.Block.empty())
        return ReadTodaysPage(pageClient, executableDirectory);
    // The id names the file, so an id that is no plain file name is as bad as no arguments.
    if (!IsSafeVideoId(args.VideoId))
        return Refused(AttemptOutcome::NoPlayerArguments);
    // Else the worker could not make its file, and the user would be told to check the network.
    return SavedAs(FormDownloadAddress(args), VideoFileName(args.VideoId), executableDirectory, {});
}
