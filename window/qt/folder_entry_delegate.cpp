#include "window/qt/folder_entry_delegate.h"

#include <QApplication>
#include <QPainter>

#include "window/qt/compact_path.h"

namespace ledgerly {

namespace {

QStyle* StyleOf(const QStyleOptionViewItem& option) {
  return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

// The width the style draws an entry's text in: its text rectangle less the margin the style
// keeps on either side, and less one pixel, since the style measures the text in fractions of
// a pixel where CompactPath rounds.
int TextWidth(const QStyleOptionViewItem& option) {
  QStyle* style = StyleOf(option);
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
  return text.width() - 2 * margin - 1;
}

}  // namespace

QSize FolderEntryDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  return {1, QStyledItemDelegate::sizeHint(option, index).height()};
}

void FolderEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem entry = option;
  initStyleOption(&entry, index);
  entry.text = CompactPath(entry.text, TextWidth(entry), entry.rect.height(), entry.fontMetrics);
  // Should a style keep a wider margin than measured, the start of the path gives way.
  entry.textElideMode = Qt::ElideLeft;
  StyleOf(entry)->drawControl(QStyle::CE_ItemViewItem, &entry, painter, entry.widget);
}

}  // namespace ledgerly
