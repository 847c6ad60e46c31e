// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/PresenceModel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace signbeacon {

namespace {

Qt::Alignment columnAlignment(int column) {
  return column == kNameColumn ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
}

}  // namespace

PresenceModel::PresenceModel(const char* codePage, QObject* parent) : QAbstractTableModel(parent), names_(codePage) {}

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

void PresenceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  // Laid out afresh at every paint: only the rows on screen are painted, and
  // keeping layouts of texts that change at every refresh (QStaticText) made the
  // heap grow with each new text the monitor had shown.
  const QRect area = option.rect.adjusted(3, 0, -3, 0);
  const int alignment = index.data(Qt::TextAlignmentRole).toInt();
  const int horizontal = (alignment & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
  painter->save();
  painter->setClipRect(option.rect);
  painter->setFont(option.font);
  painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
  painter->drawText(area, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

QSize PresenceHeader::sectionSizeFromContents(int logicalIndex) const {
  if (!model()) return {};
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.section = logicalIndex;
  option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  option.fontMetrics = fontMetrics();
  return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

}  // namespace signbeacon
