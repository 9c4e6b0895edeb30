// The drop target on the system's own OLE: registered on a real window, fed the system's data
// objects (the clipboard's, as OleGetClipboard gives it), and sending WM_START_DOWNLOAD to a
// real window procedure.

#include <ole2.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draganddropole.h"
#include "sharedstate.h"
#include "windowmessages.h"
#include "windowssuite.h"

using namespace std::string_literals;

namespace {

// One message the main window got. The dropped text is copied on arrival, so a test can tell a
// target that sets DroppedUrl before sending from one that sets it afterwards.
struct Received {
    HWND window;
    UINT message;
    std::string droppedUrl;  // as it was when the message arrived
};
std::vector<Received> received;

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages from WM_USER up are kept, so the system's own, such as those of window
    // creation, do not upset the tests that count on exactly one entry or none.
    if (message >= WM_USER)
        received.push_back({window, message, DroppedUrl});
    return DefWindowProcA(window, message, wParam, lParam);
}

// The program's windows as a drop meets them: the main window and the drop panel inside it.
struct ProgramWindows {
    ProgramWindows() {
        // The window class outlives each ProgramWindows, and registering the same name twice
        // fails, so the static runs this once per process and later tests reuse the class.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = MainWindowProcedure;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "MossgrabSuiteMain";
            return RegisterClassA(&windowClass) != 0;
        }();
        REQUIRE(registered);
        main = CreateWindowExA(0, "MossgrabSuiteMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 826, 592,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        REQUIRE(main);
        panel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 7, 7, 308, 153, main,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        // Both globals outlast a test, so each starts from an empty list and a known text; a
        // refused drop must leave "previous drop" standing.
        received.clear();
        DroppedUrl = "previous drop";
    }
    // Destroys the panel too, as it is a child. The tests declare their target after this object,
    // so the target goes first and can still withdraw from a living panel.
    ~ProgramWindows() { DestroyWindow(main); }
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    HWND main = nullptr;
    HWND panel = nullptr;
};

struct ReleaseObject {
    void operator()(IDataObject* data) const { data->Release(); }
};
using DataObject = std::unique_ptr<IDataObject, ReleaseObject>;

// Puts the bytes on the clipboard under the format, and gives the system's data object over it.
DataObject ClipboardData(HWND owner, UINT format, const std::string& bytes) {
    // The owner matters: EmptyClipboard hands the clipboard to the window that opened it, and
    // SetClipboardData fails when there is no such window.
    REQUIRE(OpenClipboard(owner));
    EmptyClipboard();
    // Exactly the given bytes are stored and no zero is added, so a row that needs a closing zero
    // carries it itself. SetClipboardData wants movable memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    const bool put = SetClipboardData(format, memory) != nullptr;
    // Closed before the result is checked, so that a failure does not leave the clipboard locked
    // for later tests.
    CloseClipboard();
    REQUIRE(put);
    IDataObject* data = nullptr;
    REQUIRE(OleGetClipboard(&data) == S_OK && data);
    return DataObject(data);
}

struct TextRow {
    const char* name;
    std::string bytes;
    std::string expected;
};

class DropTargetTakesClipboardText : public ::testing::TestWithParam<TextRow> {};

TEST_P(DropTargetTakesClipboardText, AsDropped) {
    const TextRow& row = GetParam();
    // The order of the locals is the order of need: RegisterDragDrop wants OLE initialised on the
    // thread and a window that exists. They are torn down in reverse.
    OleSession ole;
    ProgramWindows windows;
    DataObject data = ClipboardData(windows.main, CF_TEXT, row.bytes);
    TDragAndDropOLE target(windows.panel, windows.main);

    // The effect goes in as what the source allows and comes back as the target's answer, so it is
    // set afresh before each call.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.DragEnter(data.get(), MK_LBUTTON, POINTL{20, 20}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target.DragOver(MK_LBUTTON, POINTL{30, 30}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});  // never the source's move
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.Drop(data.get(), 0, POINTL{30, 30}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});

    EXPECT_EQ(DroppedUrl, row.expected);
    // Sent, not posted: the main window has handled it before Drop returned.
    REQUIRE(received.size() == 1);
    EXPECT_TRUE(received[0].window == windows.main);
    EXPECT_EQ(received[0].message, WM_START_DOWNLOAD);
    EXPECT_EQ(received[0].droppedUrl, row.expected);
}

