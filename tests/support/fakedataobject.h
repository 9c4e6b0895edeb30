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

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;

    const GlobalMemory& Memory() const { return memory_; }

    int queries = 0, gets = 0, releases = 0;
    DWORD mediumTymed = TYMED_HGLOBAL;  // the kind of medium GetData hands out
    ULONG refs = 1;
    FORMATETC lastFormat;

  private:
    HRESULT query_, get_;
    bool withMemory_;
    GlobalMemory memory_;
};
