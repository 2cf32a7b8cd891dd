#include "window/win32/services.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "window/win32/handles.h"

namespace ledgerly::win32 {

std::optional<std::wstring> SystemFolderBrowser::Browse(HWND owner, const std::wstring& title) {
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, dialog.OutVoid())))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  ComRef<IShellItem> desktop;
  if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Desktop, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                                     desktop.OutVoid())))
    dialog->SetFolder(desktop.get());
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  ComRef<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Out()))) return std::nullopt;
  wchar_t* rawPath = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &rawPath))) return std::nullopt;
  const UniqueCoTaskMem<wchar_t> path(rawPath);
  return std::wstring(path.get());
}

void SystemMessageShower::Show(HWND owner, const std::wstring& text, const std::wstring& title) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ledgerly::win32
