#include "signbeacon/PresenceModel.h"

namespace signbeacon {

namespace {

Qt::Alignment columnAlignment(int column) {
  return column == kNameColumn ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
}

}  // namespace

PresenceModel::PresenceModel(const char* codePage, QObject* parent)
    : QAbstractTableModel(parent), names_(codePage) {}

void PresenceModel::clear() {
  if (records_.empty()) return;
  beginRemoveRows(QModelIndex(), 0, static_cast<int>(records_.size()) - 1);
  records_.clear();
  endRemoveRows();
}

int PresenceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int PresenceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant PresenceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return formatCell(records_[static_cast<size_t>(index.row())], index.column(), names_);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(columnAlignment(index.column()));
  return {};
}

QVariant PresenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(columnCaption(section));
  if (role == Qt::TextAlignmentRole) return static_cast<int>(columnAlignment(section));
  return {};
}

Qt::ItemFlags PresenceModel::flags(const QModelIndex& index) const {
  // Read-only and never selectable.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

}  // namespace signbeacon
