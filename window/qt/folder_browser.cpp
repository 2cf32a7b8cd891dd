#include "window/qt/folder_browser.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ledgerly {

namespace {

constexpr QSettings::Format kFormats[] = {QSettings::NativeFormat, QSettings::IniFormat};

// Qt's file dialog, the native one included, writes its state to the user's "QtProject"
// settings when it goes, and starts from what is there. While this lives, the user's settings
// are an empty folder of its own, removed at the end, and the usual place comes back. Without
// a scratch folder nothing changes: the folder to add matters more.
class ThrowawayUserSettings {
 public:
  ThrowawayUserSettings() {
    if (scratch_.isValid()) SetUserPath(scratch_.path());
  }
  ~ThrowawayUserSettings() {
    if (scratch_.isValid())
      SetUserPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  ThrowawayUserSettings(const ThrowawayUserSettings&) = delete;
  ThrowawayUserSettings& operator=(const ThrowawayUserSettings&) = delete;

 private:
  static void SetUserPath(const QString& path) {
    for (const QSettings::Format format : kFormats)
      QSettings::setPath(format, QSettings::UserScope, path);
  }

  const QTemporaryDir scratch_;
};

}  // namespace

QString BrowseForFolder(QWidget* owner, const QString& title) {
  const ThrowawayUserSettings settings;
  return QFileDialog::getExistingDirectory(owner, title, QDir::homePath(),
                                           QFileDialog::ShowDirsOnly);
}

}  // namespace ledgerly
