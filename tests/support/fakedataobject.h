#pragma once

#include <string>

#include "oleinterfaces.h"

// A data object that offers fixed bytes as text (or refuses to), and counts what a drop target
// does with it. The medium it hands out is its own memory, given back through Release.
class FakeDataObject final : public IDataObject {
  public:
    // query and get are the answers of QueryGetData and GetData; without memory, GetData
    // succeeds with an empty medium.
    FakeDataObject(HRESULT query, HRESULT get, std::string bytes, bool withMemory = true);
    ~FakeDataObject();
    FakeDataObject(const FakeDataObject&) = delete;
    FakeDataObject& operator=(const FakeDataObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
#ifdef _WIN32
    // The rest of the system's interface, which a drop target never calls.
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
#else
    const GlobalMemory& Memory() const {
        return memory_;
    }
#endif

    int queries = 0, gets = 0, releases = 0;
    DWORD mediumTymed = TYMED_HGLOBAL;  // the kind of medium GetData hands out
    ULONG refs = 1;
    FORMATETC lastFormat{};

  private:
    HRESULT query_, get_;
    bool withMemory_;
#ifdef _WIN32
    HGLOBAL memory_;  // the bytes and a closing zero, as the clipboard holds text
#else
    GlobalMemory memory_;
#endif
};
