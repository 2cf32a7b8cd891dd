#include "window/folder_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/listing_text.h"

namespace ledgerly {

namespace {

constexpr int kEntryRole = Qt::UserRole;

std::string EntryOf(const QListWidgetItem* item) {
  return item->data(kEntryRole).toByteArray().toStdString();
}

// The path a local file URL names, as the file system's bytes: the percent-encoding of the URL
// is decoded byte for byte, so that a name that is not valid UTF-8 keeps its bytes where a
// conversion through text would replace them.
QByteArray LocalPathBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The local folders among the dropped URLs; anything else is ignored.
QList<QByteArray> DroppedFolders(const QMimeData* mime) {
  QList<QByteArray> folders;
  if (mime == nullptr || !mime->hasUrls()) return folders;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QByteArray path = LocalPathBytes(url);
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(path.toStdString()), error))
      folders << path;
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
  const QString left = QString::fromStdString(a).toCaseFolded();
  const QString right = QString::fromStdString(b).toCaseFolded();
  // The separator sorts first, so that a folder comes before its siblings that extend its
  // name ("a/" before "a b/" and "a-b/") and before its own subfolders.
  const auto key = [](QChar c) { return c == u'/' ? -1 : static_cast<int>(c.unicode()); };
  const qsizetype common = std::min(left.size(), right.size());
  for (qsizetype i = 0; i < common; ++i) {
    if (left[i] != right[i]) return key(left[i]) < key(right[i]);
  }
  if (left.size() != right.size()) return left.size() < right.size();
  return a < b;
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
  const QList<QByteArray> folders = DroppedFolders(event->mimeData());
  if (folders.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  for (const QByteArray& folder : folders) emit folderDropped(folder);
}

}  // namespace ledgerly
