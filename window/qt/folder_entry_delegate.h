// How the folder list draws an entry: on one row as wide as the list, its check box first and
// then its path, inner components given way to "..." so that the end of the path shows.
#pragma once

#include <QStyledItemDelegate>

namespace ledgerly {

class FolderEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The entry's row as tall as its text needs and no wider than the list shows: the list
  // then makes every row exactly as wide as its visible part, and never scrolls sideways.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace ledgerly
