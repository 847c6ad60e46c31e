// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The rows of the monitor's list: the records of the last walk, in delivery
// order. Cell texts are made when the view asks for them, so a refresh costs
// the walk plus the rows on screen, however many records there are.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <vector>

#include "signbeacon/core/PresenceRecord.h"

namespace signbeacon {

class PresenceModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit PresenceModel(const char* codePage, QObject* parent = nullptr);

  // Removes every row, then appends what `fill` adds, in order. Views are told
  // of the difference in row count and of new contents in the rows that stay,
  // rather than of a reset, so a view's work stays with the rows on screen.
  template <typename Fill>
  void rebuild(Fill&& fill) {
    walked_.clear();
    fill(walked_);
    const int before = static_cast<int>(records_.size());
    const int after = static_cast<int>(walked_.size());
    if (after < before) {
      beginRemoveRows(QModelIndex(), after, before - 1);
      records_.swap(walked_);
      endRemoveRows();
    } else if (after > before) {
      beginInsertRows(QModelIndex(), before, after - 1);
      records_.swap(walked_);
      endInsertRows();
    } else {
      records_.swap(walked_);
    }
    const int kept = before < after ? before : after;
    if (kept > 0) emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
  }

  const PresenceRecord& record(int row) const { return records_[static_cast<size_t>(row)]; }
  const char* codePage() const { return names_.codePage(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  PresenceRows records_;
  PresenceRows walked_;  // the walk in progress; its storage is reused
  mutable NameDecoder names_;
};

// Draws the list's cells: one line of text each, in the row's font.
class PresenceDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list's column captions. QHeaderView measures a caption in bold, to leave
// room for a highlighted section; these sections are never highlighted and
// their widths are set, not measured, so a caption is measured in the font it
// is drawn in, and no bold face is looked up and loaded for it at start-up.
class PresenceHeader final : public QHeaderView {
 public:
  explicit PresenceHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace signbeacon
