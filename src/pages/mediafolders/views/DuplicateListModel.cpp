#include "pages/mediafolders/views/DuplicateListModel.h"

#include "model/VolumeNames.h"
#include "ui/KeyedListUpdate.h"

namespace rc {
namespace {

QUuid duplicateIdOf(const DuplicateFileInfo &file)
{
    return file.id;
}

// What a row draws; the id and the name are not shown.
bool drawsSame(const DuplicateFileInfo &a, const DuplicateFileInfo &b)
{
    return a.url == b.url && a.folderPath == b.folderPath && a.mediaType == b.mediaType && a.size == b.size;
}

} // namespace

QString duplicateFolderText(const DuplicateFileInfo &file)
{
    return volumePrefixedDisplayPath(file.folderPath);
}

int DuplicateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DuplicateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return duplicateFolderText(m_rows.at(index.row()));
    return {};
}

void DuplicateListModel::setDuplicates(QList<DuplicateFileInfo> duplicates)
{
    updateKeyedRows(*this, {}, m_rows, std::move(duplicates), duplicateIdOf, drawsSame);
}

} // namespace rc
