// Whatever another program drops on the window becomes DroppedUrl and starts a download at
// once, so the drop target must take exactly the text up to the first zero byte, never read
// past the medium, and hand every medium back however the drop ends.
//
// Input: the bytes of the dropped medium. Each input goes through the drop target several
// ways: a data object offering the bytes as they are (and one that refuses, one that fails,
// one without memory), and the Qt drag data the bytes make as plain text and as a URL.

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "draganddropole.h"
#include "dropbridge.h"
#include "sharedstate.h"
#include "support/fakedataobject.h"
#include "windowmessages.h"

namespace {

// The fuzzed bytes arrive through the tests' data object: its medium is the project's own
// GlobalMemory, so the medium's size is the only bound the target gets.
using BytesDataObject = FakeDataObject;

struct Outcome {
    HRESULT enter = 0, drop = 0;
    DWORD enterEffect = 0;
    std::vector<unsigned> messages;
    std::vector<std::string> urlsAtMessage;
};

// A target on no window, as the constructor allows: registration fails for a null window,
// which keeps Qt's event machinery (and a QApplication) out of the run.
Outcome EnterThenDrop(IDataObject* data) {
    Outcome outcome;
    TDragAndDropOLE target(nullptr, [&outcome](unsigned message) {
        outcome.messages.push_back(message);
        outcome.urlsAtMessage.push_back(DroppedUrl);
    });
    outcome.enterEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    outcome.enter = target.DragEnter(data, 0, {}, &outcome.enterEffect);
    FUZZ_CHECK(target.EnterResult == outcome.enter, "DragEnter forgets its own answer");

    DWORD overEffect = DROPEFFECT_COPY;
    Downloading = true;
    FUZZ_CHECK(target.DragOver(0, {}, &overEffect) == S_OK && overEffect == DROPEFFECT_NONE,
               "a drop is offered during a download");
    Downloading = false;
    overEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    FUZZ_CHECK(target.DragOver(0, {}, &overEffect) == S_OK &&
                   overEffect == (Failed(outcome.enter) ? DROPEFFECT_NONE : DROPEFFECT_COPY),
               "DragOver answers other than a copy of text, or nothing");

    DWORD dropEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    outcome.drop = target.Drop(data, 0, {}, &dropEffect);
    FUZZ_CHECK(dropEffect == DROPEFFECT_COPY || dropEffect == DROPEFFECT_NONE,
               "a drop answers a move");
    FUZZ_CHECK(target.RefCount == 0, "the target keeps references it took");
    return outcome;
}

std::string UpToZero(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

void CheckStarted(const Outcome& outcome, const std::string& expected) {
    FUZZ_CHECK(outcome.messages == std::vector<unsigned>{WM_START_DOWNLOAD},
               "a drop does not start exactly one download");
    FUZZ_CHECK(outcome.urlsAtMessage.front() == expected,
               "the download starts before the text is kept");
    FUZZ_CHECK(DroppedUrl == expected, "DroppedUrl is not the dropped text up to its zero byte");
    FUZZ_CHECK(DroppedUrl.find('\0') == std::string::npos, "DroppedUrl holds a zero byte");
}

void CheckNotStarted(const Outcome& outcome, const char* previous) {
    FUZZ_CHECK(outcome.messages.empty(), "a refused drop starts a download");
    FUZZ_CHECK(DroppedUrl == previous, "a refused drop changes DroppedUrl");
}

void CheckMediumHandedBack(const BytesDataObject& data) {
    FUZZ_CHECK(data.Memory().LockCount() == 0, "the medium stays locked");
    FUZZ_CHECK(data.refs == 1, "the medium is not handed back exactly once");
}

void FakeObjectDrops(const std::string& bytes) {
    const char* previous = "previous drop";

    {  // The ordinary drop.
        DroppedUrl = previous;
        BytesDataObject data(S_OK, S_OK, bytes, true);
        const Outcome outcome = EnterThenDrop(&data);
        FUZZ_CHECK(outcome.enter == S_OK && outcome.enterEffect == DROPEFFECT_COPY,
                   "offered text is not taken as a copy");
        FUZZ_CHECK(data.lastFormat.cfFormat == CF_TEXT && data.lastFormat.ptd == nullptr &&
                       data.lastFormat.dwAspect == DVASPECT_CONTENT &&
                       data.lastFormat.lindex == -1 && data.lastFormat.tymed == TYMED_HGLOBAL,
                   "the target asks for something other than plain text in memory");
        FUZZ_CHECK(outcome.drop == S_OK && data.gets == 1, "the text is not fetched once");
        CheckStarted(outcome, UpToZero(bytes));
        CheckMediumHandedBack(data);
    }
    {  // No text on offer: nothing may be fetched.
        DroppedUrl = previous;
        BytesDataObject data(DV_E_FORMATETC, S_OK, bytes, true);
        const Outcome outcome = EnterThenDrop(&data);
        FUZZ_CHECK(outcome.enter == DV_E_FORMATETC && outcome.enterEffect == DROPEFFECT_NONE,
                   "a drag without text is accepted");
        FUZZ_CHECK(outcome.drop == E_FAIL && data.gets == 0, "data is fetched after a refusal");
        CheckNotStarted(outcome, previous);
        CheckMediumHandedBack(data);
    }
    {  // Text on offer, but fetching it fails.
        DroppedUrl = previous;
        BytesDataObject data(S_OK, E_FAIL, bytes, true);
        const Outcome outcome = EnterThenDrop(&data);
        FUZZ_CHECK(outcome.drop == E_FAIL, "a failed fetch is not passed on");
        CheckNotStarted(outcome, previous);
        CheckMediumHandedBack(data);
    }
    {  // A medium without memory counts as an empty text.
        DroppedUrl = previous;
        BytesDataObject data(S_OK, S_OK, bytes, false);
        const Outcome outcome = EnterThenDrop(&data);
        FUZZ_CHECK(outcome.drop == S_OK, "a medium without memory fails the drop");
        CheckStarted(outcome, "");
        CheckMediumHandedBack(data);
    }
    {  // A drop whose last DragEnter had no data object must not use the earlier format check.
        DroppedUrl = previous;
        BytesDataObject data(S_OK, S_OK, bytes, true);
        std::vector<unsigned> messages;
        TDragAndDropOLE target(nullptr,
                               [&messages](unsigned message) { messages.push_back(message); });
        DWORD effect = DROPEFFECT_COPY;
        FUZZ_CHECK(target.DragEnter(&data, 0, {}, &effect) == S_OK, "text is refused");
        FUZZ_CHECK(target.DragEnter(nullptr, 0, {}, &effect) == E_FAIL, "no data is accepted");
        FUZZ_CHECK(target.Drop(&data, 0, {}, &effect) == E_FAIL && messages.empty() &&
                       DroppedUrl == previous && data.gets == 0,
                   "a drop goes through on a stale format check");
        CheckMediumHandedBack(data);
    }
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        std::uint32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The real data object over a Qt drag, all the way to DroppedUrl.
Outcome MimeDrop(const QMimeData& mime) {
    auto* data = new MimeDataObject(&mime);
    Outcome outcome = EnterThenDrop(data);
    // The data object frees itself on its last release; ASan reports a double free or leak.
    FUZZ_CHECK(data->Release() == 0, "the target keeps a reference to the data object");
    return outcome;
}

void CheckMimeDrop(const QMimeData& mime, bool offered) {
    DroppedUrl = "previous drop";
    const std::string expected = UpToZero(DragText(&mime).toLocal8Bit().toStdString());
    const Outcome outcome = MimeDrop(mime);
    if (!offered) {
        FUZZ_CHECK(Failed(outcome.enter) && outcome.enterEffect == DROPEFFECT_NONE,
                   "a drag without text or URL is accepted");
        CheckNotStarted(outcome, "previous drop");
        return;
    }
    FUZZ_CHECK(outcome.enter == S_OK && outcome.drop == S_OK, "a drag with text is refused");
    CheckStarted(outcome, expected);
}

void QtDrops(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));

    {  // Plain text, as an editor or terminal drags it.
        QMimeData mime;
        mime.setText(text);
        CheckMimeDrop(mime, true);
        // Qt keeps the text as UTF-16 and gives it back in the local 8-bit encoding, UTF-8
        // here; well-formed text must come through unchanged. QString::fromUtf8 above drops a
        // leading byte order mark, which is this harness's doing, not the drop target's.
        if (IsValidUtf8(bytes) && bytes.compare(0, 3, "\xef\xbb\xbf") != 0 &&
            QString::fromLocal8Bit("\xc3\xa9") == QStringLiteral("\u00e9"))
            FUZZ_CHECK(DroppedUrl == UpToZero(bytes), "dropped UTF-8 text is altered");
    }
    {  // A link, as a browser drags it: the URL wins over the text beside it.
        QMimeData mime;
        mime.setText(QStringLiteral("the page title"));
        mime.setUrls({QUrl(text)});
        CheckMimeDrop(mime, true);
        FUZZ_CHECK(DroppedUrl.find("the page title") == std::string::npos ||
                       bytes.find("the page title") != std::string::npos,
                   "the title beside a URL is taken instead of the URL");
        // A fully encoded URL is plain printable ASCII, which is what reaches the HTTP client.
        for (unsigned char c : DroppedUrl)
            FUZZ_CHECK(c > 0x20 && c < 0x7f, "a dropped URL keeps a blank, control or 8-bit byte");
    }
    {  // Neither text nor URL.
        QMimeData mime;
        mime.setData(QStringLiteral("application/octet-stream"),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        CheckMimeDrop(mime, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FakeObjectDrops(bytes);
    QtDrops(bytes);
    Downloading = false;
    return 0;
}