const TextRow textRows[] = {
    {"Link", "http://www.youtube.com/watch?v=abc\0"s, "http://www.youtube.com/watch?v=abc"},
    {"PageTitleTakenAsItIs", "Funny cat video\0"s, "Funny cat video"},
    {"CodePageBytesUnchanged", "http://a/\xe9t\xe9\0"s, "http://a/\xe9t\xe9"},
    {"EndsAtTheFirstZero", "http://a/b\0junk\0"s, "http://a/b"},
};
INSTANTIATE_TEST_SUITE_P(Rows, DropTargetTakesClipboardText, ::testing::ValuesIn(textRows),
                         RowName<TextRow>);

struct EffectRow {
    const char* name;
    // GoogleTest finds this by argument lookup and shows the row's name in its output; otherwise
    // it would print the raw bytes of the struct, pointer included.
    friend void PrintTo(const EffectRow& row, std::ostream* os) { *os << row.name; }
    DWORD allowed;  // what the dragging program allows
    DWORD answer;   // DragEnter's, DragOver's and Drop's
};

class DropTargetAnswers : public ::testing::TestWithParam<EffectRow> {};

// The effect answered is one the dragging program allows: a copy, else a link, else none (and
// then nothing is dropped). Never a move, which would have the source delete its text.
TEST_P(DropTargetAnswers, AnEffectTheSourceAllows) {
    const EffectRow& row = GetParam();
    OleSession ole;
    ProgramWindows windows;
    DataObject data = ClipboardData(windows.main, CF_TEXT, "http://a/b\0"s);
    TDragAndDropOLE target(windows.panel, windows.main);

    // Reset to the allowed set for every call; an answer carried over from the previous call would
    // hide a method that does not narrow the effect itself.
    DWORD effect = row.allowed;
    EXPECT_EQ(target.DragEnter(data.get(), MK_LBUTTON, POINTL{20, 20}, &effect), S_OK);
    EXPECT_EQ(effect, row.answer);
    effect = row.allowed;
    EXPECT_EQ(target.DragOver(MK_LBUTTON, POINTL{30, 30}, &effect), S_OK);
    EXPECT_EQ(effect, row.answer);
    effect = row.allowed;
    // A drop with nothing acceptable still returns S_OK; the refusal shows only in the effect, the
    // absent message and the untouched DroppedUrl.
    EXPECT_EQ(target.Drop(data.get(), 0, POINTL{30, 30}, &effect), S_OK);
    EXPECT_EQ(effect, row.answer);
    EXPECT_EQ(received.size(), row.answer == DROPEFFECT_NONE ? 0u : 1u);
    EXPECT_EQ(DroppedUrl, row.answer == DROPEFFECT_NONE ? "previous drop"s : "http://a/b"s);
}

