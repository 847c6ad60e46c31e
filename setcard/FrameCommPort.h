// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The link-parameter frame: port, baud rate, timeout and retries pick lists.
// It has no behaviour of its own; the window that embeds it reads the lists'
// positions whenever it calls the controller library.
#pragma once

#include <QFrame>
#include <cstdint>

#include "setcard/core/SettingsWorkflow.h"

class QComboBox;
class QLabel;

namespace setcard {

class TFrmCommPort : public QFrame {
  Q_OBJECT
 public:
  explicit TFrmCommPort(QWidget* parent = nullptr);

  // Controls, in declared order.
  QLabel* lblPort;
  QComboBox* cbPort;
  QLabel* lblBaud;
  QComboBox* cbBaud;
  QLabel* lblTimeOut;
  QComboBox* cbTO;
  QLabel* lblRetries;
  QComboBox* cbRetries;
  QLabel* lblTOUnit;

  // Values derived from the selected positions, never from the entries' text.
  int32_t portNumber() const;  // 1 = COM1
  int32_t baudRate() const;
  int32_t timeoutSeconds() const;
  int32_t retries() const;
};

// Places a label with its natural size at (left, top).
void placeLabel(QLabel* label, int left, int top);
// A label named `name` (its objectName) with `text`, placed by placeLabel.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top);

}  // namespace setcard
