// Owners for the system's handles the window uses, each released exactly once.
#pragma once

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/win32/unique_handle.h"

namespace ledgerly::win32 {

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct DropDeleter {
  void operator()(HDROP drop) const { DragFinish(drop); }
};
using UniqueDrop = std::unique_ptr<std::remove_pointer_t<HDROP>, DropDeleter>;

struct CoTaskMemDeleter {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
template <typename T>
using UniqueCoTaskMem = std::unique_ptr<T, CoTaskMemDeleter>;

struct GlobalFreer {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<void, GlobalFreer>;

struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// A window's device context, released when the object goes.
class WindowDeviceContext {
 public:
  explicit WindowDeviceContext(HWND window) : window_(window), context_(GetDC(window)) {}
  ~WindowDeviceContext() {
    if (context_ != nullptr) ReleaseDC(window_, context_);
  }
  WindowDeviceContext(const WindowDeviceContext&) = delete;
  WindowDeviceContext& operator=(const WindowDeviceContext&) = delete;
  HDC get() const { return context_; }

 private:
  HWND window_;
  HDC context_;
};

// A font selected into a device context for as long as the object lives.
class SelectedFont {
 public:
  SelectedFont(HDC context, HFONT font)
      : context_(context), previous_(SelectObject(context, font)) {}
  ~SelectedFont() { SelectObject(context_, previous_); }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC context_;
  HGDIOBJ previous_;
};

// One reference to a COM object.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where a call that hands out a reference puts it.
  T** Out() {
    Reset();
    return &object_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  // Hands the reference over to the caller.
  T* Detach() {
    T* const object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }
  T* object_ = nullptr;
};

// COM for this thread, for as long as the object lives.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace ledgerly::win32
