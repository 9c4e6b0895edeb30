#include "fakedataobject.h"

FakeDataObject::FakeDataObject(HRESULT query, HRESULT get, std::string bytes, bool withMemory)
    : query_(query), get_(get), withMemory_(withMemory), memory_(std::move(bytes)) {}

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
    medium->hGlobal = withMemory_ ? &memory_ : nullptr;
    medium->pUnkForRelease = this;  // the memory is ours: give it back to us
    AddRef();
    return get_;
}

HRESULT FakeDataObject::QueryGetData(FORMATETC* format) {
    ++queries;
    lastFormat = *format;
    return query_;
}