const EffectRow effectRows[] = {
    {"CopyAndMove", DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
    {"LinkOnly", DROPEFFECT_LINK, DROPEFFECT_LINK},
    {"MoveAndLink", DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
    {"MoveOnly", DROPEFFECT_MOVE, DROPEFFECT_NONE},
};
INSTANTIATE_TEST_SUITE_P(Rows, DropTargetAnswers, ::testing::ValuesIn(effectRows),
                         RowName<EffectRow>);

TEST(DropTarget, RefusesDataWithoutText) {
    OleSession ole;
    ProgramWindows windows;
    const UINT bytesFormat = RegisterClipboardFormatA("Mossgrab suite bytes");
    // A registered format of plain bytes gives the system no text to work from: it derives CF_TEXT
    // from other text formats, not from bytes it does not know.
    DataObject data = ClipboardData(windows.main, bytesFormat, "no text here");
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The data object's own refusal is recorded because DragEnter is expected to pass on that very
    // code, whichever it is.
    const HRESULT offered = data->QueryGetData(&text);
    REQUIRE(FAILED(offered));
    TDragAndDropOLE target(windows.panel, windows.main);

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target.DragEnter(data.get(), MK_LBUTTON, POINTL{}, &effect), offered);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(target.Drop(data.get(), 0, POINTL{}, &effect), E_FAIL);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(DroppedUrl, "previous drop"s);
}

TEST(DropTarget, RegisteredOnThePanelForItsLifetime) {
    OleSession ole;
    ProgramWindows windows;
    {
        TDragAndDropOLE target(windows.panel, windows.main);
        // A window holds one drop target at a time, so this refusal shows that the constructor has
        // already registered the panel.
        EXPECT_EQ(RegisterDragDrop(windows.panel, &target), DRAGDROP_E_ALREADYREGISTERED);
        // The system keeps the target through references of its own.
        EXPECT_TRUE(target.RefCount > 0);
        // The main window has no target yet, so the same object may be registered there too. It is
        // withdrawn by hand before the target ends.
        EXPECT_EQ(RegisterDragDrop(windows.main, &target), S_OK);
        EXPECT_EQ(RevokeDragDrop(windows.main), S_OK);
    }
    // The code tells that the destructor withdrew the registration: S_OK would mean that it was
    // still there.
    EXPECT_EQ(RevokeDragDrop(windows.panel), DRAGDROP_E_NOTREGISTERED);
}

// A registration that failed is known, and not withdrawn: the window's registration may be
// another target's, or OLE may not be there at all.
TEST(DropTarget, KnowsAFailedRegistration) {
    ProgramWindows windows;
    {
        // Made before the OleSession below, so that registration meets a thread without OLE;
        // moving the session up would let it succeed and defeat the check.
        TDragAndDropOLE withoutOle(windows.panel, windows.main);
        EXPECT_TRUE(!withoutOle.Registered());
    }
    OleSession ole;
    REQUIRE(ole.Ok());
    TDragAndDropOLE first(windows.panel, windows.main);
    EXPECT_TRUE(first.Registered());
    {
        // Its constructor meets the panel already taken. What counts is its end at the brace:
        // revoking works by window, so a destructor that revoked regardless would withdraw the
        // first target's registration.
        TDragAndDropOLE second(windows.panel, windows.main);
        EXPECT_EQ(second.RegisterResult, DRAGDROP_E_ALREADYREGISTERED);
    }
    // Still the first one's: it is there to be withdrawn.
    EXPECT_EQ(RevokeDragDrop(windows.panel), S_OK);
    EXPECT_EQ(RegisterDragDrop(windows.panel, &first), S_OK);
}

// While a box of the attempt is open, the target refuses the drop and takes no text.
TEST(DropTarget, RefusedWhileTheAttemptSaysNo) {
    OleSession ole;
    ProgramWindows windows;
    DataObject data = ClipboardData(windows.main, CF_TEXT, "http://a/b\0"s);
    bool accepting = false;
    TDragAndDropOLE target(windows.panel, windows.main, [&] { return accepting; });

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // This refusal is S_OK with no effect, unlike data without text, where DragEnter returns the
    // data object's error.
    EXPECT_EQ(target.DragEnter(data.get(), MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE}) << "DragEnter";
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.DragOver(MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target.Drop(data.get(), 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(DroppedUrl, "previous drop"s);
}

// A data object over another that hands out the text in memory of its own, given back through
// this object, so that the test can see what the target left of the medium.
class WatchedMedium final : public IDataObject {
  public:
    explicit WatchedMedium(IDataObject* inner) : inner_(inner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counts without ever deleting: the object lives on the test's stack, and the count is there
    // to be compared at the end.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // Copies the inner object's block into a new one, which stays readable after the target has
    // released the medium. The original is unlocked and released here, so only the copy is left to
    // the target.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        STGMEDIUM original{};
        const HRESULT result = inner_->GetData(format, &original);
        if (FAILED(result))
            return result;
        const SIZE_T size = GlobalSize(original.hGlobal);
        memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), GlobalLock(original.hGlobal), size);
        GlobalUnlock(original.hGlobal);
        GlobalUnlock(memory);
        ReleaseStgMedium(&original);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With an object here, ReleaseStgMedium calls its Release instead of freeing the memory.
        // The AddRef pays for that call: refs goes from 1 to 2 now and back to 1 when the target
        // gives the medium back.
        medium->pUnkForRelease = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
        return inner_->GetDataHere(format, medium);
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return inner_->QueryGetData(format);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        return inner_->GetCanonicalFormatEtc(in, out);
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        return inner_->SetData(format, medium, release);
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        return inner_->EnumFormatEtc(direction, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                      DWORD* connection) override {
        return inner_->DAdvise(format, flags, sink, connection);
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override {
        return inner_->DUnadvise(connection);
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override {
        return inner_->EnumDAdvise(advises);
    }

    ULONG refs = 1;
    // The last block handed out, null before any GetData. ReleaseStgMedium does not free it, so
    // the test has to.
    HGLOBAL memory = nullptr;

  private:
    IDataObject* inner_;
};

TEST(DropTarget, UnlocksAndHandsBackTheMedium) {
    OleSession ole;
    ProgramWindows windows;
    DataObject clipboard = ClipboardData(windows.main, CF_TEXT, "http://a/b\0"s);
    WatchedMedium data(clipboard.get());
    TDragAndDropOLE target(windows.panel, windows.main);

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target.DragEnter(&data, MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(target.Drop(&data, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(DroppedUrl, "http://a/b"s);
    REQUIRE(data.memory);
    // The low byte of GlobalFlags is the lock count; anything above zero is a GlobalLock without
    // its GlobalUnlock.
    EXPECT_EQ(GlobalFlags(data.memory) & GMEM_LOCKCOUNT, UINT{0});
    EXPECT_EQ(data.refs, ULONG{1});  // ReleaseStgMedium gave the medium back
    GlobalFree(data.memory);
}

// A data object that offers the text only as CF_UNICODETEXT and refuses CF_TEXT with
// DV_E_FORMATETC, as Wine's bridge from X drags does: over the clipboard's, or (without one)
// over text of its own in memory just as long as the text, with no closing zero, which the
// clipboard would not hand over.
class UnicodeTextOnly final : public IDataObject {
  public:
    explicit UnicodeTextOnly(IDataObject* inner, std::wstring own = {})
        : inner_(inner), own_(std::move(own)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed numbers, as nothing counts references here: the object is on the test's stack and must
    // not delete itself.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format->cfFormat != CF_UNICODETEXT)
            return DV_E_FORMATETC;
        if (inner_)
            return inner_->GetData(format, medium);
        const SIZE_T size = own_.size() * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        if (!memory)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(memory), own_.data(), size);
        GlobalUnlock(memory);
        *medium = STGMEDIUM{};
        // pUnkForRelease stays null from the line above, so the memory passes to the caller and
        // ReleaseStgMedium frees it.
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Has to agree with GetData, so that a target asking first and one fetching straight away see
    // the same single format.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (format->cfFormat != CF_UNICODETEXT)
            return DV_E_FORMATETC;
        return inner_ ? inner_->QueryGetData(format) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    IDataObject* inner_;
    std::wstring own_;
};

struct WideTextRow {
    const char* name;
    friend void PrintTo(const WideTextRow& row, std::ostream* os) { *os << row.name; }
    std::wstring text;
    bool closingZero = true;
};

// The expected text, converted by the machine's own ANSI code page, so the accented row does not
// depend on which page that is. The first call only measures. As the length is passed explicitly,
// the size counts no closing zero, and an empty text gives an empty string.
std::string InCodePage(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

class DropTargetTakesUnicodeOnlyText : public ::testing::TestWithParam<WideTextRow> {};

TEST_P(DropTargetTakesUnicodeOnlyText, InTheCodePage) {
    const WideTextRow& row = GetParam();
    OleSession ole;
    ProgramWindows windows;
    const std::wstring withZero = row.text + L'\0';
    // Stays null for a row without closing zero; get() then passes null and UnicodeTextOnly falls
    // back on its own text.
    DataObject clipboard;
    if (row.closingZero)
        clipboard = ClipboardData(windows.main, CF_UNICODETEXT,
                                  std::string(reinterpret_cast<const char*>(withZero.data()),
                                              withZero.size() * sizeof(wchar_t)));
    UnicodeTextOnly data(clipboard.get(), row.closingZero ? std::wstring() : row.text);
    TDragAndDropOLE target(windows.panel, windows.main);

    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target.DragEnter(&data, MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(target.Drop(&data, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(DroppedUrl, InCodePage(row.text));
    REQUIRE(received.size() == 1);
    EXPECT_EQ(received[0].droppedUrl, InCodePage(row.text));
}

// In bytes the four rows without a zero ask for 20, 22, 32 and 108, so they end at different
// distances from the heap's block boundaries.
const WideTextRow wideTextRows[] = {
    {"Link", L"http://www.youtube.com/watch?v=abc"},
    {"AccentedLetters", L"http://a/\u00e9t\u00e9"},
    // The text ends where its memory ends; what lies past it is not text. Of several lengths, so
    // that whatever follows the block in the heap, some row has a reader running on into it.
    {"WithoutClosingZero", L"http://a/b", false},
    {"WithoutClosingZeroOdd", L"http://a/bc", false},
    {"WithoutClosingZeroSixteen", L"http://a/b?v=123", false},
    {"WithoutClosingZeroLong", L"http://www.youtube.com/watch?v=q8GwWm4Jn3E&feature=xyz", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, DropTargetTakesUnicodeOnlyText, ::testing::ValuesIn(wideTextRows),
                         RowName<WideTextRow>);

}  // namespace
