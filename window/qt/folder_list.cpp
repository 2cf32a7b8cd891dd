#include "window/qt/folder_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/listing_text.h"
#include "window/shared/folder_order.h"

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

// The URLs of a list with one a line, as KDE's and GNOME's own formats hold them; lines that
// are no URL (GNOME's first, "copy" or "cut") name no local file and drop out with the rest.
QList<QUrl> UrlLines(QByteArray lines) {
  while (lines.endsWith('\0')) lines.chop(1);
  QList<QUrl> urls;
  for (const QByteArray& line : lines.split('\n')) {
    const QByteArray url = line.trimmed();
    if (!url.isEmpty() && !url.startsWith('#')) urls << QUrl::fromEncoded(url);
  }
  return urls;
}

// A file manager names what it drags in one or more of these formats, the same files in each:
// the standard URL list (which Qt also fills from Mozilla's), KDE's own, which keeps KDE's
// own kinds of URL, and GNOME's list for copy and paste.
constexpr std::string_view kUriList = "text/uri-list";
constexpr std::string_view kDropFormats[] = {kUriList, "application/x-kde4-urilist",
                                             "x-special/gnome-copied-files"};

QList<QUrl> DroppedUrls(const QMimeData& mime, std::string_view format) {
  const QString name = QString::fromLatin1(format.data(), static_cast<qsizetype>(format.size()));
  if (!mime.hasFormat(name)) return {};
  return format == kUriList ? mime.urls() : UrlLines(mime.data(name));
}

QList<QByteArray> LocalFolders(const QList<QUrl>& urls) {
  QList<QByteArray> folders;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QByteArray path = LocalPathBytes(url);
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(path.toStdString()), error))
      folders << path;
  }
  return folders;
}

// The local folders among the dropped URLs, from the first format that names any; anything
// else is ignored.
QList<QByteArray> DroppedFolders(const QMimeData* mime) {
  if (mime == nullptr) return {};
  for (const std::string_view format : kDropFormats) {
    QList<QByteArray> folders = LocalFolders(DroppedUrls(*mime, format));
    if (!folders.isEmpty()) return folders;
  }
  return {};
}

// A copy or a link, never a move: after a move the source may delete the original. Nothing
// when the source offers neither.
std::optional<Qt::DropAction> HarmlessAction(const QDropEvent* event) {
  const Qt::DropAction proposed = event->proposedAction();
  if (proposed == Qt::CopyAction || proposed == Qt::LinkAction) return proposed;
  if (event->possibleActions().testFlag(Qt::CopyAction)) return Qt::CopyAction;
  if (event->possibleActions().testFlag(Qt::LinkAction)) return Qt::LinkAction;
  return std::nullopt;
}

// Takes the drag or drop when it carries a folder and can be a copy or a link; true when
// taken.
bool AcceptFoldersOnly(QDropEvent* event) {
  const std::optional<Qt::DropAction> action = HarmlessAction(event);
  if (!action || DroppedFolders(event->mimeData()).isEmpty()) {
    event->ignore();
    return false;
  }
  event->setDropAction(*action);
  event->accept();
  return true;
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
  // Each row shows the end of its path in the list's width: nothing to scroll sideways to.
  setItemDelegate(&delegate_);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FolderList::AddSorted(const std::string& entry) {
  int row = count();
  while (row > 0 && FolderOrderLess(entry, EntryOf(item(row - 1)))) --row;
  auto added = std::make_unique<QListWidgetItem>(DisplayText(entry));
  added->setData(kEntryRole, QByteArray::fromStdString(entry));
  added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  added->setCheckState(Qt::Unchecked);
  // The list is narrow and its rows show the end of a long path: the whole path is a hover
  // away.
  added->setToolTip(added->text());
  QListWidgetItem* const shown = added.get();
  insertItem(row, added.release());
  scrollToItem(shown);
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
  if (!AcceptFoldersOnly(event)) return;
  for (const QByteArray& folder : DroppedFolders(event->mimeData())) emit folderDropped(folder);
}

}  // namespace ledgerly
