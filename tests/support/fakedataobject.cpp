#include "fakedataobject.h"

FakeDataObject::FakeDataObject(HRESULT query, HRESULT get, std::string bytes, bool withMemory)
    : query_(query), get_(get), withMemory_(withMemory), memory_(std::move(bytes)) {}

HRESULT FakeDataObject::QueryInterface(const InterfaceId&, void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t FakeDataObject::Release() {
    ++releases;
    return --refs;
}

HRESULT FakeDataObject::QueryGetData(const FORMATETC& format) {
    ++queries;
    lastFormat = format;
    return query_;
}

HRESULT FakeDataObject::GetData(const FORMATETC&, STGMEDIUM& medium) {
    ++gets;
    if (Failed(get_))
        return get_;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = withMemory_ ? &memory_ : nullptr;
    medium.pUnkForRelease = this;  // the memory is ours: give it back to us
    AddRef();
    return get_;
}
