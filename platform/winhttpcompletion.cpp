#include "winhttpcompletion.h"

#include <atomic>
#include <cassert>

namespace {

// How deep the client's callbacks are nested on this thread, and the deepest seen anywhere.
thread_local int nesting = 0;
std::atomic<int> deepest{0};

}  // namespace

int DeepestCallbackNesting() {
    return deepest.load();
}

void Completion::SetDeadline(ULONGLONG deadline) {
    Lock();
    deadline_ = deadline;
    Unlock();
}

bool Completion::PastDeadline() {
    Lock();
    const bool past = pastDeadline_;
    Unlock();
    return past;
}

DWORD Completion::TimeLeft() {
    if (deadline_ == 0)
        return INFINITE;
    const ULONGLONG now = GetTickCount64();
    if (now < deadline_)
        return static_cast<DWORD>(deadline_ - now);
    pastDeadline_ = true;
    stopped_ = true;
    return 0;
}

bool Completion::Await() {
    Lock();
    while (!completed_ && !stopped_) {
        const DWORD left = TimeLeft();
        if (left == 0)
            break;
        SleepConditionVariableSRW(&changed_, &lock_, left, 0);
    }
    const bool done = completed_;
    completed_ = false;
    Unlock();
    return done;
}

void Completion::Stop() {
    Lock();
    stopped_ = true;
    Wake();
    Unlock();
}

DWORD Completion::Error() {
    Lock();
    const DWORD error = error_;
    Unlock();
    return error;
}

void Completion::StartReading(HINTERNET request, std::uint64_t limit) {
    Lock();
    request_ = request;
    limit_ = limit;
    Unlock();
}

Completion::Taken Completion::TakeBlock(std::vector<char>& taken) {
    Lock();
    for (;;) {
        if (TimeLeft() == 0 || stopped_ || error_ != 0)
            break;
        if (!reading_ && (paused_ || ended_))
            break;
        if (!SleepConditionVariableSRW(&changed_, &lock_, ReadTakeInterval, 0) && !reading_ &&
            filled_ > 0)
            break;  // bytes have waited long enough
    }
    Taken result;
    result.stopped = stopped_;
    result.error = error_;
    result.count = filled_;
    result.resume = paused_;
    result.ended = ended_;
    if (!stopped_ && error_ == 0) {
        // The callbacks go on into the other block while this one is handed on.
        assert(!reading_ && "a block is swapped while a read fills it");
        block_.swap(taken);
        filled_ = 0;
        paused_ = false;
    }
    Unlock();
    return result;
}

void Completion::AwaitCallbacksBeforeClosing() {
    Lock();
    closing_ = true;
    while (callbacksRunning_ > 0)
        SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    assert(!driving_ && "a callback still calls on a request about to be closed");
    Unlock();
}

void CALLBACK Completion::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                   DWORD length) {
    auto* completion = reinterpret_cast<Completion*>(context);
    if (!completion)
        return;  // the session's and the connections' own notices
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        delete completion;
        return;
    }
    const int depth = ++nesting;
    for (int seen = deepest.load(); depth > seen && !deepest.compare_exchange_weak(seen, depth);) {
    }
    completion->OnNotice(status, info, length);
    --nesting;
}

void Completion::OnNotice(DWORD status, void* info, DWORD length) {
    Lock();
    ++callbacksRunning_;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            completed_ = true;
            Wake();
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            OnDataAvailable(*static_cast<DWORD*>(info));
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            OnReadComplete(length);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            OnError(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
            break;
        default:
            break;
    }
    if (--callbacksRunning_ == 0 && closing_)
        Wake();
    Unlock();
}

void Completion::OnDataAvailable(DWORD available) {
    if (available == 0) {
        ended_ = true;
        Wake();
        return;
    }
    const DWORD room = static_cast<DWORD>(block_.size()) - filled_;
    assert(room > 0 && "asked for more while the block is full");
    wanted_ = available < room ? available : room;
    if (limit_ > 0 && limit_ - read_ < wanted_)
        wanted_ = static_cast<DWORD>(limit_ - read_);
    reading_ = true;
    next_ = Call::Read;
    Drive();
}

void Completion::OnReadComplete(DWORD count) {
    reading_ = false;
    filled_ += count;
    read_ += count;
    if (count == 0 || (limit_ > 0 && read_ >= limit_)) {
        ended_ = true;
        Wake();
    } else if (filled_ == block_.size()) {
        paused_ = true;
        Wake();
    } else if (!stopped_) {
        next_ = Call::QueryData;
        Drive();
    }
}

void Completion::OnError(DWORD failure) {
    reading_ = false;
    if (error_ == 0)
        error_ = failure;
    completed_ = true;
    Wake();
}

// Makes the calls the callbacks ask for, one after the other, from the callback that made the
// first: a call completing at once calls back inside it, and that callback only names the next
// call and returns. Under lock on entry and on return; released during each call.
void Completion::Drive() {
    if (driving_)
        return;  // the callback making the calls makes this one once its own call returns
    driving_ = true;
    while (next_ != Call::None && !closing_ && error_ == 0) {
        const Call call = next_;
        next_ = Call::None;
        // No swap moves the block while the read is asked for (reading_ is set).
        char* const into = block_.data() + filled_;
        const DWORD size = wanted_;
        Unlock();
        const bool ok = call == Call::Read ? WinHttpReadData(request_, into, size, nullptr) != FALSE
                                           : WinHttpQueryDataAvailable(request_, nullptr) != FALSE;
        const DWORD failure = ok ? 0 : GetLastError();
        Lock();
        if (!ok && error_ == 0) {
            error_ = failure;
            reading_ = false;
            Wake();
        }
    }
    next_ = Call::None;
    driving_ = false;
}
