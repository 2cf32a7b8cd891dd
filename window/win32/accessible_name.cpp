#include "window/win32/accessible_name.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <string>

#include "platform/win32/text.h"
#include "window/win32/handles.h"

namespace ledgerly::win32 {

namespace {

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT GiveText(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

std::wstring CaptionOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The system's account of a control with its name (and, for a label, its description) put in;
// everything else goes to the system's object. COM counts its references: it lives until the
// last is released.
class NamedAccessible final : public IAccessible {
 public:
  NamedAccessible(IAccessible& system, HWND control, std::wstring name, bool captionAsDescription)
      : system_(system),
        control_(control),
        name_(std::move(name)),
        captionAsDescription_(captionAsDescription) {}
  ~NamedAccessible() { system_.Release(); }
  NamedAccessible(const NamedAccessible&) = delete;
  NamedAccessible& operator=(const NamedAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --references_;
    if (left == 0) const std::unique_ptr<NamedAccessible> last(this);
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return system_.GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return system_.GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return system_.GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    return system_.Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
  }

  // IAccessible: the name and the description of the control itself are ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (IsSelf(child)) return GiveText(name_, name);
    return system_.get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (IsSelf(child) && captionAsDescription_) return GiveText(CaptionOf(control_), description);
    return system_.get_accDescription(child, description);
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return system_.get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return system_.get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return system_.get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return system_.get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return system_.get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return system_.get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return system_.get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return system_.get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return system_.get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return system_.get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return system_.get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return system_.get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return system_.accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return system_.accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return system_.accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
    return system_.accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return system_.accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return system_.put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return system_.put_accValue(child, value);
  }

 private:
  LONG references_ = 1;
  IAccessible& system_;
  HWND control_;
  std::wstring name_;
  bool captionAsDescription_;
};

// The object a screen reader asked for, handed over as the system hands objects across; 0
// when it cannot be made, and the system's own account stands.
LRESULT AnswerWithName(HWND control, WPARAM flags, const ControlHelp& help) {
  ComRef<IAccessible> system;
  if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                       system.OutVoid())))
    return 0;
  const bool captionAsDescription = ControlNamed(help.name).kind == ControlKind::Label;
  auto named = std::make_unique<NamedAccessible>(*system.get(), control, Wide(help.accessibleName),
                                                 captionAsDescription);
  // The named object holds the system's reference from here on.
  system.Detach();
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), flags, named.get());
  // The answer holds a reference of its own when there is one.
  named.release()->Release();
  return answer < 0 ? 0 : answer;
}

LRESULT CALLBACK NamingProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT_PTR /*id*/, DWORD_PTR data) {
  if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
    try {
      if (const LRESULT answer =
              AnswerWithName(control, wparam, *reinterpret_cast<const ControlHelp*>(data)))
        return answer;
    } catch (...) {
      // Out of memory: the system's account, unnamed, is better than none.
    }
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(control, NamingProc, 0);
  return DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

void GiveAccessibleName(HWND control, const ControlHelp& help) {
  SetWindowSubclass(control, NamingProc, 0, reinterpret_cast<DWORD_PTR>(&help));
}

void TellDescriptionChanged(HWND label) {
  NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace ledgerly::win32
