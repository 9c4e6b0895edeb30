#include "getpage.h"

#include <memory>
#include <system_error>
#include <thread>

#include "fileplacing.h"
#include "filestream.h"
#include "httpclient.h"
#include "proxylist.h"
#include "sharedstate.h"
#include "videopaths.h"
#include "watchpage.h"
#include "windowmessages.h"

std::atomic<int> TGetPage::running_{0};

TGetPage::TGetPage(std::string url, std::string saveFile, std::shared_ptr<TGetPageSink> sink,
                   int readTimeout, std::chrono::milliseconds placingPatience)
    : URL(std::move(url)),
      SaveFile(std::move(saveFile)),
      sink_(std::move(sink)),
      readTimeout_(readTimeout),
      placingPatience_(placingPatience) {}

void TGetPage::Resume() {
    // Counted from here, so that an exit right after Resume already knows of the run.
    ++running_;
    try {
        std::thread([self = shared_from_this()]() mutable {
            self->Execute();
            // The run lets go of the object before it stops counting: once the count is 0, no
            // worker touches anything of the program's.
            self.reset();
            --running_;
        }).detach();
    } catch (const std::system_error&) {
        --running_;
        if (sink_)
            sink_->Posted(WM_DOWNLOAD_FAILED);
    }
}

void TGetPage::Execute() {
    if (StopPressed.load()) {
        if (sink_)
            sink_->Posted(WM_DOWNLOAD_FAILED);
        return;
    }
    FURL = URL;
    FSaveFile = SaveFile;
    Download();
    if (sink_ && NotPlaced)
        sink_->Kept(KeptFile, KeptWhy);
    if (sink_)
        sink_->Posted(Success     ? WM_DOWNLOAD_DONE
                      : NotPlaced ? WM_DOWNLOAD_NOT_PLACED
                                  : WM_DOWNLOAD_FAILED);
}

std::string TGetPage::ScratchFile(const std::string& saveFile, int number) {
    if (number <= 1)
        return saveFile + DownloadSuffix;
    return saveFile + "." + std::to_string(number) + DownloadSuffix;
}

namespace {

// A scratch file of the worker's own, made by this call: nobody else's file is ever opened.
// Null when none can be made; name is then undefined.
std::unique_ptr<TFileStream> CreateScratchFile(const std::string& saveFile, std::string& name) {
    for (int number = 1; number <= TGetPage::ScratchNames; ++number) {
        name = TGetPage::ScratchFile(saveFile, number);
        try {
            return std::make_unique<TFileStream>(name, TFileStream::NewFile);
        } catch (const TFileStream::NameTaken&) {
            continue;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

void TGetPage::Download() {
    Success = false;
    NotPlaced = false;
    KeptFile.clear();
    if (StopPressed.load())
        return;
    Success = true;

    std::string tempFile;
    std::unique_ptr<TFileStream> stream = CreateScratchFile(FSaveFile, tempFile);
    if (!stream) {
        Success = false;
        return;
    }

    try {
        auto client = std::make_unique<HttpClient>();
        {
            std::lock_guard lock(httpLock_);
            HTTP = client.get();
        }
        // A Stop that came before HTTP was set found no client to disconnect.
        if (StopPressed.load())
            client->Disconnect();
        try {
            std::string host;
            int port = 0;
            GetProxyFor("http", host, port);
            if (port != 0) {
                client->ProxyParams.ProxyServer = host;
                client->ProxyParams.ProxyPort = port;
            }
            client->ReadTimeout = readTimeout_;
            client->Request.UserAgent = ClassicUserAgent;
            client->Request.Referer = Referer;
            client->HandleRedirects = true;
            client->OnWorkBegin = [this](std::int64_t expected) { DoWorkBegin(expected); };
            client->OnWork = [this](std::int64_t count) { DoWork(count); };
            client->Get(FURL, *stream);
        } catch (const std::exception&) {
            Success = false;
        }
        std::lock_guard lock(httpLock_);
        HTTP = nullptr;
    } catch (const std::exception&) {
        Success = false;  // no client could be made
    }
    // A reply without a single byte (an empty 200, a 204, a close before the body) is no video:
    // putting it in place would replace an earlier copy with nothing.
    if (stream->Size() == 0)
        Success = false;

    try {
        stream->Close();
    } catch (const std::exception&) {
        Success = false;  // the last bytes never reached the disk
    }
    stream.reset();

    // Placing replaces the old video in one step: it is either the old file or the complete
    // new one, never a half-copied mix. While another program holds either file, it is tried
    // again for a while; a Stop meanwhile ends the waiting.
    if (Success) {
        const Placing placed =
            PlaceFile(tempFile, FSaveFile, placingPatience_, [] { return StopPressed.load(); });
        Success = placed == Placing::Placed;
        // Its name is free again, and may already be another worker's scratch file.
        if (Success)
            return;
        // The complete video is never thrown away for want of a free name, nor for a Stop that
        // came once every byte had arrived: it stays as the scratch file, and the user, unless
        // they stopped it, is told where.
        if (placed == Placing::Held || placed == Placing::ReadOnly) {
            NotPlaced = true;
            KeptFile = tempFile;
            KeptWhy = placed == Placing::ReadOnly ? KeptBecause::ReadOnly : KeptBecause::Held;
            return;
        }
    }
    // A virus scanner that opened the fresh file may still hold it for a moment; the partial
    // file goes all the same, whether or not a Stop ended the transfer.
    RemoveFile(tempFile, PartialFilePatience);
}

void TGetPage::DisconnectClient() {
    std::lock_guard lock(httpLock_);
    if (HTTP)
        HTTP->Disconnect();
}

void TGetPage::DoWorkBegin(std::int64_t expected) {
    WorkMax = expected;
}

void TGetPage::DoWork(std::int64_t count) {
    if (WorkMax <= 0)
        return;
    int percent = static_cast<int>(count * 100 / WorkMax);
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    if (sink_)
        sink_->Progress(percent);
}

std::string TGetPage::GetProxy() {
    return SystemProxyList();
}

void TGetPage::GetProxyFor(const std::string& scheme, std::string& host, int& port) {
    SystemProxyFor(scheme, host, port);
}
