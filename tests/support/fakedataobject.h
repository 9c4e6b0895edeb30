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

    HRESULT QueryInterface(const InterfaceId& iid, void** object) override;
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override;
    HRESULT QueryGetData(const FORMATETC& format) override;
    HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override;

    const GlobalMemory& Memory() const { return memory_; }

    int queries = 0, gets = 0, releases = 0;
    std::uint32_t refs = 1;
    FORMATETC lastFormat;

  private:
    HRESULT query_, get_;
    bool withMemory_;
    GlobalMemory memory_;
};
