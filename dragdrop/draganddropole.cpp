#include "draganddropole.h"

#include <cstring>

#include "sharedstate.h"
#include "windowmessages.h"

#ifdef _WIN32

TDragAndDropOLE::TDragAndDropOLE(HWND window, HWND mainWindow)
    : window_(window), mainWindow_(mainWindow) {
    RegisterDragDrop(window_, this);
}

void TDragAndDropOLE::SendStartDownload() {
    SendMessageA(mainWindow_, WM_START_DOWNLOAD, 0, 0);
}

#else

TDragAndDropOLE::TDragAndDropOLE(QWidget* window, SendMessageFunction sendMessage)
    : window_(window), sendMessage_(std::move(sendMessage)) {
    RegisterDragDrop(window_, this);
}

void TDragAndDropOLE::SendStartDownload() {
    sendMessage_(WM_START_DOWNLOAD);
}

#endif

TDragAndDropOLE::~TDragAndDropOLE() {
    RevokeDragDrop(window_);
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
    const HRESULT answer = data->QueryGetData(&TextFormat);
    EnterResult = answer;
    *effect = Failed(answer) ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return answer;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::DragOver(DWORD, POINTL, DWORD* effect) {
    // One attempt at a time: while a download runs, a drop would start a second one.
    if (Downloading)
        *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::DragLeave() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDragAndDropOLE::Drop(IDataObject* data, DWORD, POINTL, DWORD*) {
    if (Failed(EnterResult) || !data)
        return E_FAIL;
    STGMEDIUM medium{};
    const HRESULT result = data->GetData(&TextFormat, &medium);
    if (Failed(result))
        return result;

    // Unlock and release whatever the attempt does.
    struct MediumGuard {
        STGMEDIUM& medium;
        const char* text;
        ~MediumGuard() {
            if (text)
                GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
    } guard{medium, static_cast<const char*>(GlobalLock(medium.hGlobal))};

    // Memory that cannot be locked (or none at all) holds no text.
    if (guard.text) {
        DroppedUrl.assign(guard.text, strnlen(guard.text, GlobalSize(medium.hGlobal)));
    } else {
        DroppedUrl.clear();
    }
    SendStartDownload();
    return result;
}
