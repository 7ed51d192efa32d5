// The public interface of the class Search (ProgID "Mirvale.Search"): the hidden dual
// interface _Search, for clients that bind early through the vtable. Late-bound callers (the
// site's pages) reach the same methods through IDispatch by name or dispatch id. Every
// parameter is by reference; the search methods return a VARIANT string and never fail.
#pragma once

#include "platform/com/unknown.h"

// {8F4C2A61-3D5E-4B7A-9C18-2E6F0D4B7A31}
constexpr CLSID CLSID_Search{
    0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x31}};
// {8F4C2A61-3D5E-4B7A-9C18-2E6F0D4B7A32}
constexpr IID IID__Search{
    0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x32}};
// {8F4C2A61-3D5E-4B7A-9C18-2E6F0D4B7A30}
constexpr GUID LIBID_Mirvale{
    0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x30}};

constexpr const char16_t* kSearchProgId = u"Mirvale.Search";

struct _Search : IDispatch {
  // 0x60030000
  virtual HRESULT SearchTessaraI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                 VARIANT* thePos, VARIANT* theHitCount, VARIANT* theSID,
                                 VARIANT* theWord1, VARIANT* theAndOr1, VARIANT* theWord2,
                                 VARIANT* theAndOr2, VARIANT* theWord3, VARIANT* theCheck1,
                                 VARIANT* theCheck2, VARIANT* theCheck3, VARIANT* theCheck4,
                                 VARIANT* theCheck5, VARIANT* theCheck6, VARIANT* theCheck7,
                                 VARIANT* theCheck8, VARIANT* theCheck9, VARIANT* theCheck10,
                                 VARIANT* theCheck11, VARIANT* theCheck12, VARIANT* result) = 0;
  // 0x60030001
  virtual HRESULT SearchTessaraI2(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                  VARIANT* thePos, VARIANT* theHitCount, VARIANT* theSID,
                                  VARIANT* theWord1, VARIANT* theWord2, VARIANT* theWord3,
                                  VARIANT* theWord4, VARIANT* theWord5, VARIANT* theWord6,
                                  VARIANT* result) = 0;
  // 0x60030002
  virtual HRESULT SearchAlphaI(VARIANT* thePath, VARIANT* theSID, VARIANT* theWord,
                               VARIANT* result) = 0;
  // 0x60030003
  virtual HRESULT SearchBTreeI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                               VARIANT* thePos, VARIANT* theHitCount, VARIANT* theSID,
                               VARIANT* theMode, VARIANT* theWord, VARIANT* result) = 0;
  // 0x60030006
  virtual HRESULT SubAllAdpDelete() = 0;
  // 0x60030017
  virtual HRESULT SearchTessara_Test(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                     VARIANT* thePos, VARIANT* theHitCount, VARIANT* theSID,
                                     VARIANT* theWord1, VARIANT* theAndOr1, VARIANT* theWord2,
                                     VARIANT* theAndOr2, VARIANT* theWord3, VARIANT* theCheck1,
                                     VARIANT* theCheck2, VARIANT* theCheck3, VARIANT* theCheck4,
                                     VARIANT* theCheck5, VARIANT* theCheck6, VARIANT* theCheck7,
                                     VARIANT* theCheck8, VARIANT* theCheck9, VARIANT* theCheck10,
                                     VARIANT* theCheck11, VARIANT* theCheck12, VARIANT* result) = 0;
  // 0x60030018
  virtual HRESULT SearchTessaraI0(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                  VARIANT* thePos, VARIANT* theHitCount, VARIANT* theSID,
                                  VARIANT* theWord1, VARIANT* theAndOr1, VARIANT* theWord2,
                                  VARIANT* theAndOr2, VARIANT* theWord3, VARIANT* theCheck1,
                                  VARIANT* theCheck2, VARIANT* theCheck3, VARIANT* theCheck4,
                                  VARIANT* theCheck5, VARIANT* theCheck6, VARIANT* theCheck7,
                                  VARIANT* theCheck8, VARIANT* theCheck9, VARIANT* theCheck10,
                                  VARIANT* theCheck11, VARIANT* theCheck12, VARIANT* result) = 0;
  // 0x60030019: rewrites pool workAfile with the hits of workBfile first. Raises failures.
  virtual HRESULT ADPSort(BSTR* workAfile, BSTR* workBfile) = 0;
  // 0x6003001C: i in decimal, zero-filled in front to keta characters. Raises failures.
  virtual HRESULT ItoStr(SHORT* i, SHORT* keta, BSTR* result) = 0;
  // 0x60030020: copies a per-book pool into the data set's numbering. Raises failures.
  virtual HRESULT SubSetBookAdp(BSTR* workAfile, BSTR* workBfile, SHORT* bookindex) = 0;
};
