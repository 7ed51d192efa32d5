// The outside COM component FullTextEngine, created by class id and called through its
// custom interface (not by name). FindWord is the interface's first method after IUnknown's.
#pragma once

#include "platform/com/unknown.h"

// {3B8E2D4A-7C1F-4A69-B0E3-5D2C8F1A9E01}
constexpr CLSID CLSID_FullTextEngine{
    0x3B8E2D4A, 0x7C1F, 0x4A69, {0xB0, 0xE3, 0x5D, 0x2C, 0x8F, 0x1A, 0x9E, 0x01}};
// {3B8E2D4A-7C1F-4A69-B0E3-5D2C8F1A9E02}
constexpr IID IID_IFullTextEngine{
    0x3B8E2D4A, 0x7C1F, 0x4A69, {0xB0, 0xE3, 0x5D, 0x2C, 0x8F, 0x1A, 0x9E, 0x02}};

constexpr const char16_t* kFullTextEngineProgId = u"FullText.Engine";

struct IFullTextEngine : IUnknown {
  // Looks `key` up in the index `indexName` of the directory `dataDirectory` (ending in "\")
  // under lookup `mode`, writes the hits as an address pool to `workDirectory` + `poolName`
  // and stores their number in *hitCount (0 when none), or a negative status when the lookup
  // fails. Leaves the four path strings unchanged. Returns a failure HRESULT only when the
  // pool cannot be written. All strings are NUL-terminated Shift-JIS.
  virtual HRESULT FindWord(char* dataDirectory, char* indexName, char* workDirectory,
                           char* poolName, char* key, SHORT mode, LONG* hitCount) = 0;
};
