// The yardstick of the Windows start-up benchmark (bench/windows-startup): a
// static Qt Widgets program that does nothing but show one small window, built
// with the same kit and the same program settings as the suite's programs.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("KT5200 minimal widgets"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("minimal"), &window));
  window.show();
  return app.exec();
}
