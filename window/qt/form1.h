// The main window: the folder list and options while idle, the progress of a run while the
// run goes on. It is the host through which the run shows its progress: the host shared by
// both windows, over this window's Qt primitives.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <string>

#include "engine/listing.h"
#include "platform/platform.h"
#include "window/qt/controls.h"
#include "window/qt/folder_list.h"
#include "window/shared/layout_table.h"
#include "window/shared/window_host.h"

namespace ledgerly {

class Form1 : public QWidget, private WindowToolkit, public WindowHost {
  Q_OBJECT

 public:
  // Opens a folder browser owned by the window with the title given; an empty path when the
  // user cancelled.
  using FolderBrowser = std::function<QString(QWidget* owner, const QString& title)>;

  // The platform and the clipboard must outlive the window.
  Form1(Platform& platform, Clipboard& clipboard, QWidget* parent = nullptr);

  void SetFolderBrowser(FolderBrowser browser) { browser_ = std::move(browser); }

  // Declared before the controls that use it, parents before their children: members go in
  // reverse order, so children leave before their panel and the style after all of them.
 private:
  FormStyle style_;
  EnterClicksButton enterClicks_;

 public:
  QFrame Frame2{this};
  QFrame Frame3{this};
  QLabel Label3{this};
  QPushButton Command2{&Frame2};
  QLabel Label2{&Frame2};
  QLabel Label1{&Frame2};
  FolderList List1{&Frame3};
  QPushButton Command4{&Frame3};
  WrappingButton Command5{&Frame3};
  QCheckBox CheckSize{&Frame3};
  QPushButton Command1{&Frame3};
  QPushButton Command3{&Frame3};
  QWidget Picture1{this};
  QCheckBox CheckPath{&Frame3};
  QCheckBox CheckDate{&Frame3};
  QCheckBox CheckByte{&Frame3};
  QRadioButton OptionTXT{&Frame3};
  QRadioButton OptionCSV{&Frame3};
  QCheckBox CheckFree{&Frame3};
  QCheckBox CheckVolume{&Frame3};

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void SetUpControls();
  void SetUpHelp();
  void SetTabOrder();
  // The first control in tab order that can take the focus now.
  QWidget* FirstInTabOrder();
  void WireHandlers();
  void Form_Load();
  void FitOuterHeight();
  void CenterOnScreen();

  void Command1_Click();  // Start
  void Command2_Click();  // STOP
  void Command3_Click();  // Quit
  void Command4_Click();  // Add Folder
  void Command5_Click();  // Delete Selected
  void GetPathName();
  void TakeBackFocus(QWidget* focused);
  // Adds a folder path (the file system's bytes) ending it with the separator.
  void AddListEntry(std::string entry);
  ListingOptions OptionsFromControls() const;
  void ShowPanel(QFrame& shown, QFrame& hidden);

  // WindowToolkit
  void SetPhaseCaption(std::string_view text) override;
  void DrawFolder(const std::string& folder) override;
  bool RunPendingEvents() override;
  void ShowMessage(std::string_view text) override;
  void DiscardQueuedInput() override;
  bool WindowGone() const override { return false; }
  void HideWindow() override { hide(); }
  void CloseWindow() override;

  Platform& platform_;
  Clipboard& clipboard_;
  FolderBrowser browser_;
};

}  // namespace ledgerly
