// The main window: the folder list and options while idle, the progress of a run while the
// run goes on. It is the host through which the run shows its progress.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>

#include "engine/listing.h"
#include "engine/version.h"
#include "platform/platform.h"
#include "window/qt/controls.h"
#include "window/shared/event_pump.h"
#include "window/qt/folder_list.h"
#include "window/shared/layout_table.h"
#include "window/shared/run_wiring.h"

namespace ledgerly {

class Form1 : public QWidget, public RunHost {
  Q_OBJECT

 public:
  // Opens a folder browser owned by the window with the title given; an empty path when the
  // user cancelled.
  using FolderBrowser = std::function<QString(QWidget* owner, const QString& title)>;

  // The platform and the clipboard must outlive the window.
  Form1(Platform& platform, Clipboard& clipboard, QWidget* parent = nullptr);

  void SetFolderBrowser(FolderBrowser browser) { browser_ = std::move(browser); }
  // How often a pump request really processes events: every stride-th request at most, and
  // only once the interval has passed since the last time.
  void SetPumpPolicy(int stride, std::chrono::milliseconds interval);
  bool Running() const { return wiring_.Running(); }

  // RunHost
  void ShowPhase(std::string_view text) override;
  void DispListFile(std::string_view strTempText) override;
  void MessageDisp(std::string_view Msg) override;
  void PumpEvents() override;
  void PumpWhileWaiting() override;

  // Declared before the controls that use it, parents before their children: members go in
  // reverse order, so children leave before their panel and the style after all of them.
 private:
  FormStyle style_;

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
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void SetUpControls();
  void SetTabOrder();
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
  // Adds a folder path (the file system's bytes) ending it with the separator.
  void AddListEntry(std::string entry);
  ListingOptions OptionsFromControls() const;
  void ShowPanel(QFrame& shown, QFrame& hidden);
  void DiscardQueuedInput();
  void PumpNow();
  // Shows the folder last reported; ShowListFile shows folder, when there is one.
  void FlushListFile();
  void ShowListFile(const std::string* folder);

  Platform& platform_;
  Clipboard& clipboard_;
  FolderBrowser browser_;
  RunWiring wiring_;  // the run in progress lives on the stack of Command1_Click
  EventPump pump_;
  PendingFolder listFile_;
};

}  // namespace ledgerly
