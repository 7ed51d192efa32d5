// ComPtr: an owning interface pointer that AddRef's on copy and Release's on destruction.
#pragma once

#include <utility>

#include "platform/com/unknown.h"

namespace com {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }

  // Takes over a reference the caller already owns.
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() { ComPtr().swap(*this); }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }
  // For an [out] interface parameter: releases the current pointer and hands out the slot.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  template <class U>
  HRESULT As(REFIID riid, ComPtr<U>* other) const {
    return p_ ? p_->QueryInterface(riid, other->OutVoid()) : E_POINTER;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace com
