#include "fakedataobject.h"

#include <cstring>

#ifdef _WIN32

namespace {

HGLOBAL MemoryHolding(const std::string& bytes) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!memory)
        return nullptr;
    auto* at = static_cast<char*>(GlobalLock(memory));
    std::memcpy(at, bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

FakeDataObject::FakeDataObject(HRESULT query, HRESULT get, std::string bytes, bool withMemory)
    : query_(query), get_(get), withMemory_(withMemory), memory_(MemoryHolding(bytes)) {}

FakeDataObject::~FakeDataObject() {
    GlobalFree(memory_);
}

#else

FakeDataObject::FakeDataObject(HRESULT query, HRESULT get, std::string bytes, bool withMemory)
    : query_(query), get_(get), withMemory_(withMemory), memory_(std::move(bytes)) {}

FakeDataObject::~FakeDataObject() = default;

#endif

HRESULT FakeDataObject::QueryInterface(REFIID, void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDataObject::Release() {
    ++releases;
    return --refs;
}

HRESULT FakeDataObject::GetData(FORMATETC*, STGMEDIUM* medium) {
    ++gets;
    if (Failed(get_))
        return get_;
    medium->tymed = mediumTymed;
#ifdef _WIN32
    medium->hGlobal = withMemory_ ? memory_ : nullptr;
#else
    medium->hGlobal = withMemory_ ? &memory_ : nullptr;
#endif
    medium->pUnkForRelease = this;  // the memory is ours: give it back to us
    AddRef();
    return get_;
}

HRESULT FakeDataObject::QueryGetData(FORMATETC* format) {
    ++queries;
    lastFormat = *format;
    return query_;
}
