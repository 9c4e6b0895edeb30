#include "draganddropole.h"

#include <cstring>
#include <string>
#include <utility>

#include "sharedstate.h"
#include "windowmessages.h"

#ifdef _WIN32

#include <cwchar>

namespace {

// Wine's bridge from X drags offers a dragged text only as CF_UNICODETEXT, as some Windows
// programs do: then that is what is asked for, and the drop converts it to the system code
// page, in which the program keeps its text.
HRESULT QueryText(IDataObject* data, FORMATETC& format) {
    const HRESULT answer = data->QueryGetData(&format);
    if (!Failed(answer))
        return answer;
    FORMATETC unicode = format;
    unicode.cfFormat = CF_UNICODETEXT;
    if (Failed(data->QueryGetData(&unicode)))
        return answer;
    format = unicode;
    return S_OK;
}

std::string TextOf(const FORMATETC& format, const void* bytes, SIZE_T size) {
    if (format.cfFormat != CF_UNICODETEXT)
        return std::string(static_cast<const char*>(bytes),
                           strnlen(static_cast<const char*>(bytes), size));
    const auto* wide = static_cast<const wchar_t*>(bytes);
    const int length = static_cast<int>(wcsnlen(wide, size / sizeof(wchar_t)));
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, length, text.data(), needed, nullptr, nullptr);
    return text;
}

}  // namespace

TDragAndDropOLE::TDragAndDropOLE(HWND window, HWND mainWindow, AcceptsDropFunction acceptsDrop)
    : window_(window), mainWindow_(mainWindow), acceptsDrop_(std::move(acceptsDrop)) {
    RegisterResult = RegisterDragDrop(window_, this);
}

void TDragAndDropOLE::SendStartDownload() {
    SendMessageA(mainWindow_, WM_START_DOWNLOAD, 0, 0);
}

#else

namespace {

HRESULT QueryText(IDataObject* data, FORMATETC& format) {
    return data->QueryGetData(&format);
}

std::string TextOf(const FORMATETC&, const void* bytes, std::size_t size) {
    return std::string(static_cast<const char*>(bytes),
                       strnlen(static_cast<const char*>(bytes), size));
}

}  // namespace

TDragAndDropOLE::TDragAndDropOLE(HWND window, SendMessageFunction sendMessage,
                                 AcceptsDropFunction acceptsDrop)
    : window_(window), sendMessage_(std::move(sendMessage)), acceptsDrop_(std::move(acceptsDrop)) {
    RegisterResult = RegisterDragDrop(window_, this);
}

void TDragAndDropOLE::SendStartDownload() {
    sendMessage_(WM_START_DOWNLOAD);
}

#endif

namespace {

// The effect answered out of those the dragging program allows: a copy where it may, else a
// link (the text stays the source's either way), else none. Never a move: that tells the
// source to delete its text.
DWORD EffectAllowedBy(DWORD allowed) {
    if (allowed & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

}  // namespace

TDragAndDropOLE::~TDragAndDropOLE() {
    // What failed to register is not ours to withdraw: it may be another target's.
    if (Registered())
        RevokeDragDrop(window_);
}

bool TDragAndDropOLE::Refused() const {
    // One attempt at a time: a drop during one, or while one of its boxes is open, would
    // start a second attempt inside the first.
    return Downloading || (acceptsDrop_ && !acceptsDrop_());
}

DWORD TDragAndDropOLE::EffectShown(DWORD allowed) const {
    return Refused() || Failed(EnterResult) ? DROPEFFECT_NONE : EffectAllowedBy(allowed);
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The window owns this object, so the count is kept for the interface's sake only and never
// ends the object's life.
ULONG STDMETHODCALLTYPE TDragAndDropOLE::AddRef() {
    return static_cast<ULONG>(++RefCount);
}

ULONG STDMETHODCALLTYPE TDragAndDropOLE::Release() {
    return static_cast<ULONG>(--RefCount);
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::DragEnter(IDataObject* data, DWORD, POINTL,
                                                     DWORD* effect) {
    EnterResult = E_FAIL;
    if (!data)
        return E_FAIL;
    TextFormat.cfFormat = CF_TEXT;
    TextFormat.ptd = nullptr;
    TextFormat.dwAspect = DVASPECT_CONTENT;
    TextFormat.lindex = -1;
    TextFormat.tymed = TYMED_HGLOBAL;
    EnterResult = QueryText(data, TextFormat);
    // The cursor says "no" from the first moment a drop would be refused, not only once the
    // mouse moves.
    *effect = EffectShown(*effect);
    return EnterResult;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::DragOver(DWORD, POINTL, DWORD* effect) {
    *effect = EffectShown(*effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::DragLeave() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    const DWORD answer = EffectAllowedBy(*effect);
    *effect = DROPEFFECT_NONE;
    if (Failed(EnterResult) || !data)
        return E_FAIL;
    if (Refused() || answer == DROPEFFECT_NONE)
        return S_OK;  // taken and let go: nothing is copied
    STGMEDIUM medium{};
    const HRESULT result = data->GetData(&TextFormat, &medium);
    if (Failed(result))
        return result;

    // Unlock and release whatever the attempt does.
    struct MediumGuard {
        STGMEDIUM& medium;
        const char* text = nullptr;
        ~MediumGuard() {
            if (text)
                GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
    } guard{medium};

    // A source may answer with another medium than the one asked for; only global memory is
    // read as memory.
    if (medium.tymed != TYMED_HGLOBAL)
        return DV_E_TYMED;
    guard.text = static_cast<const char*>(GlobalLock(medium.hGlobal));

    // Memory that cannot be locked (or none at all) holds no text.
    if (guard.text) {
        DroppedUrl = TextOf(TextFormat, guard.text, GlobalSize(medium.hGlobal));
    } else {
        DroppedUrl.clear();
    }
    *effect = answer;
    SendStartDownload();
    return result;
}
