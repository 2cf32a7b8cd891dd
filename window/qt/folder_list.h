// The folder list: entries with a check box each, kept in the order a user expects.
#pragma once

#include <QByteArray>
#include <QListWidget>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "window/qt/folder_entry_delegate.h"

namespace ledgerly {

// A text for the screen: bytes as UTF-8, control characters shown as '?' (as in the listing),
// so that a name can neither break a row nor be taken for markup.
QString DisplayText(std::string_view bytes);

// True when entry a goes before entry b: alphabetically by character code, upper and lower case
// alike, component by component; entries that differ only in case go in byte order, so that
// the order never depends on the order of adding.
bool FolderOrderLess(const std::string& a, const std::string& b);

class FolderList : public QListWidget {
  Q_OBJECT

 public:
  explicit FolderList(QWidget* parent);

  // Adds an entry (a folder path ending in the separator) at its place in the order; an entry
  // equal to others goes after them.
  void AddSorted(const std::string& entry);
  // The entries from first to last, as shown.
  std::vector<std::string> Entries() const;
  // Removes every entry whose check box is ticked.
  void RemoveTicked();

 signals:
  // A folder was dropped on the list: its local path, the bytes the file manager gave.
  void folderDropped(const QByteArray& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  FolderEntryDelegate delegate_;
};

}  // namespace ledgerly
