#include "addressresolve.h"
#include "addressscheme.h"
#include "httpclient.h"

#include <utility>

void HttpClient::Follow(const std::string& url,
                        const std::function<Reply(const std::string&)>& request) {
    connected_.store(true);
    lastReply_ = HttpReplyHeaders{};
    try {
        // Redirects are followed here rather than inside libcurl or WinHTTP, so that every hop
        // gets the same checks as the first address (no file:// or other scheme), the same
        // time-outs and the same count, and its Location leads to the same address on either.
        std::string address = url;
        for (int hop = 0;; ++hop) {
            const Reply reply = request(address);
            if (HandleRedirects && IsRedirectStatus(reply.status)) {
                if (hop >= RedirectMaximum)
                    throw HttpError("too many redirects");
                if (!reply.location)
                    throw HttpError("a redirect without a Location");
                address = ResolveReference(address, *reply.location);
                if (const char* refusal = AddressRefusal(address))
                    throw HttpError(std::string("redirected: ") + refusal);
                continue;
            }
            if (reply.status < 200 || reply.status > 299)
                throw HttpError("HTTP status " + std::to_string(reply.status));
            break;
        }
    } catch (const HttpError&) {
        connected_.store(false);
        if (disconnectRequested_.exchange(false))
            throw HttpError("disconnected");
        throw;
    }
    connected_.store(false);
    // A Disconnect after the last byte is too late to matter.
    disconnectRequested_.store(false);
}

bool HttpClient::TakeReplyHeaders(HttpReplyHeaders headers) {
    lastReply_ = std::move(headers);
    if (!OnReplyHeaders)
        return true;
    // Whatever the caller's look fails with fails the Get the way everything else does.
    try {
        return OnReplyHeaders(lastReply_);
    } catch (const HttpError&) {
        throw;
    } catch (const std::exception& e) {
        throw HttpError(e.what());
    }
}
