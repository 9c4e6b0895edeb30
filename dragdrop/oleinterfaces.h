#pragma once

// The system's drag-and-drop interfaces: the real OLE ones on Windows; elsewhere our own small
// stand-ins with the same names and call shapes, so that TDragAndDropOLE is one piece of code
// over either. Off Windows a window's toolkit delivers the real drag events: the window gives
// a DropWindow, which turns them into calls on these interfaces.

#ifdef _WIN32

#include <windows.h>
// After <windows.h>: OleInitialize, RegisterDragDrop, IDropTarget, IDataObject, ReleaseStgMedium.
#include <ole2.h>

#else

#include <cstddef>
#include <cstdint>
#include <string>

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using CLIPFORMAT = std::uint16_t;
// The system's COM calling convention; the compiler's own one here.
#define STDMETHODCALLTYPE

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2, Data3;
    std::uint8_t Data4[8];
    bool operator==(const GUID&) const = default;
};
using IID = GUID;
using REFIID = const IID&;
constexpr IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IDropTarget = {0x00000122, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr CLIPFORMAT CF_TEXT = 1;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;

// A request for data: format, target device, aspect, index, medium.
struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = 0;
    LONG lindex = 0;
    DWORD tymed = 0;
};

// A block of memory handed over with the data; read it between GlobalLock and GlobalUnlock.
class GlobalMemory {
  public:
    explicit GlobalMemory(std::string bytes) : bytes_(std::move(bytes)) {}
    char* Lock() {
        ++locks_;
        return bytes_.data();
    }
    void Unlock() { --locks_; }
    std::size_t Size() const { return bytes_.size(); }
    int LockCount() const { return locks_; }

  private:
    std::string bytes_;
    int locks_ = 0;
};
using HGLOBAL = GlobalMemory*;
inline void* GlobalLock(HGLOBAL memory) {
    return memory ? memory->Lock() : nullptr;
}
// True while the memory is still locked.
inline bool GlobalUnlock(HGLOBAL memory) {
    if (!memory)
        return false;
    memory->Unlock();
    return memory->LockCount() > 0;
}
inline std::size_t GlobalSize(HGLOBAL memory) {
    return memory ? memory->Size() : 0;
}

struct POINTL {
    LONG x = 0, y = 0;
};

class IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

  protected:
    ~IUnknown() = default;
};

// The medium that carries data out of a data object. Whoever receives it releases it with
// ReleaseStgMedium, which frees the memory or, when set, hands it back to pUnkForRelease.
struct STGMEDIUM {
    DWORD tymed = 0;
    HGLOBAL hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};
inline void ReleaseStgMedium(STGMEDIUM* medium) {
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        delete medium->hGlobal;
    }
    *medium = STGMEDIUM{};
}

class IDataObject : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;

  protected:
    ~IDataObject() = default;
};

class IDropTarget : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                                DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                           DWORD* effect) = 0;

  protected:
    ~IDropTarget() = default;
};

// A toolkit's drag and drop needs no set-up of its own on a thread.
inline HRESULT OleInitialize(void*) {
    return S_OK;
}
inline void OleUninitialize() {}

// A window that delivers the drags over it to a registered drop target: the window's toolkit
// implements it (the Qt window's drop bridge). Windows' own windows do this themselves.
class DropWindow {
  public:
    // DRAGDROP_E_ALREADYREGISTERED when a target is registered already.
    virtual HRESULT Register(IDropTarget* target) = 0;
    // DRAGDROP_E_NOTREGISTERED when no target is registered.
    virtual HRESULT Revoke() = 0;

  protected:
    ~DropWindow() = default;
};
using HWND = DropWindow*;

inline HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
    if (!window)
        return DRAGDROP_E_INVALIDHWND;
    return target ? window->Register(target) : E_FAIL;
}
inline HRESULT RevokeDragDrop(HWND window) {
    return window ? window->Revoke() : DRAGDROP_E_INVALIDHWND;
}

#endif

// Ours on both: true for a failure code (the system's FAILED()).
constexpr bool Failed(HRESULT result) {
    return result < 0;
}
