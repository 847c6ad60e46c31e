// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A 647-picture download from the test page to cardsim at 115200 baud with
// its line model on, against the time the same bytes take in that model
// (10 bits a byte, both directions). Goal: at most 1.2 times the line time.
// Counters: line_s (the model's time), ratio, round_trips_per_picture.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "bench_support.h"
#include "cardsim/testing/CardsimProcess.h"
#include "libaccess/Binder.h"
#include "panelcore/wire/Wire.h"
#include "setcard/FormMain.h"
#include "setcard/core/ControllerNames.h"
#include "testsupport/Environment.h"

namespace {

class QuietDialogs final : public platform::Dialogs {
 public:
  QStringList texts;
  void messageBox(const QString& text, const QString&, platform::BoxIcon) override { texts << text; }
  void exceptionBox(const QString& message) override { texts << message; }
  void pause(int) override {}
  void requestExit() override {}
};

void BM_SetcardDownload647PicturesAt115200(benchmark::State& state) {
  constexpr int kPictures = 647;
  constexpr double kBaud = 115200;
  QTemporaryDir folder;
  for (int i = 0; i < kPictures; ++i) {
    QImage image(192, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 192; ++x)
      for (int y = 0; y < 24; ++y)
        if ((x + y + i) % 3 == 0) image.setPixel(x, y, (x + i) % 2 ? qRgb(255, 0, 0) : qRgb(255, 255, 0));
    image.save(folder.filePath(QStringLiteral("p%1.bmp").arg(i)), "BMP");
  }

  for (auto _ : state) {
    testsupport::Sandbox box;
    box.exportToEnvironment();
    cardsim::testing::CardsimProcess sim({"--ports", box.portsDir(), "--card", "COM1:address=0,baud=115200"});
    if (!sim.start()) {
      state.SkipWithError(("cardsim did not start: " + sim.diagnostics()).c_str());
      return;
    }
    libaccess::LibraryBinder library(setcard::controllerNames());
    QuietDialogs dialogs;
    setcard::TMainForm form({library, dialogs});
    form.setTestFolder(folder.path());
    form.show();
    form.FrmCommPort->cbBaud->setCurrentIndex(4);  // 115200
    form.bnInitClick();
    if (!dialogs.texts.isEmpty() || form.bnInit->isEnabled()) {
      state.SkipWithError("connect failed");
      return;
    }
    const std::size_t from = sim.lineCount();

    const auto start = std::chrono::steady_clock::now();
    form.btnDownloadImageClick();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);

    if (dialogs.texts != QStringList{"Write file sucessfully!"}) {
      state.SkipWithError(("download failed: " + dialogs.texts.join('|').toStdString()).c_str());
      return;
    }
    if (sim.waitForCount("PICTURE number=", kPictures, std::chrono::milliseconds(10000), from) != kPictures) {
      state.SkipWithError("cardsim did not store every picture");
      return;
    }
    // Each chunk frame: frame overhead, chunk header and data; its answer: an empty frame.
    const std::regex chunk(R"( offset=\d+ bytes=(\d+) total=\d+ -> answered)");
    double lineBytes = 0;
    int chunks = 0;
    const auto lines = sim.lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      std::smatch m;
      if (!std::regex_search(lines[i], m, chunk)) continue;
      ++chunks;
      lineBytes += double(panelcore::wire::kFrameOverhead + panelcore::wire::kPictureChunkHeader) +
                   std::stod(m[1].str()) + double(panelcore::wire::kFrameOverhead);
    }
    const double lineSeconds = lineBytes * 10 / kBaud;
    state.counters["line_s"] = lineSeconds;
    state.counters["download_s"] = elapsed;
    state.counters["ratio"] = elapsed / lineSeconds;
    state.counters["round_trips_per_picture"] = double(chunks) / kPictures;
    form.close();
  }
}
BENCHMARK(BM_SetcardDownload647PicturesAt115200)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace
