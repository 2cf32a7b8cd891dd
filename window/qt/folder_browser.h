// Add Folder's folder browser: the desktop's own dialog where it provides one, Qt's otherwise.
#pragma once

#include <QString>
#include <QWidget>

namespace ledgerly {

// Asks for a folder in a modal dialog owned by owner; an empty path when the user cancelled.
// Nothing of the dialog (its history, last folder, view) is kept from one use to the next.
QString BrowseForFolder(QWidget* owner, const QString& title);

}  // namespace ledgerly
