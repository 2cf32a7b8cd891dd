#include "window/folder_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "engine/listing_text.h"
#include "window/folder_order.h"

namespace ledgerly {

namespace {

constexpr int kEntryRole = Qt::UserRole;

std::string EntryOf(const QListWidgetItem* item) {
  return item->data(kEntryRole).toByteArray().toStdString();
}

// The local folders among the dropped URLs; anything else is ignored.
QStringList DroppedFolders(const QMimeData* mime) {
  QStringList folders;
  if (mime == nullptr || !mime->hasUrls()) return folders;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) folders << path;
  }
  return folders;
}

// A drag is welcome only while it carries a folder.
void AcceptFoldersOnly(QDragMoveEvent* event) {
  if (DroppedFolders(event->mimeData()).isEmpty())
    event->ignore();
  else
    event->acceptProposedAction();
}

}  // namespace

QString DisplayText(std::string_view bytes) {
  // The listing's own rule, applied before decoding: control characters are single bytes.
  std::string shown;
  AppendListingText(shown, bytes);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

bool FolderOrderLess(const std::string& a, const std::string& b) {
  return FolderOrderLess(a, b, '/', [](std::string_view utf8) {
    const QString folded =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    return std::u16string(reinterpret_cast<const char16_t*>(folded.utf16()),
                          static_cast<std::size_t>(folded.size()));
  });
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  // The check boxes are the selection; a highlighted row beside them would only mislead.
  setSelectionMode(QAbstractItemView::NoSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
}

void FolderList::AddSorted(const std::string& entry) {
  int row = count();
  while (row > 0 && FolderOrderLess(entry, EntryOf(item(row - 1)))) --row;
  auto added = std::make_unique<QListWidgetItem>(DisplayText(entry));
  added->setData(kEntryRole, QByteArray::fromStdString(entry));
  added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  added->setCheckState(Qt::Unchecked);
  insertItem(row, added.release());
}

std::vector<std::string> FolderList::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(count());
  for (int row = 0; row < count(); ++row) entries.push_back(EntryOf(item(row)));
  return entries;
}

void FolderList::RemoveTicked() {
  for (int row = 0; row < count();) {
    if (item(row)->checkState() == Qt::Checked) {
      const std::unique_ptr<QListWidgetItem> removed(takeItem(row));
    } else {
      ++row;
    }
  }
}

void FolderList::dragEnterEvent(QDragEnterEvent* event) { AcceptFoldersOnly(event); }

void FolderList::dragMoveEvent(QDragMoveEvent* event) { AcceptFoldersOnly(event); }

void FolderList::dropEvent(QDropEvent* event) {
  const QStringList folders = DroppedFolders(event->mimeData());
  if (folders.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  for (const QString& folder : folders) emit folderDropped(folder);
}

}  // namespace ledgerly
