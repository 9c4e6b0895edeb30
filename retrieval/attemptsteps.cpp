#include "attemptsteps.h"

#include "fileplacing.h"
#include "filestream.h"
#include "httpclient.h"
#include "videopaths.h"
#include "watchpage.h"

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
    AttemptOutcome outcome;
    try {
        TFileStream page(PageFile);
        pageClient.Get(link, page);
        page.Close();
    } catch (const std::exception&) {
        // No page file in the current folder, or no page: the same failure to the user.
        outcome.Result = AttemptOutcome::FetchFailed;
        return outcome;
    }

    std::string pageText;
    try {
        pageText = ReadJoinedPageFile(PageFile);
    } catch (const std::exception&) {
        // An unreadable page has no player arguments either.
    }
    const PlayerArguments args = ScanWatchPage(pageText);
    // The id names the file, so an id that is no plain file name is as bad as no arguments.
    if (args.Block.empty() || !IsSafeVideoId(args.VideoId)) {
        outcome.Result = AttemptOutcome::NoPlayerArguments;
        return outcome;
    }
    // Else the worker could not make its file, and the user would be told to check the network.
    const std::string savePath = VideoSavePath(executableDirectory, args.VideoId);
    if (!SavePathFits(savePath)) {
        outcome.Result = AttemptOutcome::SavePathTooLong;
        return outcome;
    }
    outcome.Result = AttemptOutcome::PageFetched;
    outcome.DownloadAddress = FormDownloadAddress(args);
    outcome.SavePath = savePath;
    return outcome;
}
