#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QWidget;

// Our own small drag-and-drop interfaces, shaped like the system's drop target and data
// object so the drop target reads like its classic counterpart. Qt delivers the real drag
// events; dropbridge.h turns them into calls on these interfaces.

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr bool Failed(HRESULT result) {
    return result < 0;
}

constexpr std::uint32_t DROPEFFECT_NONE = 0;
constexpr std::uint32_t DROPEFFECT_COPY = 1;
constexpr std::uint32_t DROPEFFECT_MOVE = 2;
constexpr std::uint32_t DROPEFFECT_LINK = 4;

struct InterfaceId {
    std::uint32_t Data1;
    std::uint16_t Data2, Data3;
    std::uint8_t Data4[8];
    bool operator==(const InterfaceId&) const = default;
};
constexpr InterfaceId IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr InterfaceId IID_IDropTarget = {0x00000122, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr std::uint16_t CF_TEXT = 1;
constexpr std::uint32_t DVASPECT_CONTENT = 1;
constexpr std::uint32_t TYMED_HGLOBAL = 1;

// A request for data: format, target device, aspect, index, medium.
struct FORMATETC {
    std::uint16_t cfFormat = 0;
    void* ptd = nullptr;
    std::uint32_t dwAspect = 0;
    std::int32_t lindex = 0;
    std::uint32_t tymed = 0;
};

// A movable block of memory handed over with the data; read it between Lock and Unlock.
class GlobalMemory {
  public:
    explicit GlobalMemory(std::string bytes) : bytes_(std::move(bytes)) {}
    const char* Lock() {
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

struct POINTL {
    std::int32_t x = 0, y = 0;
};

class IUnknown {
  public:
    virtual HRESULT QueryInterface(const InterfaceId& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;
};

// The medium that carries data out of a data object. Whoever receives it releases it with
// ReleaseStgMedium, which frees the memory or, when set, hands it back to pUnkForRelease.
struct STGMEDIUM {
    std::uint32_t tymed = 0;
    GlobalMemory* hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};
void ReleaseStgMedium(STGMEDIUM& medium);

class IDataObject : public IUnknown {
  public:
    virtual HRESULT QueryGetData(const FORMATETC& format) = 0;
    virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) = 0;

  protected:
    ~IDataObject() = default;
};

class IDropTarget : public IUnknown {
  public:
    virtual HRESULT DragEnter(IDataObject* data, std::uint32_t keyState, POINTL point,
                              std::uint32_t* effect) = 0;
    virtual HRESULT DragOver(std::uint32_t keyState, POINTL point, std::uint32_t* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, std::uint32_t keyState, POINTL point,
                         std::uint32_t* effect) = 0;

  protected:
    ~IDropTarget() = default;
};

// Makes a widget deliver its drags to the target (see dropbridge.cpp).
HRESULT RegisterDragDrop(QWidget* window, IDropTarget* target);
HRESULT RevokeDragDrop(QWidget* window);
