#include "draganddropole.h"

#include <cstring>

#include "sharedstate.h"
#include "windowmessages.h"

TDragAndDropOLE::TDragAndDropOLE(QWidget* window, SendMessageFunction sendMessage)
    : window_(window), sendMessage_(std::move(sendMessage)) {
    RegisterDragDrop(window_, this);
}

TDragAndDropOLE::~TDragAndDropOLE() {
    RevokeDragDrop(window_);
}

HRESULT TDragAndDropOLE::QueryInterface(const InterfaceId& iid, void** object) {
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
std::uint32_t TDragAndDropOLE::AddRef() {
    return static_cast<std::uint32_t>(++RefCount);
}

std::uint32_t TDragAndDropOLE::Release() {
    return static_cast<std::uint32_t>(--RefCount);
}

HRESULT TDragAndDropOLE::DragEnter(IDataObject* data, std::uint32_t, POINTL,
                                   std::uint32_t* effect) {
    EnterResult = E_FAIL;
    if (!data)
        return E_FAIL;
    TextFormat.cfFormat = CF_TEXT;
    TextFormat.ptd = nullptr;
    TextFormat.dwAspect = DVASPECT_CONTENT;
    TextFormat.lindex = -1;
    TextFormat.tymed = TYMED_HGLOBAL;
    const HRESULT answer = data->QueryGetData(TextFormat);
    EnterResult = answer;
    *effect = Failed(answer) ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return answer;
}

HRESULT TDragAndDropOLE::DragOver(std::uint32_t, POINTL, std::uint32_t* effect) {
    // One attempt at a time: while a download runs, a drop would start a second one.
    if (Downloading)
        *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT TDragAndDropOLE::DragLeave() {
    return S_OK;
}

HRESULT TDragAndDropOLE::Drop(IDataObject* data, std::uint32_t, POINTL, std::uint32_t*) {
    if (Failed(EnterResult) || !data)
        return E_FAIL;
    STGMEDIUM medium;
    const HRESULT result = data->GetData(TextFormat, medium);
    if (Failed(result))
        return result;

    // Unlock and release whatever the attempt does.
    struct MediumGuard {
        STGMEDIUM& medium;
        bool locked = false;
        ~MediumGuard() {
            if (locked)
                medium.hGlobal->Unlock();
            ReleaseStgMedium(medium);
        }
    } guard{medium};

    if (medium.hGlobal) {
        const char* text = medium.hGlobal->Lock();
        guard.locked = true;
        DroppedUrl.assign(text, strnlen(text, medium.hGlobal->Size()));
    } else {
        DroppedUrl.clear();
    }
    sendMessage_(WM_START_DOWNLOAD);
    return result;
}
