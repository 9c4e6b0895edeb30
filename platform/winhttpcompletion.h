#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <vector>

// What WinHTTP's callbacks fill in for one request of the WinHTTP client, and the callbacks
// themselves. WinHTTP is driven asynchronously although a Get blocks: each call is started, then
// the Get waits for its completion or for Disconnect, whichever comes first. A synchronous call
// cannot be woken reliably (closing its handle from another thread does not end a wait for data
// everywhere), and this way only the Get's own thread ever closes a handle.
//
// The waits are a condition variable's, not events': WinHTTP hands a body on in pieces of its
// own receive buffer (8 KiB under Wine), so a video is tens of thousands of calls, most of which
// complete at once on the calling thread. An event costs a round trip to the system (under Wine,
// to the wineserver) for each signal and each wait; a condition variable only when a thread
// really sleeps.
//
// A Completion belongs to its request's handle: the handle's closing notice, the last one, frees
// it. So a Get that stops waiting (on Disconnect) can return at once, while a call that the
// system still finishes writes into memory of its own.
//
// The body is read by the callbacks: each piece WinHTTP says has arrived is read at once, into a
// block, and the next is asked for, without the Get. The Get's thread only wakes to take the
// block when it is full, at the end, or after ReadTakeInterval with bytes in it, so that a slow
// server shows its progress and the bytes before a silence are handed on. Only what has arrived
// is ever read: a read of more waits until all of it is there.
//
// The client's invariants, asserted where they could be broken:
//  1. No block is swapped while a read is filling it: the Get takes the block only while no
//     read is under way (TakeBlock).
//  2. Every callback on a request has returned before the request is closed, and none makes a
//     call on it from then on: the handle's value may come back for another request at once
//     (AwaitCallbacksBeforeClosing).
//  3. The callbacks nest at most two deep, however small the pieces: a call that completes at
//     once calls back into us inside the call, and each callback that made the next call from
//     there would nest once more per piece until the block is full (Drive).

// The body is handed on in blocks of up to this much.
constexpr DWORD ReadBlockSize = 256 * 1024;
// The longest a block's bytes wait before they are handed on, when the server is slow or silent.
constexpr DWORD ReadTakeInterval = 50;

class Completion {
  public:
    // The GetTickCount64 by which the whole Get must end (0: none): past it, every wait ends
    // as a Disconnect ends it, and PastDeadline says why.
    void SetDeadline(ULONGLONG deadline);
    bool PastDeadline();

    // Waits for the call under way (sending, the headers) to complete; false when Disconnect
    // or the deadline came first.
    bool Await();
    void Stop();  // Disconnect came: wakes the Get from any wait
    DWORD Error();

    // The body's reading, on the Get's thread: from here on the callbacks read into the block,
    // no more than limit bytes in all (0: the whole body); with the limit read the body is over.
    void StartReading(HINTERNET request, std::uint64_t limit);
    // What the Get takes from the callbacks.
    struct Taken {
        bool stopped = false;
        DWORD error = 0;
        DWORD count = 0;      // bytes of the block handed on
        bool resume = false;  // the block was full: the Get asks for the next piece
        bool ended = false;   // the body is over
    };
    // Waits until the block is full, the body ends, an error, Disconnect or the deadline comes,
    // or bytes have waited ReadTakeInterval; then swaps the block for taken (unless stopped or
    // failed).
    Taken TakeBlock(std::vector<char>& taken);

    // Before its request is closed: no callback calls on it any more, and none is running.
    void AwaitCallbacksBeforeClosing();

    // WinHTTP's status callback for every handle of the client's sessions.
    static void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                  DWORD length);

  private:
    enum class Call { None, QueryData, Read };

    void Lock() { AcquireSRWLockExclusive(&lock_); }
    void Unlock() { ReleaseSRWLockExclusive(&lock_); }
    // The Get is woken under the lock: it cannot go on, and close the handle that frees this,
    // before the wake-up is done.
    void Wake() { WakeAllConditionVariable(&changed_); }
    // Past the deadline the Get stops as on Disconnect; the milliseconds left otherwise.
    DWORD TimeLeft();

    // The handlers run under lock.
    void OnNotice(DWORD status, void* info, DWORD length);
    void OnDataAvailable(DWORD available);
    void OnReadComplete(DWORD count);
    void OnError(DWORD failure);
    void Drive();

    // Everything below is under lock. changed_ wakes the Get.
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    bool completed_ = false;  // the call under way completed (before the body)
    bool stopped_ = false;    // Disconnect came, or the deadline
    ULONGLONG deadline_ = 0;
    bool pastDeadline_ = false;
    DWORD error_ = 0;

    HINTERNET request_ = nullptr;
    std::vector<char> block_ = std::vector<char>(ReadBlockSize);
    DWORD filled_ = 0;         // bytes of block_ read so far
    std::uint64_t limit_ = 0;  // of the whole body; 0: none
    std::uint64_t read_ = 0;   // of the whole body
    bool reading_ = false;     // a read into block_ is asked for or under way
    bool paused_ = false;      // block_ is full: the Get asks for more once it has taken it
    bool ended_ = false;       // the body is over
    bool closing_ = false;     // the Get is about to close the request: no more calls
    Call next_ = Call::None;   // the call the callbacks are to make next
    DWORD wanted_ = 0;         // the size of the next read
    bool driving_ = false;     // a callback is making the calls (Drive)
    int callbacksRunning_ = 0;
};

// The deepest the client's callbacks have nested on one thread since the process began.
int DeepestCallbackNesting();
