// ITypeLib and ITypeInfo over static descriptions, and the description-driven IDispatch.
#include "platform/com/type_info.h"

#include <atomic>
#include <memory>
#include <new>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace com {
namespace {

bool SameName(std::u16string_view a, const char16_t* b) {
  std::u16string_view other(b);
  if (a.size() != other.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(other[i])) return false;
  }
  return true;
}

const MethodInfo* FindMethod(const InterfaceInfo& interface, DISPID id) {
  for (const MethodInfo& m : interface.methods) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// A reference-counted object with one interface besides IUnknown.
template <class I>
class Counted : public I {
 public:
  Counted(const IID& iid) : iid_(iid) {}
  virtual ~Counted() = default;
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      *object = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  IID iid_;
  std::atomic<ULONG> refs_{1};
};

// The kinds of type a library holds, in the order of its index.
struct TypeRef {
  TYPEKIND kind;
  const InterfaceInfo* interface = nullptr;
  const RecordInfo* record = nullptr;
  const CoclassInfo* coclass = nullptr;
};

UINT TypeCount(const TypeLibraryInfo& lib) {
  return static_cast<UINT>(lib.interfaces.size() + lib.records.size() + lib.coclasses.size());
}

bool TypeAt(const TypeLibraryInfo& lib, UINT index, TypeRef* ref) {
  if (index < lib.interfaces.size()) {
    *ref = {TKIND_DISPATCH, lib.interfaces[index]};
    return true;
  }
  index -= static_cast<UINT>(lib.interfaces.size());
  if (index < lib.records.size()) {
    *ref = {TKIND_RECORD, nullptr, lib.records[index]};
    return true;
  }
  index -= static_cast<UINT>(lib.records.size());
  if (index < lib.coclasses.size()) {
    *ref = {TKIND_COCLASS, nullptr, nullptr, lib.coclasses[index]};
    return true;
  }
  return false;
}

HRESULT NewTypeInfo(const TypeLibraryInfo& lib, UINT index, ITypeInfo** info);

class TypeLib final : public Counted<ITypeLib> {
 public:
  explicit TypeLib(const TypeLibraryInfo& lib) : Counted(IID_ITypeLib), lib_(lib) {}

  UINT GetTypeInfoCount() override { return TypeCount(lib_); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    return NewTypeInfo(lib_, index, info);
  }
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    TypeRef ref;
    if (!TypeAt(lib_, index, &ref)) return TYPE_E_ELEMENTNOTFOUND;
    *kind = ref.kind;
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    for (UINT i = 0; i < TypeCount(lib_); ++i) {
      TypeRef ref;
      TypeAt(lib_, i, &ref);
      const GUID& g = ref.interface ? ref.interface->iid
                      : ref.record  ? ref.record->guid
                                    : ref.coclass->clsid;
      if (g == guid) return NewTypeInfo(lib_, i, info);
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR** attr) override {
    *attr = new (std::nothrow) TLIBATTR{lib_.guid};
    return *attr != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetTypeComp(void**) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                           BSTR* helpFile) override {
    const char16_t* text = lib_.name;
    if (index >= 0) {
      TypeRef ref;
      if (!TypeAt(lib_, static_cast<UINT>(index), &ref)) return TYPE_E_ELEMENTNOTFOUND;
      text = ref.interface ? ref.interface->name
             : ref.record  ? ref.record->name
                           : ref.coclass->name;
    }
    if (name) *name = SysAllocString(text);
    if (doc) *doc = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
  HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

 private:
  const TypeLibraryInfo& lib_;
};

class TypeInfo final : public Counted<ITypeInfo> {
 public:
  TypeInfo(const TypeLibraryInfo& lib, UINT index, const TypeRef& ref)
      : Counted(IID_ITypeInfo), lib_(lib), index_(index), ref_(ref) {}

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    auto* a = new (std::nothrow) TYPEATTR{};
    if (a == nullptr) return E_OUTOFMEMORY;
    a->typekind = ref_.kind;
    if (ref_.interface) {
      a->guid = ref_.interface->iid;
      a->cFuncs = static_cast<WORD>(ref_.interface->methods.size());
      a->cbSizeVft = static_cast<WORD>((7 + ref_.interface->methods.size()) * sizeof(void*));
    } else if (ref_.record) {
      a->guid = ref_.record->guid;
      a->cbSizeInstance = ref_.record->size;
      a->cVars = static_cast<WORD>(ref_.record->fields.size());
    } else {
      a->guid = ref_.coclass->clsid;
    }
    *attr = a;
    return S_OK;
  }
  HRESULT GetTypeComp(void**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (!ref_.interface || index >= ref_.interface->methods.size()) return TYPE_E_ELEMENTNOTFOUND;
    const MethodInfo& m = ref_.interface->methods[index];
    auto* d = new (std::nothrow) FUNCDESC{};
    if (d == nullptr) return E_OUTOFMEMORY;
    d->memid = m.id;
    d->invkind = INVOKE_FUNC;
    d->cParams = static_cast<SHORT>(m.params.size());
    d->oVft = static_cast<SHORT>((7 + index) * sizeof(void*));
    d->elemdescFunc = {m.result, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL};
    d->lprgelemdescParam = new (std::nothrow) ELEMDESC[m.params.size() + 1];
    if (d->lprgelemdescParam == nullptr) {
      delete d;
      return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < m.params.size(); ++i) {
      d->lprgelemdescParam[i] = {m.params[i].vt, PARAMFLAG_FIN | PARAMFLAG_FOUT};
    }
    *desc = d;
    return S_OK;
  }
  HRESULT GetVarDesc(UINT index, VARDESC** desc) override {
    if (!ref_.record || index >= ref_.record->fields.size()) return TYPE_E_ELEMENTNOTFOUND;
    const FieldInfo& f = ref_.record->fields[index];
    *desc =
        new (std::nothrow) VARDESC{static_cast<MEMBERID>(index), f.offset, {f.vt, 0}, f.elements};
    return *desc != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override {
    *count = 0;
    if (ref_.interface) {
      const MethodInfo* m = FindMethod(*ref_.interface, id);
      if (!m) return TYPE_E_ELEMENTNOTFOUND;
      if (maxNames > 0) names[(*count)++] = SysAllocString(m->name);
      for (const ParamInfo& p : m->params) {
        if (*count >= maxNames) break;
        names[(*count)++] = SysAllocString(p.name);
      }
      return S_OK;
    }
    if (ref_.record && id >= 0 && static_cast<size_t>(id) < ref_.record->fields.size()) {
      if (maxNames > 0) names[(*count)++] = SysAllocString(ref_.record->fields[id].name);
      return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetRefTypeOfImplType(UINT, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!ref_.interface) return DISP_E_UNKNOWNNAME;
    return DispatchGetIDsOfNames(*ref_.interface, names, count, ids);
  }
  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    if (!ref_.interface) return E_NOTIMPL;
    return DispatchInvoke(*ref_.interface, static_cast<IDispatch*>(instance), id, flags, params,
                          result, excepInfo, argErr);
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                           BSTR* helpFile) override {
    const char16_t* text = nullptr;
    if (id == -1) {
      text = ref_.interface ? ref_.interface->name
             : ref_.record  ? ref_.record->name
                            : ref_.coclass->name;
    } else if (ref_.interface) {
      if (const MethodInfo* m = FindMethod(*ref_.interface, id)) text = m->name;
    } else if (ref_.record && id >= 0 && static_cast<size_t>(id) < ref_.record->fields.size()) {
      text = ref_.record->fields[id].name;
    }
    if (text == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (name) *name = SysAllocString(text);
    if (doc) *doc = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(DWORD, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (index) *index = index_;
    return CreateTypeLib(lib_, lib);
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC* desc) override {
    if (desc) delete[] desc->lprgelemdescParam;
    delete desc;
  }
  void ReleaseVarDesc(VARDESC* desc) override { delete desc; }

 private:
  const TypeLibraryInfo& lib_;
  UINT index_;
  TypeRef ref_;
};

HRESULT NewTypeInfo(const TypeLibraryInfo& lib, UINT index, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  TypeRef ref;
  if (!TypeAt(lib, index, &ref)) return TYPE_E_ELEMENTNOTFOUND;
  *info = new (std::nothrow) TypeInfo(lib, index, ref);
  return *info != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CreateTypeLib(const TypeLibraryInfo& library, ITypeLib** lib) {
  if (lib == nullptr) return E_POINTER;
  *lib = new (std::nothrow) TypeLib(library);
  return *lib != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateInterfaceTypeInfo(const TypeLibraryInfo& library, const InterfaceInfo& interface,
                                ITypeInfo** info) {
  for (UINT i = 0; i < library.interfaces.size(); ++i) {
    if (library.interfaces[i] == &interface) return NewTypeInfo(library, i, info);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT DispatchGetIDsOfNames(const InterfaceInfo& interface, LPOLESTR* names, UINT count,
                              DISPID* ids) {
  if (count == 0) return S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const MethodInfo* method = nullptr;
  for (const MethodInfo& m : interface.methods) {
    if (SameName(names[0], m.name)) method = &m;
  }
  if (method == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = method->id;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {
    for (size_t p = 0; p < method->params.size(); ++p) {
      if (SameName(names[i], method->params[p].name)) ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvoke(const InterfaceInfo& interface, IDispatch* self, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  const MethodInfo* method = FindMethod(interface, id);
  if (method == nullptr || (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;
  if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != method->params.size()) return DISP_E_BADPARAMCOUNT;
  SetErrorInfo(0, nullptr);
  return method->invoke(self, params, result, excepInfo, argErr);
}

namespace internal {

HRESULT ExceptionFromMethod(HRESULT hr, EXCEPINFO* excepInfo) {
  FillExcepInfo(hr, excepInfo);
  return DISP_E_EXCEPTION;
}

}  // namespace internal
}  // namespace com
